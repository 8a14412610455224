#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Small music files written at run time for the player and import tests.

// 16-bit mono PCM holding a quiet tone.
void WriteWav(const QString& path, int milliseconds, int rate = 22050);
// A WAV whose header claims `claimedSeconds` of sound where the file holds a few
// milliseconds: the mixer opens it, plays and stops at once.
void WriteShortWav(const QString& path, int milliseconds, int claimedSeconds);
// A format-0 MIDI file made event by event; times are in ticks, 480 a quarter
// note (at the default 120 bpm one tick is 1.0417 ms).
class MidiTrack {
public:
    static constexpr int kDivision = 480;
    // One event `delta` ticks after the one before it.
    void event(quint32 delta, const QByteArray& bytes);
    // The whole file, its track ended.
    QByteArray file() const;

private:
    QByteArray events_;
};

// A one-track MIDI file with a single note of the given length; a track name,
// when given, opens the track as its sequence/track name event.
void WriteMidi(const QString& path, int milliseconds, const QByteArray& trackName = {});
// Silent MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz (26 ms per frame), no
// Xing header.
void WriteMp3(const QString& path, int frames);
// The same frames with tags before and after them, as taggers put them.
void WriteMp3(const QString& path, int frames, const QByteArray& before, const QByteArray& after);

// An ID3v2 text frame as it lies in the file: its id, its encoding byte (0 a
// single-byte text, 1 UTF-16 with a byte order mark, 3 UTF-8) and its text bytes.
struct Id3Frame {
    QByteArray id;
    char encoding;
    QByteArray text;
};
Id3Frame Utf16Frame(const char* id, const QString& text);
Id3Frame Utf8Frame(const char* id, const QString& text);
// An ID3v2 tag of version 3 or 4 holding the frames.
QByteArray Id3v2Tag(int version, const std::vector<Id3Frame>& frames);
// A 128-byte ID3v1 tag; texts go in as bytes, cut or padded to their fields.
QByteArray Id3v1Tag(const QByteArray& title, const QByteArray& artist, const QByteArray& year,
                    int genre);
// A WAV whose LIST chunk of kind INFO holds the given sub-chunks (INAM, IART…).
void WriteWavWithInfo(const QString& path, int milliseconds,
                      const std::vector<std::pair<QByteArray, QByteArray>>& info);
