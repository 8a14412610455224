#include "common/audiofixtures.h"
#include "common/jpegfixtures.h"
#include "common/programdir.h"
#include "common/samples.h"
#include "media/midirender.h"
#include "media/musicplayer.h"
#include "media/picture.h"
#include "media/readproblem.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <functional>
#include <random>

namespace {

// The sentences a family reads, as they must read.
const char* const kNotAPicture = "这个文件不是图片，或者它的内容与扩展名不符。";
const char* const kNotMusic = "这个文件不是音乐文件，或者它的内容与扩展名不符。";
const char* const kCutShort = "文件不完整，可能没有复制或下载完。";
const char* const kDamaged = "文件内容已经损坏。";
const char* const kPictureUnsupported = "这种图片格式本程序不支持。";
const char* const kMusicUnsupported = "这种音乐格式本程序不支持。";
const char* const kEmpty = "这是一个空文件（0 字节）。";

struct Case {
    const char* name;
    QByteArray bytes;
    const char* sentence;
    const char* detail; // how the library's text begins; null when the message has none
};

// The message names the file and gives the sentence on its first line; the
// library's text, when there is one, is the only other line. The reason a list
// shows beside the file's name is the message after the name.
void ExpectReason(const std::function<void()>& action, const QString& path, const Case& c,
                  bool withDetail = true) {
    try {
        action();
        ADD_FAILURE() << "read without an error";
    } catch (const ReadError& e) {
        const QString text = e.text();
        const QStringList lines = text.split(QLatin1Char('\n'));
        EXPECT_TRUE(lines[0].contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8(c.sentence))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(e.reason()) &&
                    e.reason().startsWith(QString::fromUtf8(c.sentence)))
            << e.reason().toStdString();
        if (!withDetail) {
            EXPECT_TRUE(lines.size() == 1 ||
                        (lines.size() == 2 && lines[1].startsWith(QStringLiteral("详情："))))
                << text.toStdString();
        } else if (c.detail) {
            ASSERT_EQ(lines.size(), 2) << text.toStdString();
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("详情：") + QLatin1String(c.detail)))
                << text.toStdString();
        } else {
            EXPECT_EQ(lines.size(), 1) << text.toStdString();
        }
    } catch (const AppError& e) {
        ADD_FAILURE() << "no cause given: " << e.text().toStdString();
    }
}

QByteArray Bmp(int compression) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FixturePicture(40, 30).save(&buffer, "BMP");
    bytes[30] = char(compression);
    return bytes;
}

