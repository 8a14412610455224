/*
 * Reads the title, artist, genre and year of a music file, choosing the reader by the file's first
 * bytes, not its name. MIDI files are parsed here, up to the first track-name event of their first
 * track. WAV and MP3 files go to TagLib, after process-wide string handlers are installed so that
 * single-byte tag texts pass through DecodeUnmarkedText: ASCII, then UTF-8, then GBK, and Latin-1
 * as the last resort. Every path ends in one of three outcomes: Missing, Damaged or Read.
 */
#include "media/musictags.h"

#include "store/textfield.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <id3v1tag.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mpegfile.h>
#include <mpegproperties.h>
#include <tag.h>
#include <wavfile.h>
#include <wavproperties.h>

#include <algorithm>
#include <mutex>

namespace {

// A MIDI track name sits at the start of its track; a file larger than this is
// read only this far.
constexpr qint64 kMidiReadLimit = 1 << 20;

// A literal U+FFFD in the input also fails, since the check cannot tell it from a decoding error.
bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

// Every byte from 0x81 on must open a two-byte character that decodes to an
// assigned character: a Latin-1 text almost never passes.
bool IsValidGbk(const QByteArray& bytes, QString* text) {
    // A cheap structural pass runs before the codec. For example, Latin-1 "caf\xE9" fails here
    // because 0xE9 is the last byte and has no trail byte to pair with.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
            continue;
        if (!IsGbkLeadByte(c) || i + 1 == bytes.size() ||
            !IsGbkTrailByte(static_cast<unsigned char>(bytes[i + 1])))
            return false;
        // The trail byte belongs to this pair, and it is not examined again as a possible lead
        // byte.
        ++i;
    }
    // The codec still rejects pairs that pass the lead and trail ranges but have no mapping.
    QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
    *text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // U+E000 to U+F8FF is the Private Use Area.
    for (QChar c : *text)
        if (c == QChar::ReplacementCharacter || (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF))
            return false; // the user-defined areas hold no character a tag means
    return true;
}

// The text goes through UTF-8 so that characters outside Latin-1 survive the trip into TagLib.
TagLib::String ToTagLib(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return TagLib::String(utf8.constData(), TagLib::String::UTF8);
}

// toCString(true) yields UTF-8, matching what ToTagLib put in.
QString FromTagLib(const TagLib::String& text) {
    return QString::fromUtf8(text.toCString(true));
}

// A text in a fixed-width field, or one padded as if it were, ends at its first
// zero byte.
QString DecodeUpToZero(QByteArray bytes) {
    // For example, "Song\0\0junk" becomes "Song"; without a zero byte, the whole field is kept.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return DecodeUnmarkedText(bytes).trimmed();
}

QString DecodeField(const TagLib::ByteVector& data) {
    return DecodeUpToZero(QByteArray(data.data(), qsizetype(data.size())));
}

// TagLib reads single-byte tag texts as Latin-1 unless told otherwise; these
// read them as DecodeUnmarkedText does.
class Id3v1Texts : public TagLib::ID3v1::StringHandler {
public:
    // All three handlers turn raw bytes into decoded text and hand it back as a UTF-8
    // TagLib::String. tag->title() and the other getters then return the decoded text, which
    // FromTagLib reads unchanged.
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return ToTagLib(DecodeField(data));
    }
};

class Id3v2Texts : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return ToTagLib(DecodeField(data));
    }
};

class InfoTexts : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return ToTagLib(DecodeField(data));
    }
};

// TagLib keeps these handler pointers globally, so they are function-local statics that live for
// the whole process. call_once makes concurrent first readers install them exactly once.
void UseOurTextHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const Id3v1Texts id3v1;
        static const Id3v2Texts id3v2;
        static const InfoTexts info;
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
        TagLib::RIFF::Info::Tag::setStringHandler(&info);
    });
}

// Each field from the first tag that has it.
MusicTags Merge(std::initializer_list<const TagLib::Tag*> tags) {
    // The order of the list sets the priority. A field that is empty or only whitespace is still
    // open for a later tag to fill. A year of 0 counts as unset.
    MusicTags out;
    for (const TagLib::Tag* tag : tags) {
        if (!tag)
            continue;
        if (out.title.trimmed().isEmpty())
            out.title = FromTagLib(tag->title());
        if (out.artist.trimmed().isEmpty())
            out.artist = FromTagLib(tag->artist());
        if (out.genre.trimmed().isEmpty())
            out.genre = FromTagLib(tag->genre());
        if (out.year == 0)
            out.year = int(tag->year());
    }
    return out;
}

