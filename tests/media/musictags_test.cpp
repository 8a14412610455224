/*
 * Checks the music-tag reader against files written on the spot: MP3s with ID3v2 and ID3v1 tags,
 * WAVs with INFO lists, MIDI files with track names, and files that are damaged or missing. Each
 * case writes its file through a fixture helper, reads it back, and compares the outcome and the
 * four tag fields. Further tests build MIDI bytes by hand with be, header, chunk and midi, so that
 * ReadMidiTrackName meets lengths that lie or run short. The last tests check which track names
 * count as a sequencer's placeholder, and the order in which unmarked bytes are decoded.
 */
#include "common/audiofixtures.h"
#include "common/programdir.h"
#include "media/musictags.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <functional>

namespace {

// Turns a UTF-8 literal into the GBK bytes a Chinese tagger would store. A case can then write
// legacy bytes while keeping its expectation readable, and the reader must decode them back to the
// same string.
QByteArray gbk(const char* utf8) {
    return QStringEncoder("GBK").encode(QString::fromUtf8(utf8));
}

using Outcome = MusicTagsRead::Outcome;

// Each kind of file with what it should read as.
TEST(ReadMusicTags, ReadsEachKindOfFile) {
    ProgramDir dir;
    // Describes one file per case: write builds it at the given path, and the other fields hold
    // what ReadMusicTags must report. Every case that is not Read expects all tags empty and a
    // year of 0.
    struct Case {
        const char* file;
        std::function<void(const QString&)> write;
        Outcome outcome;
        const char* title;
        const char* artist;
        const char* genre;
        int year;
    };
    // Genre numbers become names in the expectations: "(13)" in an ID3v2 TCON gives Pop, ID3v1
    // genre 103 gives Opera, and 255 gives no genre. The year is read from TYER, from the date in
    // TDRC ("2003-05-01" gives 2003) or from ID3v1. In both.mp3 the title comes from ID3v2, while
    // the artist and year, absent there, come from ID3v1.
    const Case cases[] = {
        {"v23.mp3",
         [](const QString& p) {
             WriteMp3(p, 20,
                      Id3v2Tag(3, {Utf16Frame("TIT2", QString::fromUtf8("月亮代表我的心")),
                                   Utf16Frame("TPE1", QString::fromUtf8("邓丽君")),
                                   Utf16Frame("TYER", "1977"), Utf16Frame("TCON", "(13)")}),
                      {});
         },
         Outcome::Read, "月亮代表我的心", "邓丽君", "Pop", 1977},
        {"v24.mp3",
         [](const QString& p) {
             WriteMp3(p, 20,
                      Id3v2Tag(4, {Utf8Frame("TIT2", QString::fromUtf8("黄河")),
                                   Utf8Frame("TPE1", "Orchestra"), Utf8Frame("TDRC", "2003-05-01"),
                                   Utf8Frame("TCON", "Symphony")}),
                      {});
         },
         Outcome::Read, "黄河", "Orchestra", "Symphony", 2003},
        // ID3v1 holds single bytes; a Chinese tagger puts GBK into them.
        {"v1.mp3",
         [](const QString& p) {
             WriteMp3(p, 20, {}, Id3v1Tag(gbk("茉莉花"), gbk("宋祖英"), "1999", 103));
         },
         Outcome::Read, "茉莉花", "宋祖英", "Opera", 1999},
        // What ID3v2 lacks comes from ID3v1.
        {"both.mp3",
         [](const QString& p) {
             WriteMp3(p, 20, Id3v2Tag(3, {Utf16Frame("TIT2", "Title 2")}),
                      Id3v1Tag("Title 1", "Singer 1", "1988", 255));
         },
         Outcome::Read, "Title 2", "Singer 1", "", 1988},
        // A single-byte ID3v2 text in GBK.
        {"legacy.mp3",
         [](const QString& p) {
             WriteMp3(p, 20, Id3v2Tag(3, {{"TIT2", 0, gbk("梁祝")}, {"TPE1", 0, "Caf\xe9"}}), {});
         },
         Outcome::Read, "梁祝", "Café", "", 0},
        {"plain.mp3", [](const QString& p) { WriteMp3(p, 20); }, Outcome::Read, "", "", "", 0},
        {"info.wav",
         [](const QString& p) {
             WriteWavWithInfo(p, 100, {{"INAM", gbk("彩云追月")}, {"IART", "Band"}});
         },
         Outcome::Read, "彩云追月", "Band", "", 0},
        {"plain.wav", [](const QString& p) { WriteWav(p, 100, 8000); }, Outcome::Read, "", "", "",
         0},
        {"named.mid", [](const QString& p) { WriteMidi(p, 100, gbk("春江花月夜")); }, Outcome::Read,
         "春江花月夜", "", "", 0},
        {"plain.mid", [](const QString& p) { WriteMidi(p, 100); }, Outcome::Read, "", "", "", 0},
        // A sequencer's name for any track names no song.
        {"generic.mid", [](const QString& p) { WriteMidi(p, 100, "Track 1"); }, Outcome::Read, "",
         "", "", 0},
        // The kind goes by the content: a MIDI file under an MP3's name.
        {"midi.mp3", [](const QString& p) { WriteMidi(p, 100, "Song"); }, Outcome::Read, "Song", "",
         "", 0},
        {"text.mp3", [](const QString& p) { WriteAll(p, QByteArray("not music\n").repeated(90)); },
         Outcome::Damaged, "", "", "", 0},
        {"empty.mp3", [](const QString& p) { WriteAll(p, ""); }, Outcome::Damaged, "", "", "", 0},
        // Tags with no sound after them are no MP3.
        {"tagonly.mp3",
         [](const QString& p) { WriteAll(p, Id3v2Tag(3, {Utf16Frame("TIT2", "x")})); },
         Outcome::Damaged, "", "", "", 0},
        {"cut.mid", [](const QString& p) { WriteAll(p, QByteArray("MThd\0\0\0\6", 8)); },
         Outcome::Damaged, "", "", "", 0},
        {"cut.wav", [](const QString& p) { WriteAll(p, QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16)); },
         Outcome::Damaged, "", "", "", 0},
        {"missing.mp3", [](const QString&) {}, Outcome::Missing, "", "", "", 0},
    };
    // All the files share one ProgramDir under distinct names. The write for missing.mp3 does
    // nothing, so no file exists there and the read must report Missing.
    for (const Case& c : cases) {
        const QString path = dir.file(c.file);
        c.write(path);
        const MusicTagsRead read = ReadMusicTags(path);
        EXPECT_EQ(read.outcome, c.outcome) << c.file;
        EXPECT_EQ(read.tags.title, QString::fromUtf8(c.title)) << c.file;
        EXPECT_EQ(read.tags.artist, QString::fromUtf8(c.artist)) << c.file;
        EXPECT_EQ(read.tags.genre, QString::fromUtf8(c.genre)) << c.file;
        EXPECT_EQ(read.tags.year, c.year) << c.file;
    }
}

