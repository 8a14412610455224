/*
 * Tests Album reading a folder that AlbumFolder fills with index bytes built by PicRecord,
 * LiteRecord and MusicRecord. The cases cover standard and music-collection picture records, the
 * music index, trimming and placeholders, a length byte past a field's capacity, and missing or
 * torn indexes. They also cover record file names that are not plain names, and the album name
 * read from Web/album.js. problem() carries what stops an album showing any picture, and notices()
 * carries damage that still leaves whole records shown.
 */
#include "viewer/albumfolder.h"

#include "store/error.h"
#include "viewer/core/album.h"
#include "viewer/windows/viewerwidgets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The second record has a padded title, the unknown date, no description and file name "2"; the
// last argument names the record's files.
QByteArray TwoPictures() {
    return PicRecord(QStringLiteral("外婆的生日"), QStringLiteral("2019年05月01日"),
                     QStringLiteral("杭州西湖"), QStringLiteral("家庭"), true, "1") +
           PicRecord(QStringLiteral("  登长城  "), QStringLiteral("0000年00月00日"),
                     QStringLiteral("北京"), QStringLiteral("旅游"), false, "2");
}

} // namespace

TEST(Album, ReadsStandardRecordsAndTheirFiles) {
    AlbumFolder folder;
    folder.writePic(TwoPictures());
    // The description is stored with CR LF, and description() is expected to return it with plain
    // line feeds.
    folder.writeDescription(1, QStringLiteral("那天全家都来了。\r\n外婆笑得很开心。"));
    folder.writeMusic(MusicRecord(QStringLiteral("茉莉花"), QStringLiteral("民歌"),
                                  QStringLiteral("宋祖英"), QStringLiteral("抒情"),
                                  QStringLiteral("1990年"), QStringLiteral("内地"), "m1.mp3"));

    const Album album(folder.path(), AlbumKind::Standard);
    EXPECT_TRUE(album.problem().isEmpty());
    EXPECT_TRUE(album.notices().isEmpty());
    ASSERT_EQ(album.pictureCount(), 2);
    const AlbumPicture first = album.picture(0);
    EXPECT_EQ(first.title, QStringLiteral("外婆的生日"));
    EXPECT_EQ(first.date, QStringLiteral("2019年05月01日"));
    EXPECT_EQ(first.place, QStringLiteral("杭州西湖"));
    EXPECT_EQ(first.category, QStringLiteral("家庭"));
    EXPECT_TRUE(first.hasDescription);
    EXPECT_EQ(album.picture(1).title, QStringLiteral("登长城")) << "texts are trimmed";
    EXPECT_FALSE(album.picture(1).hasDescription);

    // File name "2" resolves to p2.jpg and s2.jpg, and name "1" to w1, all under the folder's data
    // directory.
    EXPECT_EQ(album.picturePath(1), folder.data(QStringLiteral("p2.jpg")));
    EXPECT_EQ(album.thumbnailPath(1), folder.data(QStringLiteral("s2.jpg")));
    EXPECT_EQ(album.descriptionPath(0), folder.data(QStringLiteral("w1")));
    EXPECT_EQ(album.description(0), QStringLiteral("那天全家都来了。\n外婆笑得很开心。"));

    ASSERT_EQ(album.tracks().size(), 1);
    const AlbumTrack& track = album.tracks().at(0);
    EXPECT_EQ(track.name, QStringLiteral("茉莉花"));
    EXPECT_EQ(track.type, QStringLiteral("民歌"));
    EXPECT_EQ(track.singer, QStringLiteral("宋祖英"));
    EXPECT_EQ(track.style, QStringLiteral("抒情"));
    EXPECT_EQ(track.year, QStringLiteral("1990年"));
    EXPECT_EQ(track.region, QStringLiteral("内地"));
    EXPECT_EQ(album.trackPath(0), folder.data(QStringLiteral("m1.mp3")));
}

// A music-collection record carries only a title and a file name, and with no music file the album
// has no tracks.
TEST(Album, ReadsMusicCollectionRecords) {
    AlbumFolder folder;
    folder.writePic(LiteRecord(QStringLiteral("海边"), "1") +
                    LiteRecord(QStringLiteral("雪景"), "2"));
    const Album album(folder.path(), AlbumKind::MusicCollection);
    ASSERT_EQ(album.pictureCount(), 2);
    EXPECT_EQ(album.picture(1).title, QStringLiteral("雪景"));
    EXPECT_EQ(album.picturePath(1), folder.data(QStringLiteral("p2.jpg")));
    EXPECT_TRUE(album.tracks().isEmpty()) << "an album without music has no music index";
}