MusicTagsRead Damaged() {
    return {MusicTagsRead::Outcome::Damaged, {}};
}

MusicTagsRead ReadMpeg(const QByteArray& name) {
    TagLib::MPEG::File file(name.constData(), true, TagLib::AudioProperties::Fast);
    // A file in which TagLib finds no MPEG frame is no MP3, whatever tags it holds.
    if (!file.isValid() || !file.audioProperties() || file.audioProperties()->bitrate() <= 0)
        return Damaged();
    // ID3v2 takes precedence over ID3v1, whose fields are short and fixed-width.
    return {MusicTagsRead::Outcome::Read, Merge({file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr,
                                                 file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr})};
}

MusicTagsRead ReadWav(const QByteArray& name) {
    TagLib::RIFF::WAV::File file(name.constData(), true, TagLib::AudioProperties::Fast);
    // Without a format chunk that TagLib can read there is no sound to play.
    if (!file.isValid() || !file.audioProperties() || file.audioProperties()->sampleRate() <= 0 ||
        file.audioProperties()->channels() <= 0)
        return Damaged();
    return {MusicTagsRead::Outcome::Read, Merge({file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr,
                                                 file.hasInfoTag() ? file.InfoTag() : nullptr})};
}

MusicTagsRead ReadMidi(QFile& file) {
    // At most kMidiReadLimit bytes are read. The QFile was only peeked, so the read begins at the
    // header.
    const MidiTrackName found = ReadMidiTrackName(file.read(kMidiReadLimit));
    switch (found.outcome) {
    case MidiTrackName::Outcome::Damaged:
        return Damaged();
    case MidiTrackName::Outcome::None:
        return {MusicTagsRead::Outcome::Read, {}};
    case MidiTrackName::Outcome::Found:
        break;
    }
    MusicTags tags;
    // Track names carry no encoding mark, so they are decoded like other unmarked tag texts.
    tags.title = DecodeUpToZero(found.name);
    // Sequencer defaults such as "Track 1" are no real title, so the title is left empty rather
    // than filled with them.
    if (IsGenericTrackName(tags.title))
        tags.title.clear();
    return {MusicTagsRead::Outcome::Read, tags};
}

// Reads a byte stream with bounds: every read past the end fails and stops.
class Bytes {
public:
    // The stream keeps a reference to `data`, which must outlive it. `end` may lie before the
    // array's end, so reads stop at a chunk's boundary.
    Bytes(const QByteArray& data, qsizetype begin, qsizetype end)
        : data_(data), at_(begin), end_(end) {}