// Sequencer defaults such as numbered tracks, Untitled, untitled sequence, Tempo Track and New
// Track 3 count as generic, as do names made only of blanks or digits, such as 1999. The same
// words inside a longer title, as in "Track of Dreams" or "Untitled Love", do not.
TEST(IsGenericTrackName, TellsASequencersNamesFromASongs) {
    const std::pair<const char*, bool> cases[] = {
        {"Track 1", true},
        {"track1", true},
        {"TRACK 01", true},
        {"Track-12", true},
        {"Untitled", true},
        {"untitled sequence", true},
        {"Tempo Track", true},
        {"音轨 2", true},
        {"音轨2", true},
        {"  ", true},
        {"7", true},
        {"New Track 3", true},
        {"春江花月夜", false},
        {"Track of Dreams", false},
        {"Piano Track 1 Song", false},
        {"Untitled Love", false},
        {"1999", true},
        {"Song 1", false},
    };
    for (const auto& [name, generic] : cases)
        EXPECT_EQ(IsGenericTrackName(QString::fromUtf8(name)), generic) << name;
}

// Writes value in the given number of bytes, most significant first, as MIDI stores its lengths
// and header fields; be(480, 2) gives 0x01 0xE0. Bits above the requested width are dropped.
QByteArray be(quint32 value, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// Builds a header chunk that declares length, followed by format 1, the track count and 480 as the
// division. A length from 7 to 63 is padded with zeros to match, and any other length adds
// nothing. So header(1, 2) and header(1, 0xFFFFFFF0) declare sizes that their bytes don't have.
QByteArray header(int tracks, quint32 length = 6) {
    return "MThd" + be(length, 4) + be(1, 2) + be(tracks, 2) + be(480, 2) +
           QByteArray(int(length > 6 && length < 64 ? length - 6 : 0), '\0');
}

// A negative claimed writes the body's real size; any other value is written as it stands, so a
// case can declare more bytes than follow.
QByteArray chunk(const char* id, const QByteArray& body, qint64 claimed = -1) {
    return QByteArray(id, 4) + be(quint32(claimed < 0 ? body.size() : claimed), 4) + body;
}

// Builds a one-track file. claimed lets that track declare a length other than its real size.
QByteArray midi(const QByteArray& events, qint64 claimed = -1) {
    return header(1) + chunk("MTrk", events, claimed);
}

// The track-name event that the Found cases look for, naming Song; its declared length matches the
// four letters.
const QByteArray kName("\x00\xFF\x03\x04Song", 8);
// The end-of-track event; the cases expect a name that comes after it to be ignored.
const QByteArray kEnd("\x00\xFF\x2F\x00", 4);

// The name is found past whatever comes before it, and a file that lies about
// its lengths or breaks off is read only as far as it goes.
TEST(ReadMidiTrackName, FindsTheFirstTracksNameWithinBounds) {
    using O = MidiTrackName::Outcome;
    struct Case {
        const char* what;
        QByteArray file;
        O outcome;
    };
    // Found needs the name in the first MTrk, before its end event. It must be reached past notes
    // in running status, a sysex, a tempo, a long delta time, another kind of chunk and a longer
    // header. A track length past the end of the file still finds a name within the bytes present.
    // Damaged covers a missing, short or lying header, a chunk length past the file, no track
    // chunk, and an event whose length, status or data can't be read.
    const Case cases[] = {
        {"name first", midi(kName + kEnd), O::Found},
        {"after notes in running status",
         midi(QByteArray("\x00\x90\x3C\x60\x10\x3E\x60\x00\xC0\x05", 10) + kName + kEnd), O::Found},
        {"after a sysex and a tempo",
         midi(QByteArray("\x00\xF0\x03\x7E\x7F\xF7\x00\xFF\x51\x03\x07\xA1\x20", 13) + kName),
         O::Found},
        {"after a long delta time", midi(QByteArray("\x83\xFF\xFF\x7F\xFF\x03\x04Song", 11)),
         O::Found},
        {"after a chunk of another kind", header(1) + chunk("XTRA", "abc") + chunk("MTrk", kName),
         O::Found},
        {"a longer header", header(1, 10) + chunk("MTrk", kName), O::Found},
        {"a track longer than the file", midi(kName, 1 << 30), O::Found},
        {"end of track first", midi(kEnd + kName), O::None},
        {"no name", midi(kEnd), O::None},
        {"an empty track", midi({}), O::None},
        {"only in the second track", header(2) + chunk("MTrk", kEnd) + chunk("MTrk", kName),
         O::None},
        {"no tracks", header(0), O::None},
        {"no MIDI header", "RIFF" + kName, O::Damaged},
        {"a header cut short", QByteArray("MThd\0\0\0\6\0\1", 10), O::Damaged},
        {"a header length below six", header(1, 2) + chunk("MTrk", kName), O::Damaged},
        {"a header length past the file", header(1, 0xFFFFFFF0u) + chunk("MTrk", kName),
         O::Damaged},
        {"a chunk length past the file", header(1) + chunk("XTRA", "ab", 0xFFFFFFFFu) + kName,
         O::Damaged},
        {"no track chunk", header(1), O::Damaged},
        {"a name longer than its track", midi(QByteArray("\x00\xFF\x03\x7FSong", 8)), O::Damaged},
        {"a name length of five bytes",
         midi(QByteArray("\x00\xFF\x03\x80\x80\x80\x80\x01Song", 12)), O::Damaged},
        {"data bytes without a status", midi(QByteArray("\x00\x3C\x60", 3) + kName), O::Damaged},
        {"a note cut off", midi(QByteArray("\x00\x90\x3C", 3)), O::Damaged},
        {"a system message", midi(QByteArray("\x00\xF2\x00\x00", 4) + kName), O::Damaged},
    };
    // The name must be Song exactly when the outcome is Found, and empty otherwise.
    for (const Case& c : cases) {
        const MidiTrackName found = ReadMidiTrackName(c.file);
        EXPECT_EQ(found.outcome, c.outcome) << c.what;
        EXPECT_EQ(found.name, c.outcome == O::Found ? "Song" : "") << c.what;
    }
}

// Plain ASCII passes through and valid UTF-8 is taken first. Bytes that fail as UTF-8 but form GBK
// are decoded as GBK. What neither accepts falls back to Latin-1, one character per byte.
TEST(DecodeUnmarkedText, TriesUtf8ThenGbkThenLatin1) {
    EXPECT_EQ(DecodeUnmarkedText("plain"), "plain");
    EXPECT_EQ(DecodeUnmarkedText(QString::fromUtf8("蓝色多瑙河").toUtf8()),
              QString::fromUtf8("蓝色多瑙河"));
    EXPECT_EQ(DecodeUnmarkedText(gbk("蓝色多瑙河")), QString::fromUtf8("蓝色多瑙河"));
    // A lone high byte, or one before a byte no GBK character has second: Latin-1.
    EXPECT_EQ(DecodeUnmarkedText("Beyonc\xe9"), QString::fromUtf8("Beyoncé"));
    EXPECT_EQ(DecodeUnmarkedText("caf\xe9 au lait"), QString::fromUtf8("café au lait"));
}

} // namespace
