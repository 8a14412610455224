/*
 * Builds small audio and tag files byte by byte: WAV files holding a sine tone, format-0 MIDI
 * files, silent MP3 frames, ID3v1 and ID3v2 tags, and WAV files with a LIST INFO chunk.
 * Little-endian, big-endian, MIDI variable-length and ID3 sync-safe helpers encode every integer.
 * Each public writer builds a QByteArray and hands it to WriteAll. MidiTrack gathers delta-timed
 * events, and only file() ends the track and adds the headers, so all events go in before file()
 * is called.
 */
#include "common/audiofixtures.h"

#include "common/programdir.h"

#include <QByteArray>
#include <QtEndian>
#include <cmath>

namespace {

// Appends the low `bytes` bytes of value, least significant first: putLe(out, 0x1234, 2) appends
// 34 then 12.
void putLe(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void putBe(QByteArray& out, quint32 value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Seven bits a byte, high group first, with the top bit set on every byte but the last; building
// from the low end with prepend gives that order, so 480 (0x1E0) becomes 83 60 and zero still
// gives one byte.
void putVarLen(QByteArray& out, quint32 value) {
    QByteArray groups;
    groups.prepend(char(value & 0x7F));
    while (value >>= 7)
        groups.prepend(char((value & 0x7F) | 0x80));
    out.append(groups);
}

// `claimed` is the data size the header gives, 0 for the true one.
QByteArray Wav(int milliseconds, int rate, quint32 claimed) {
    // Integer math truncates: 250 ms at 22050 Hz gives 5512 samples.
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm;
    // A 440 Hz sine of amplitude 2000; the signed sample is cast to its unsigned bit pattern, so
    // putLe writes it as two's complement.
    for (int i = 0; i < samples; ++i)
        putLe(pcm, quint16(qint16(2000 * std::sin(i * 2 * M_PI * 440 / rate))), 2);
    // A nonzero `claimed` makes both the data size and the RIFF size state more than the bytes
    // that follow; the PCM itself keeps its true length.
    const quint32 size = claimed > 0 ? claimed : quint32(pcm.size());
    QByteArray wav("RIFF");
    // The RIFF size counts everything after its own field: 4 bytes of WAVE, 24 of fmt chunk and 8
    // of data header give 36, plus the data.
    putLe(wav, 36 + size, 4);
    wav.append("WAVEfmt ");
    putLe(wav, 16, 4);
    putLe(wav, 1, 2);        // PCM
    putLe(wav, 1, 2);        // mono
    putLe(wav, rate, 4);     // sample rate
    putLe(wav, rate * 2, 4); // byte rate
    putLe(wav, 2, 2);        // block align
    putLe(wav, 16, 2);       // bits per sample
    wav.append("data");
    putLe(wav, size, 4);
    wav.append(pcm);
    return wav;
}

} // namespace

void WriteWav(const QString& path, int milliseconds, int rate) {
    WriteAll(path, Wav(milliseconds, rate, 0));
}

void WriteShortWav(const QString& path, int milliseconds, int claimedSeconds) {
    const int rate = 22050;
    // The claimed size is seconds × 22050 × 2 bytes, so 3 seconds claims 132300 bytes whatever
    // `milliseconds` holds.
    WriteAll(path, Wav(milliseconds, rate, quint32(claimedSeconds) * quint32(rate) * 2));
}

// Deltas are relative to the event before, so events go in time order; the bytes are stored as
// given, unchecked.
void MidiTrack::event(quint32 delta, const QByteArray& bytes) {
    putVarLen(events_, delta);
    events_.append(bytes);
}

// Works on a copy, so file() can be called more than once. The MTrk length is taken after end of
// track is appended, so it counts it.
QByteArray MidiTrack::file() const {
    QByteArray track = events_;
    putVarLen(track, 0);
    track.append("\xFF\x2F\x00", 3); // end of track
    QByteArray midi("MThd");
    putBe(midi, 6, 4);
    putBe(midi, 0, 2); // format 0
    putBe(midi, 1, 2); // one track
    putBe(midi, kDivision, 2);
    midi.append("MTrk");
    putBe(midi, quint32(track.size()), 4);
    midi.append(track);
    return midi;
}

void WriteMidi(const QString& path, int milliseconds, const QByteArray& trackName) {
    MidiTrack midi;
    if (!trackName.isEmpty()) {
        QByteArray name("\xFF\x03", 2);
        putVarLen(name, quint32(trackName.size()));
        midi.event(0, name + trackName);
    }
    midi.event(0, QByteArray("\xFF\x51\x03\x07\xA1\x20", 6)); // tempo: 500000 us a beat
    midi.event(0, QByteArray("\x90\x3C\x60", 3));             // note on, middle C
    // At 500000 µs a beat, one beat is 500 ms, so ticks = ms × 480 / 500: 1000 ms gives 960 ticks.
    midi.event(quint32(milliseconds * MidiTrack::kDivision / 500),
               QByteArray("\x80\x3C\x40", 3)); // note off
    WriteAll(path, midi.file());
}

namespace {

QByteArray Mp3Frames(int frames) {
    // Header: sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz, no padding;
    // joint-free stereo. Zero side information decodes to silence.
    const int frameSize = 144 * 128000 / 44100;
    // The Layer III frame length is 144 × bitrate / rate, truncated to 417 bytes, since the header
    // sets no padding bit.
    QByteArray frame(frameSize, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    QByteArray mp3;
    for (int i = 0; i < frames; ++i)
        mp3.append(frame);
    return mp3;
}

// ID3v2 sizes of the tag (and of v4 frames) keep seven bits a byte.
void putSyncSafe(QByteArray& out, quint32 value) {
    // Four groups of seven bits, high first, so only values below 2^28 survive: 300 becomes 00 00
    // 02 2C.
    for (int shift = 21; shift >= 0; shift -= 7)
        out.append(char((value >> shift) & 0x7F));
}

// Cuts to `width` bytes or pads with NULs: "ab" at width 4 gives a b 00 00.
QByteArray fieldOf(const QByteArray& text, int width) {
    return text.left(width).leftJustified(width, '\0');
}

} // namespace

void WriteMp3(const QString& path, int frames) {
    WriteAll(path, Mp3Frames(frames));
}

void WriteMp3(const QString& path, int frames, const QByteArray& before, const QByteArray& after) {
    WriteAll(path, before + Mp3Frames(frames) + after);
}

Id3Frame Utf16Frame(const char* id, const QString& text) {
    // A little-endian byte order mark, then each UTF-16 code unit low byte first; characters
    // outside the BMP go as their two surrogate units.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text)
        putLe(bytes, c.unicode(), 2);
    return {id, 1, bytes};
}

Id3Frame Utf8Frame(const char* id, const QString& text) {
    return {id, 3, text.toUtf8()};
}

QByteArray Id3v2Tag(int version, const std::vector<Id3Frame>& frames) {
    QByteArray body;
    for (const Id3Frame& f : frames) {
        // The encoding byte leads the content, so the frame size counts it: a 5-byte text gives
        // size 6.
        const QByteArray content = char(f.encoding) + f.text;
        body.append(f.id);
        // Any version other than 4 takes the plain big-endian frame size.
        if (version == 4)
            putSyncSafe(body, quint32(content.size()));
        else
            putBe(body, quint32(content.size()), 4);
        body.append("\0\0", 2); // flags
        body.append(content);
    }
    QByteArray tag("ID3");
    tag.append(char(version));
    tag.append("\0\0", 2); // revision, flags
    // The tag size counts the body only, not this 10-byte header.
    putSyncSafe(tag, quint32(body.size()));
    return tag + body;
}

QByteArray Id3v1Tag(const QByteArray& title, const QByteArray& artist, const QByteArray& year,
                    int genre) {
    // 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes; the third and fifth fields stay blank and genre
    // keeps only its low byte.
    return "TAG" + fieldOf(title, 30) + fieldOf(artist, 30) + fieldOf({}, 30) + fieldOf(year, 4) +
           fieldOf({}, 30) + char(genre);
}

void WriteWavWithInfo(const QString& path, int milliseconds,
                      const std::vector<std::pair<QByteArray, QByteArray>>& info) {
    QByteArray list("INFO");
    for (const auto& [id, text] : info) {
        // The size counts the terminating NUL but not the pad byte that keeps sub-chunks even:
        // "Song" has size 5 and takes 6 bytes.
        QByteArray data = text + '\0';
        list.append(id);
        putLe(list, quint32(data.size()), 4);
        if (data.size() % 2)
            data.append('\0');
        list.append(data);
    }
    QByteArray wav = Wav(milliseconds, 8000, 0);
    wav.append("LIST");
    putLe(wav, quint32(list.size()), 4);
    wav.append(list);
    // The RIFF size covers everything after its own field.
    QByteArray size;
    // Wav set the RIFF size to 36 plus the data, which leaves out the LIST chunk, so it is
    // rewritten in place.
    putLe(size, quint32(wav.size() - 8), 4);
    wav.replace(4, 4, size);
    WriteAll(path, wav);
}