// Every way a picture is read (the import list's header, the preview, the
// import's store) gives the same cause; the preview, which decodes the whole
// picture, always fails and gives the library's text.
TEST(ReadProblems, PicturesTellTheirCause) {
    const QByteArray jpeg = MakeJpeg({});
    const qsizetype tables = jpeg.indexOf("\xFF\xC4");
    QByteArray badTables = jpeg;
    badTables.replace(tables + 5, 16, QByteArray(16, '\xFF')); // more codes than a table holds
    QByteArray lossless = jpeg;
    lossless[jpeg.indexOf("\xFF\xC0") + 1] = char(0xC3);
    const QByteArray text = QStringLiteral("这不是图片，是一段文字。\n").toUtf8();
    const Case cases[] = {
        {"empty.jpg", "", kEmpty, nullptr},
        {"text.jpg", text, kNotAPicture, "Not a JPEG file"},
        {"header-cut.jpg", jpeg.left(tables + 100), kCutShort,
         "Invalid JPEG file structure: missing SOS marker"},
        {"bad-tables.jpg", badTables, kDamaged, "Bogus Huffman table definition"},
        {"lossless.jpg", lossless, kPictureUnsupported, "Unsupported JPEG process: SOF type 0xc3"},
        {"empty.bmp", "", kEmpty, nullptr},
        {"text.bmp", text, kNotAPicture, "Unable to read image data"},
        {"in-jpeg.bmp", Bmp(4), kPictureUnsupported, "Unable to read image data"},
        {"empty.heic", "", kEmpty, nullptr},
        {"text.heic", text, kNotAPicture, "Invalid input: No 'ftyp' box"},
        {"cut.heic", ReadBytes(SamplePicture("phone.heic")).left(900), kCutShort,
         "Invalid input: Unexpected end of file"},
        {"empty.png", "", kEmpty, nullptr},
        {"jpeg.png", jpeg, kNotAPicture, nullptr}, // Qt tells no more than "Unknown error"
        {"cut.png", ReadBytes(SamplePicture("screenshot.png")).left(2000), kCutShort,
         "Unable to read image data"},
        {"empty.webp", "", kEmpty, nullptr},
        {"text.webp", text, kNotAPicture, "VP8_STATUS_BITSTREAM_ERROR"},
        {"cut.webp", ReadBytes(SamplePicture("message.webp")).left(400), kCutShort,
         "VP8_STATUS_NOT_ENOUGH_DATA"},
    };
    ProgramDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QLatin1String(c.name));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        ExpectReason([&] { LoadPicture(path, {164, 123}); }, path, c);
        // The list reads only the header, which a file cut in its data may pass;
        // where the list or the import's store fails, it gives the same cause.
        const std::function<void()> others[] = {
            [&] { ReadPictureHeader(path); },
            [&] { StorePicture(path, dir.file(QStringLiteral("stored.jpg")), 0); },
        };
        for (const std::function<void()>& action : others) {
            try {
                action();
            } catch (const AppError&) {
                ExpectReason(action, path, c, false);
            }
        }
        // A JPEG read from memory, as a stored picture's thumbnail is made again.
        if (QByteArray(c.name).endsWith(".jpg"))
            ExpectReason([&] { ThumbnailImage(c.bytes, path); }, path, c);
    }

    // Cut within its data, a JPEG is read all the same, grey where data are
    // missing, and the import is told of the damage.
    const QString cut = dir.file(QStringLiteral("scan-cut.jpg"));
    ASSERT_TRUE(WriteBytes(cut, Truncated(jpeg, 0.5)));
    EXPECT_EQ(MakeThumbnail(cut, dir.file(QStringLiteral("s.jpg"))), PictureData::Damaged);
}

// The player, which plays the import's and the albums' music, goes by what a
// file's first bytes and its own lengths say once the mixer has refused it.
TEST(ReadProblems, MusicTellsItsCause) {
    ProgramDir dir;
    WriteMp3(dir.file(QStringLiteral("m.mp3")), 20);
    WriteWav(dir.file(QStringLiteral("w.wav")), 300);
    WriteMidi(dir.file(QStringLiteral("m.mid")), 300);
    const QByteArray mp3 = ReadAll(dir.file(QStringLiteral("m.mp3")));
    const QByteArray wav = ReadAll(dir.file(QStringLiteral("w.wav")));
    const QByteArray midi = ReadAll(dir.file(QStringLiteral("m.mid")));
    // A tag of 2000 bytes, of which the file holds 500: a download that stopped
    // in the cover picture.
    const QByteArray tagCut =
        QByteArray("ID3\x03\x00\x00\x00\x00\x0F\x50", 10) + QByteArray(500, 0);
    // Frames whose data after the first header were written over with text.
    const QByteArray noise = mp3.left(4) + QByteArray(mp3.size() - 4, 'x');
    QByteArray badHeader = midi;
    badHeader[9] = 7; // a MIDI file format that does not exist
    QByteArray mpegInWav = wav;
    mpegInWav[20] = char(0x55); // the encoding of MPEG sound inside a WAV
    const Case cases[] = {
        {"empty.mp3", "", kEmpty, nullptr},
        {"text.mp3", QStringLiteral("这不是音乐，是一段文字。\n").toUtf8(), kNotMusic,
         "mpg123_getformat"},
        {"wav.mp3", wav, kNotMusic, "mpg123_getformat"},
        {"header-cut.wav", wav.left(20), kCutShort, "Couldn't read 16 bytes from WAV file"},
        {"tag-cut.mp3", tagCut, kCutShort, "music_mpg123: corrupt mp3 file"},
        {"noise.mp3", noise, kDamaged, "mpg123_getformat"},
        {"bad-header.mid", badHeader, kDamaged, "Unrecognized audio format"},
        {"cut.mid", midi.left(30), kCutShort, "Unrecognized audio format"},
        {"mpeg.wav", mpegInWav, kMusicUnsupported, "Unknown WAVE data format"},
    };
    SdlMusicPlayer player;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QLatin1String(c.name));
        WriteAll(path, c.bytes);
        ExpectReason([&] { player.open(path); }, path, c);
    }
}