// A track nobody named goes by its place; "未输入" elsewhere reads as a dash.
TEST(Album, UnnamedTracksGoByTheirPlaceAndPlaceholdersReadAsADash) {
    // The first track keeps its name, while the placeholder and the empty name become their
    // 1-based position, 第2首 and 第3首. Shown turns the placeholder title and the all-zero date into
    // a dash.
    AlbumFolder folder;
    folder.writePic(LiteRecord(QStringLiteral("未输入"), "1"));
    folder.writeMusic(MusicRecord(QStringLiteral("春"), "", "", "", "", "", "m1.wav") +
                      MusicRecord(QStringLiteral("未输入"), "", "", "", "", "", "m2.wav") +
                      MusicRecord(QString(), "", "", "", "", "", "m3.wav"));
    const Album album(folder.path(), AlbumKind::MusicCollection);
    ASSERT_EQ(album.tracks().size(), 3);
    EXPECT_EQ(album.tracks()[0].name, QStringLiteral("春"));
    EXPECT_EQ(album.tracks()[1].name, QStringLiteral("第2首"));
    EXPECT_EQ(album.tracks()[2].name, QStringLiteral("第3首"));
    EXPECT_EQ(Shown(album.picture(0).title), QStringLiteral("—"));
    EXPECT_EQ(Shown(QStringLiteral("0000年00月00日")), QStringLiteral("—"));
    EXPECT_EQ(Shown(QStringLiteral("海边")), QStringLiteral("海边"));
}

// The length byte 200 exceeds the title field, yet the whole ten-character title is read and the
// following file name still gives p1.jpg.
TEST(Album, LengthBytePastTheCapacityReadsAsTheCapacity) {
    AlbumFolder folder;
    QByteArray record = LiteRecord(QStringLiteral("一二三四五六七八九十"), "1");
    record[0] = char(200);
    folder.writePic(record);
    const Album album(folder.path(), AlbumKind::MusicCollection);
    EXPECT_EQ(album.picture(0).title, QStringLiteral("一二三四五六七八九十"));
    EXPECT_EQ(album.picturePath(0), folder.data(QStringLiteral("p1.jpg")));
}

// Each case gives the number of whole records, the trailing junk bytes, whether the pic file
// exists at all, how many pictures must show, and fragments of the expected problem and notice.
struct DamagedIndex {
    const char* name;
    AlbumKind kind;
    int records;
    int extraBytes;
    bool writePic;
    int shown;
    const char* problem; // part of problem(), or empty when pictures show
    const char* notice;  // part of the one notice, or empty for none
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const DamagedIndex& c, std::ostream* os) {
    *os << c.name;
}

class AlbumIndexes : public ::testing::TestWithParam<DamagedIndex> {};

// Whole records come first, then extraBytes 'x' bytes; the torn tail must not hide the whole
// records, and the last one shown must be 图N.
TEST_P(AlbumIndexes, ShowTheWholeRecordsAndSayWhatIsWrong) {
    const DamagedIndex& c = GetParam();
    AlbumFolder folder;
    if (c.writePic) {
        QByteArray bytes;
        for (int i = 1; i <= c.records; ++i)
            bytes += c.kind == AlbumKind::Standard
                         ? PicRecord(QStringLiteral("图%1").arg(i), {}, {}, {}, false,
                                     QByteArray::number(i))
                         : LiteRecord(QStringLiteral("图%1").arg(i), QByteArray::number(i));
        bytes += QByteArray(c.extraBytes, 'x');
        folder.writePic(bytes);
    }
    const Album album(folder.path(), c.kind);
    EXPECT_EQ(album.pictureCount(), c.shown);
    if (*c.problem) {
        EXPECT_TRUE(album.problem().contains(QString::fromUtf8(c.problem)))
            << album.problem().toStdString();
    } else {
        EXPECT_TRUE(album.problem().isEmpty());
    }
    if (*c.notice) {
        ASSERT_EQ(album.notices().size(), 1);
        EXPECT_TRUE(album.notices().at(0).contains(QString::fromUtf8(c.notice)))
            << album.notices().at(0).toStdString();
    } else {
        EXPECT_TRUE(album.notices().isEmpty());
    }
    if (c.shown > 0) {
        EXPECT_EQ(album.picture(c.shown - 1).title, QStringLiteral("图%1").arg(c.shown));
    }
}