    bool atEnd() const { return at_ >= end_; }
    bool byte(quint8& out) {
        if (at_ >= end_)
            return false;
        out = static_cast<quint8>(data_[at_++]);
        return true;
    }
    bool peek(quint8& out) const {
        if (at_ >= end_)
            return false;
        out = static_cast<quint8>(data_[at_]);
        return true;
    }
    // A variable-length number: at most four bytes of seven bits.
    bool number(quint32& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            quint8 b = 0;
            if (!byte(b))
                return false;
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool skip(quint32 count) {
        // The comparison is done in 64 bits so that a count near 2^32 cannot wrap past the end.
        if (qint64(count) > end_ - at_)
            return false;
        at_ += qsizetype(count);
        return true;
    }
    bool take(quint32 count, QByteArray& out) {
        if (qint64(count) > end_ - at_)
            return false;
        out = data_.mid(at_, qsizetype(count));
        at_ += qsizetype(count);
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype at_;
    qsizetype end_;
};

// Nothing here checks bounds: callers must make sure that at + bytes is at most data.size(). For
// example, the bytes 00 00 00 06 give 6.
quint32 BigEndian(const QByteArray& data, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<quint8>(data[at + i]);
    return value;
}

} // namespace

// Latin-1 maps every byte, so this decode never fails. Pure ASCII comes out the same under any of
// the encodings tried.
QString DecodeUnmarkedText(const QByteArray& bytes) {
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString gbk;
    if (IsValidGbk(bytes, &gbk))
        return gbk;
    return QString::fromLatin1(bytes);
}

// For example, "Track 12" is case-folded to "track 12", and its trailing digits and space are
// chopped to leave "track", which is generic. A name made only of digits and joiners, such as
// "01", chops down to empty and matches the empty entry. Only trailing characters are removed, so
// "1 Track" stays non-generic.
bool IsGenericTrackName(const QString& name) {
    // Sequencers number their tracks; the number and what joins it go first.
    QString words = name.simplified().toCaseFolded();
    while (!words.isEmpty() && (words.back().isDigit() || words.back().isSpace() ||
                                QStringLiteral("-_#.:()（）").contains(words.back())))
        words.chop(1);
    static const QStringList generic = {
        QString(),
        QStringLiteral("track"),
        QStringLiteral("trk"),
        QStringLiteral("new track"),
        QStringLiteral("midi"),
        QStringLiteral("midi track"),
        QStringLiteral("untitled"),
        QStringLiteral("untitled track"),
        QStringLiteral("untitled sequence"),
        QStringLiteral("sequence"),
        QStringLiteral("seq"),
        QStringLiteral("tempo"),
        QStringLiteral("tempo track"),
        QStringLiteral("conductor"),
        QStringLiteral("conductor track"),
        QStringLiteral("staff"),
        QStringLiteral("instrument"),
        QStringLiteral("音轨"),
        QStringLiteral("新音轨"),
        QStringLiteral("轨道"),
        QStringLiteral("未命名"),
        QStringLiteral("无标题"),
    };
    return generic.contains(words.trimmed());
}

// The MThd header holds its length at bytes 4 to 7 and its track count at bytes 10 and 11. The
// size check of 14 makes both of these reads fit.
MidiTrackName ReadMidiTrackName(const QByteArray& file) {
    const MidiTrackName damaged{MidiTrackName::Outcome::Damaged, {}};
    const MidiTrackName none{MidiTrackName::Outcome::None, {}};
    const qsizetype size = file.size();
    if (size < 14 || !file.startsWith("MThd"))
        return damaged;
    const quint32 headerLength = BigEndian(file, 4, 4);
    if (headerLength < 6)
        return damaged;
    // A file declaring no tracks has no name to find, but it is not counted as damaged.
    if (BigEndian(file, 10, 2) == 0)
        return none;
    // Chunks of other kinds before the first track are passed over.
    qint64 at = 8 + qint64(headerLength);
    // Each chunk needs its 8-byte header in range. A file with no MTrk chunk at all falls through
    // to damaged.
    while (at + 8 <= size) {
        const quint32 chunkLength = BigEndian(file, qsizetype(at) + 4, 4);
        if (file.mid(qsizetype(at), 4) != "MTrk") {
            at += 8 + qint64(chunkLength);
            continue;
        }
        const qint64 begin = at + 8;
        // A track that claims more bytes than the file holds is read only to the file's end.
        Bytes track(file, qsizetype(begin), qsizetype(std::min<qint64>(size, begin + chunkLength)));
        quint8 running = 0;
        while (!track.atEnd()) {
            quint32 delta = 0;
            quint8 status = 0;
            if (!track.number(delta) || !track.peek(status))
                return damaged;
            // A data byte here means running status: the byte is not consumed, because it is the
            // first data byte of a repeated message.
            if (status & 0x80)
                track.byte(status);
            else if (running)
                status = running;
            else
                return damaged;
            if (status == 0xFF) {
                quint8 type = 0;
                quint32 length = 0;
                QByteArray data;
                if (!track.byte(type) || !track.number(length) || !track.take(length, data))
                    return damaged;
                // Only the first track is searched. Meta type 0x03 is the sequence or track name,
                // and 0x2F ends the track, so no name can follow it.
                if (type == 0x03)
                    return {MidiTrackName::Outcome::Found, data};
                if (type == 0x2F)
                    return none;
                // Meta and system-exclusive events cancel running status, so a following data byte
                // without a status byte is damage.
                running = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                quint32 length = 0;
                if (!track.number(length) || !track.skip(length))
                    return damaged;
                running = 0;
            } else if (status >= 0xF0) {
                return damaged; // no other system message belongs in a file
            } else {
                running = status;
                const quint8 kind = status & 0xF0;
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte; every
                // other channel message, such as note-on 0x90, carries two.
                if (!track.skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2))
                    return damaged;
            }
        }
        return none;
    }
    return damaged;
}

// A path that does not exist is Missing, while a directory or an unreadable file is Damaged.
MusicTagsRead ReadMusicTags(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {MusicTagsRead::Outcome::Missing, {}};
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Damaged();
    // peek leaves the read position at 0, so ReadMidi still sees the whole header.
    const QByteArray head = file.peek(12);
    if (head.startsWith("MThd"))
        return ReadMidi(file);
    // The file is closed here because TagLib opens it again by name.
    file.close();
    UseOurTextHandlers();
    const QByteArray name = QFile::encodeName(path);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return ReadWav(name);
    // Anything that is neither MIDI nor RIFF/WAVE is tried as MPEG, and ReadMpeg reports Damaged
    // when TagLib finds no audio frames.
    return ReadMpeg(name);
}