QByteArray RandomBytes(int n) {
    std::mt19937 random(11);
    QByteArray bytes(n, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random() & 0xFF);
    return bytes;
}

// Files that open but are not whole are told apart, from a few reads, from
// whole ones of every layout, also ones that carry data after their end (a
// phone's trailer or short video).
TEST(FileDamage, FilesThatOpenButAreNotWholeAreFound) {
    ProgramDir dir;
    const QByteArray photo = MakeJpeg({.width = 640, .height = 480});
    WriteMidi(dir.file(QStringLiteral("song.mid")), 3000);
    RenderMidiToMp3(dir.file(QStringLiteral("song.mid")), dir.file(QStringLiteral("song.mp3")));
    const QByteArray song = ReadAll(dir.file(QStringLiteral("song.mp3")));
    ASSERT_GT(song.size(), 20000);
    WriteMp3(dir.file(QStringLiteral("f.mp3")), 40);
    WriteWav(dir.file(QStringLiteral("w.wav")), 500);
    WriteMidi(dir.file(QStringLiteral("m.mid")), 300);
    const QByteArray frames = ReadAll(dir.file(QStringLiteral("f.mp3")));
    const QByteArray wav = ReadAll(dir.file(QStringLiteral("w.wav")));
    const QByteArray midi = ReadAll(dir.file(QStringLiteral("m.mid")));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    FixturePicture(200, 150).save(&buffer, "PNG");
    struct Damage {
        const char* name;
        QByteArray bytes;
        MediaKind kind;
        const char* sentence; // null: whole
    };
    const Damage cases[] = {
        {"baseline.jpg", photo, MediaKind::Picture, nullptr},
        {"progressive.jpg", MakeJpeg({.width = 640, .height = 480, .progressive = true}),
         MediaKind::Picture, nullptr},
        {"arithmetic.jpg", MakeJpeg({.width = 640, .height = 480, .arithmetic = true}),
         MediaKind::Picture, nullptr},
        {"restarts.jpg", MakeJpeg({.width = 640, .height = 480, .restartRows = 1}),
         MediaKind::Picture, nullptr},
        {"grey.jpg", MakeJpeg({.width = 640, .height = 480, .layout = JpegLayout::Gray}),
         MediaKind::Picture, nullptr},
        {"trailer.jpg", photo + RandomBytes(300'000), MediaKind::Picture, nullptr},
        {"cut.jpg", Truncated(photo, 0.4), MediaKind::Picture, kCutShort},
        {"cut progressive.jpg",
         Truncated(MakeJpeg({.width = 640, .height = 480, .progressive = true}), 0.6),
         MediaKind::Picture, kCutShort},
        {"noise.jpg", NoiseAfterHeader(photo), MediaKind::Picture, kDamaged},
        {"picture.png", png, MediaKind::Picture, nullptr},
        {"cut.png", png.left(png.size() / 2), MediaKind::Picture, kCutShort},
        {"song.mp3", song, MediaKind::Music, nullptr},
        {"cut.mp3", song.left(3000), MediaKind::Music, kCutShort},
        // Frames with no Xing or Info frame declare no length: half of them is
        // a shorter song as far as anything can tell.
        {"half of frames.mp3", frames.left(frames.size() / 2), MediaKind::Music, nullptr},
        {"w.wav", wav, MediaKind::Music, nullptr},
        {"cut.wav", wav.left(wav.size() / 2), MediaKind::Music, kCutShort},
        {"m.mid", midi, MediaKind::Music, nullptr},
    };
    SdlMusicPlayer player;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QLatin1String(c.name));
        WriteAll(path, c.bytes);
        // Each of them opens: what is found is no reason to refuse it.
        if (c.kind == MediaKind::Picture) {
            EXPECT_NO_THROW(ReadPictureHeader(path));
        } else {
            EXPECT_NO_THROW(player.open(path));
            player.close();
        }
        const std::optional<ReadCause> found = c.kind == MediaKind::Picture
                                                   ? ReadListedPicture(path).notWhole
                                                   : SniffedFileDamage(path, MediaKind::Music);
        EXPECT_EQ(found ? CauseSentence(*found, c.kind) : QString(),
                  c.sentence ? QString::fromUtf8(c.sentence) : QString());
    }
}

} // namespace