// 89 extra bytes with no records is less than one standard record, and 31 is less than one lite
// record, so those tails count as torn records. Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumIndexes,
    ::testing::Values(
        DamagedIndex{"NoPicFile", AlbumKind::Standard, 0, 0, false, 0, "没有像册的图片目录", ""},
        DamagedIndex{"EmptyPic", AlbumKind::Standard, 0, 0, true, 0, "没有图片", ""},
        DamagedIndex{"ShortOfOneRecord", AlbumKind::Standard, 0, 89, true, 0, "没有图片",
                     "已损坏：只显示其中完整的 0 张"},
        DamagedIndex{"TornLastRecord", AlbumKind::Standard, 3, 40, true, 3, "",
                     "已损坏：只显示其中完整的 3 张"},
        DamagedIndex{"TornLiteRecord", AlbumKind::MusicCollection, 2, 31, true, 2, "",
                     "已损坏：只显示其中完整的 2 张"},
        DamagedIndex{"WholeRecords", AlbumKind::MusicCollection, 4, 0, true, 4, "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Two whole tracks and the first 50 bytes of a third give two tracks and one notice naming the
// damaged music index.
TEST(Album, TornMusicIndexKeepsItsWholeRecords) {
    AlbumFolder folder;
    folder.writePic(LiteRecord(QStringLiteral("图"), "1"));
    const QByteArray one = MusicRecord(QStringLiteral("一"), {}, {}, {}, {}, {}, "m1.wav");
    folder.writeMusic(one + one + one.left(50));
    const Album album(folder.path(), AlbumKind::MusicCollection);
    EXPECT_EQ(album.tracks().size(), 2);
    ASSERT_EQ(album.notices().size(), 1);
    EXPECT_TRUE(album.notices().at(0).contains(QStringLiteral("音乐目录（music 文件）已损坏")));
}

// The names are a parent step, relative paths with either separator, an absolute path, a drive
// prefix, an empty name and a blank name. The records still count as pictures, but every path
// accessor throws AppError for them.
TEST(Album, NamesThatAreNotPlainFileNamesAreRefused) {
    const QByteArray names[] = {"../p1", "..", "a/b", "a\\b", "/etc/passwd", "C:x", "", "   "};
    QByteArray pics, music;
    for (const QByteArray& name : names) {
        pics += PicRecord(QStringLiteral("坏"), {}, {}, {}, true, name);
        music += MusicRecord(QStringLiteral("坏"), {}, {}, {}, {}, {}, name);
    }
    AlbumFolder folder;
    folder.writePic(pics);
    folder.writeMusic(music);
    const Album album(folder.path(), AlbumKind::Standard);
    ASSERT_EQ(album.pictureCount(), int(std::size(names)));
    for (int i = 0; i < album.pictureCount(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_THROW(album.picturePath(i), AppError);
        EXPECT_THROW(album.thumbnailPath(i), AppError);
        EXPECT_THROW(album.description(i), AppError);
        EXPECT_THROW(album.trackPath(i), AppError);
    }
}

// The album's name comes from the web album's script, which anyone may have
// changed: read as far as the name and no further, made one plain line, and
// nothing taken from elsewhere in it.
TEST(Album, NameIsReadFromTheWebAlbumScriptAsOnePlainLine) {
    // The reader looks for this assignment; the "no assignment" case omits it and reads nothing.
    const QByteArray head = "// The texts of this album, written with it.\nwindow.ALBUM = ";
    // A megabyte of spaces placed before the name pushes it past how far the script is read.
    const QByteArray many(1 << 20, ' ');
    struct Case {
        const char* name;
        QByteArray script;
        QString read;
    };
    const Case cases[] = {
        {"as written",
         head + R"({"fields":{"pictures":[{"key":"title"}]},"kind":"standard",)"
                R"("missing":["Data/w3"],"name":"外婆家","pictures":[]};)"
                "\n",
         QStringLiteral("外婆家")},
        {"escapes", head + R"({"name":"\u5916\u5a46\u5bb6"})", QStringLiteral("外婆家")},
        {"escaped key and blanks", head + "{ \"kind\" : \"x\" ,\n \"n\\u0061me\" : \"家\" }",
         QStringLiteral("家")},
        {"controls and breaks", head + R"({"name":"\u001b[31m外婆\r\n家\u0000\u202e"})",
         QStringLiteral("[31m外婆 家")},
        {"too long", head + "{\"name\":\"" + QByteArray(5000, 'a') + "\"}", QString(40, 'a')},
        {"names inside other values",
         head + R"({"pictures":[{"name":"图"},"}"],"tracks":{"name":"歌"},"x":"\"name\":\"错\""})",
         QString()},
        {"not a text", head + R"({"name":["外婆家"]})", QString()},
        {"cut short", head + R"({"name":"外婆)", QString()},
        {"no assignment", R"({"name":"外婆家"})", QString()},
        {"past a megabyte", head + "{\"missing\":\"" + many + "\",\"name\":\"外婆家\"}", QString()},
    };
    for (const Case& c : cases) {
        AlbumFolder folder;
        folder.writePic(LiteRecord(QStringLiteral("图"), "1"));
        QDir().mkpath(folder.path() + QStringLiteral("Web"));
        WriteAll(folder.path() + QStringLiteral("Web/album.js"), c.script);
        const Album album(folder.path(), AlbumKind::MusicCollection);
        EXPECT_EQ(album.name(), c.read) << c.name;
        // However malformed the script, it never adds a notice.
        EXPECT_TRUE(album.notices().isEmpty()) << c.name;
    }
}

TEST(Album, NameIsNotReadThroughALinkOutOfTheFolder) {
    AlbumFolder outside, folder;
    folder.writePic(LiteRecord(QStringLiteral("图"), "1"));
    WriteAll(outside.path() + QStringLiteral("album.js"), R"(window.ALBUM = {"name":"别处"};)");
    QDir().mkpath(folder.path() + QStringLiteral("Web"));
    // Web/album.js is a symbolic link to a file outside the album folder, and the name read
    // through it must be empty.
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("album.js"),
                            folder.path() + QStringLiteral("Web/album.js")));
    EXPECT_EQ(Album(folder.path(), AlbumKind::MusicCollection).name(), QString());
}
