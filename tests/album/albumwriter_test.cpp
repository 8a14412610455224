/*
 * Tests that AlbumWriter turns a picture and music library into an album folder. Each test fills
 * an AlbumLibrary fixture, often through Generation, and writes into a temporary folder. It then
 * checks the copied files, the fixed-width "pic" and "music" index records, the viewer, the web
 * page and the JSON in Web/album.js, the gaps reported for files that could not be written, and
 * the progress steps. Field and the record helpers rebuild the expected index bytes, and
 * WebAlbumTexts pulls the page's data back out of album.js. Library edits must come before
 * write(), because write() takes a fresh library each call.
 */
#include "albumlibrary.h"

#include "album/albumwriter.h"
#include "common/audiofixtures.h"
#include "common/fulldisk.h"
#include "common/jpegfixtures.h"
#include "common/programdir.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/catalogfields.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include <unistd.h>

namespace {

// A text field as it lies in an index file: length byte, text, zero bytes.
QByteArray Field(const QByteArray& text, int capacity) {
    // Text longer than the field is cut to its capacity, so every field is exactly capacity + 1
    // bytes long.
    const QByteArray kept = text.left(capacity);
    // The leading byte is the kept length and the rest is zero padding. For example,
    // Field("m1.mp3", 10) is byte 6, the six name bytes and four zero bytes: 11 bytes in all.
    return char(kept.size()) + kept + QByteArray(capacity - kept.size(), '\0');
}

// Rebuilds one Standard picture record: 21 + 15 + 21 + 21 + 1 + 11 = 90 bytes. That is why the
// "pic" index of three pictures is 3 * 90 bytes long.
QByteArray WrittenPicRecord(const char* title, const char* date, const char* place,
                            const char* category, bool described, int n) {
    // The order is title, date, place, category, a one-byte flag for a description, and the
    // picture's position in the album as decimal text.
    return Field(Gbk(title), 20) + Field(Gbk(date), 14) + Field(Gbk(place), 20) +
           Field(Gbk(category), 20) + char(described ? 1 : 0) + Field(QByteArray::number(n), 10);
}

// A MusicCollection picture record holds only the title and the position: 21 + 11 = 32 bytes.
QByteArray LiteRecord(const char* title, int n) {
    return Field(Gbk(title), 20) + Field(QByteArray::number(n), 10);
}

// Rebuilds one music record: 31 + 9 + 21 + 11 + 7 + 13 + 11 = 103 bytes. The album's file name
// field starts at offset 92, which is the offset the test for escaping names reads.
QByteArray WrittenMusicRecord(const TestMusic& s, const QByteArray& fileName) {
    return Field(Gbk(s.name), 30) + Field(Gbk(s.type), 8) + Field(Gbk(s.singer), 20) +
           Field(Gbk(s.style), 10) + Field(Gbk(s.year), 6) + Field(Gbk(s.region), 12) +
           Field(fileName, 10);
}

// Pictures 1, 3 and 4 belong to the album; picture 3's album name has blanks around it, and
// picture 2 is in another album. Unset fields of picture 3 come out in the index as the date of
// zeros and the placeholder text, with no description flag. Picture 4 has an empty title and a
// CRLF in its description.
const TestPic kPics[] = {
    {"1A2B01", "家庭", "海边", "旅游", "北戴河", "2003年07月14日", "第一天的海。"},
    {"1A2B02", "同学", "毕业", "未输入", "未输入", "2001年06月30日"},
    {"1A2B03", " 家庭 ", "生日"},
    {"1A2B04", "家庭", "", "未输入", "家里", "0000年00月00日", "蛋糕\r\n和蜡烛"},
};
// Extensions vary in case so that the album copies can be checked to keep them. The fifth name is
// 15 characters, which is 30 GBK bytes and exactly fills its 30-byte field.
const TestMusic kSongs[] = {
    {"a1.mp3", "春天"},
    {"a2.WAV", "夏夜", "某歌手", "音乐", "轻音乐", "1998年", "港澳台地区"},
    {"a3.mid", "秋风"},
    {"a4.mp3", "冬雪"},
    {"a5.MP3", "新年好啊新年好啊新年好啊新年好", "合唱团", "戏剧"},
    {"a6.wav", "尾声"},
};

// Holds one library, one output folder and the selection, so that a test can change any of them
// before calling write().
struct Generation {
    AlbumLibrary lib;
    QTemporaryDir out;
    // One entry per music row, in catalogue order; a nonzero entry puts that row's song in the
    // album.
    std::vector<char> ticked;
    // GBK bytes, the same form as the pictures' album field they are matched against.
    QByteArray album = Gbk("家庭");
    AlbumType type = AlbumType::Standard;

    // Adds every fixture picture and song, so catalogue rows follow the kPics and kSongs order.
    Generation() {
        for (const TestPic& p : kPics)
            lib.addPic(p);
        for (const TestMusic& s : kSongs)
            lib.addSong(s);
        ticked = {0, 1, 0, 0, 1, 0}; // rows 2 and 5
    }
    // The library is built anew on each call, so files removed or rewritten after construction are
    // seen by the writer.
    AlbumResult write(const QString& folder, const AlbumWriter::Progress& progress = {}) {
        const Library library = lib.library();
        // The AlbumOrder holds the catalogues, ticks, album name, type and output folder in the
        // order its initialiser lists them.
        const AlbumOrder order{lib.pictures, lib.music, ticked, album, type, folder};
        return AlbumWriter(library, order).write(progress);
    }
    AlbumResult write() { return write(out.path()); }
    // Only right while the album landed in "MyAlbum", which is the first free name in an empty
    // output folder.
    QString made(const QString& name) const {
        return out.path() + QStringLiteral("/MyAlbum/") + name;
    }
    // Reads a file by its library name, for comparing the bytes of album copies.
    QByteArray pic(const QString& name) const { return ReadAll(lib.picLib(name)); }
};

TEST(AlbumWriter, StandardAlbumIsExact) {
    Generation g;
    const AlbumResult result = g.write();
    // In an empty output folder the album takes the base name with no number.
    EXPECT_EQ(result.folder, g.out.path() + QStringLiteral("/MyAlbum"));
    EXPECT_TRUE(result.gaps.empty());

    // Pictures 1, 3 and 4 are the album (the blanks around " 家庭 " do not count);
    // music items 1 and 2 are rows 2 and 5.
    EXPECT_EQ(FilesUnder(result.folder),
              WithWebAlbum(QStringList{"Data/m1.WAV", "Data/m2.MP3", "Data/p1.jpg", "Data/p2.jpg",
                                       "Data/p3.jpg", "Data/s1.jpg", "Data/s2.jpg", "Data/s3.jpg",
                                       "Data/w1", "Data/w3", "See.exe", "music", "pic"},
                           AlbumType::Standard));
    // Album pictures are renumbered 1..3 in catalogue order, so p2 and s2 come from 1A2B03, not
    // 1A2B02.
    const char* ids[] = {"1A2B01", "1A2B03", "1A2B04"};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(ReadAll(g.made(QStringLiteral("Data/p%1.jpg").arg(n))),
                  g.pic(QStringLiteral("p%1.jpg").arg(QLatin1String(ids[n - 1]))));
        EXPECT_EQ(ReadAll(g.made(QStringLiteral("Data/s%1.jpg").arg(n))),
                  g.pic(QStringLiteral("s%1.jpg").arg(QLatin1String(ids[n - 1]))));
    }
    // Description files keep the album position: picture 2 has none, so there are w1 and w3 and no
    // w2.
    EXPECT_EQ(ReadAll(g.made("Data/w1")), g.pic("w1A2B01"));
    EXPECT_EQ(ReadAll(g.made("Data/w3")), g.pic("w1A2B04"));
    // Music is numbered by ticked row order: row 2 becomes m1 and row 5 becomes m2, and each keeps
    // its own extension's case.
    EXPECT_EQ(ReadAll(g.made("Data/m1.WAV")), ReadAll(g.lib.musicLib("a2.WAV")));
    EXPECT_EQ(ReadAll(g.made("Data/m2.MP3")), ReadAll(g.lib.musicLib("a5.MP3")));

    const QByteArray pic = ReadAll(g.made("pic"));
    // Asserted first, so the mid() slices below always compare full 90-byte records.
    ASSERT_EQ(pic.size(), 3 * 90);
    EXPECT_EQ(pic.mid(0, 90),
              WrittenPicRecord("海边", "2003年07月14日", "北戴河", "旅游", true, 1));
    EXPECT_EQ(pic.mid(90, 90),
              WrittenPicRecord("生日", "0000年00月00日", "未输入", "未输入", false, 2));
    EXPECT_EQ(pic.mid(180, 90), WrittenPicRecord("", "0000年00月00日", "家里", "未输入", true, 3));

    const QByteArray music = ReadAll(g.made("music"));
    ASSERT_EQ(music.size(), 2 * 103);
    EXPECT_EQ(music.mid(0, 103), WrittenMusicRecord(kSongs[1], "m1.WAV"));
    EXPECT_EQ(music.mid(103, 103), WrittenMusicRecord(kSongs[4], "m2.MP3"));

    // A Standard album's viewer comes from "data1"; the music collection test below expects
    // "data2".
    EXPECT_EQ(ReadAll(g.made("See.exe")), ReadAll(g.lib.dir.file("data1")));
    EXPECT_TRUE(QFileInfo(g.made("See.exe")).isExecutable());
    // The source file's permission bits are carried over, not only the executable bit.
    EXPECT_EQ(QFile::permissions(g.made("See.exe")), QFile::permissions(g.lib.dir.file("data1")));
    EXPECT_EQ(result.viewer, g.made("See.exe"));
    EXPECT_EQ(result.page, g.made("index.html"));
}

// The texts the web page shows, as Web/album.js hands them to it.
QJsonObject WebAlbumTexts(const QString& album) {
    // Uses EXPECTs rather than ASSERTs because the function returns a value. On bad input it
    // returns an empty object, and the caller's checks then fail.
    const QByteArray script = ReadAll(album + "/Web/album.js");
    const QByteArray assignment = "window.ALBUM = ";
    const qsizetype start = script.indexOf(assignment);
    EXPECT_GE(start, 0);
    EXPECT_TRUE(script.endsWith(";\n"));
    // Takes everything after the assignment and drops the trailing ";\n", leaving only the JSON
    // text.
    const QByteArray json = script.mid(start + assignment.size()).chopped(2);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// Checks that album texts are carried as escaped data, so markup in a picture's text cannot end
// the script or inject tags.
TEST(AlbumWriter, WebAlbumCarriesTheTextsAsDataThatCannotEndItsScript) {
    Generation g;
    // Text that would end a script or start markup, and a title whose last byte
    // begins a two-byte character that never comes.
    g.lib.addPic({"1A2B05", "家庭", "</script>&\"'<b>", "&amp;", "<!--", "2020年01月02日",
                  "</script><script>alert(1)</script>\r\n第二行"});
    g.lib.addPic({"1A2B06", "家庭"});
    // The last byte is a GBK lead byte with no trail byte, so the converter must cope with a
    // cut-off character.
    g.lib.pictures.back().tm.set(QByteArray("abc\x81"));
    // Removes the description of 1A2B04, which is album picture 3, so that it is reported missing.
    QFile::remove(g.lib.picLib("w1A2B04"));
    const AlbumResult result = g.write();

    const QByteArray script = ReadAll(result.folder + "/Web/album.js");
    // Neither '<' nor '&' may appear raw anywhere in the script; the texts must still come back
    // exact once parsed as JSON.
    EXPECT_FALSE(script.contains('<')) << script.toStdString();
    EXPECT_FALSE(script.contains('&'));
    const QJsonObject album = WebAlbumTexts(result.folder);
    EXPECT_EQ(album["kind"].toString(), "standard");
    const QJsonArray pictures = album["pictures"].toArray();
    // Five pictures: the three fixture album pictures plus the two added above.
    ASSERT_EQ(pictures.size(), 5);
    const QJsonObject first = pictures[0].toObject();
    EXPECT_EQ(first["photo"].toString(), "p1.jpg");
    EXPECT_EQ(first["thumb"].toString(), "s1.jpg");
    EXPECT_EQ(first["title"].toString(), QStringLiteral("海边"));
    EXPECT_EQ(first["date"].toString(), QStringLiteral("2003年07月14日"));
    EXPECT_EQ(first["place"].toString(), QStringLiteral("北戴河"));
    EXPECT_EQ(first["category"].toString(), QStringLiteral("旅游"));
    EXPECT_EQ(first["description"].toString(), QStringLiteral("第一天的海。"));
    // 1A2B03 was given no description, so its flag is false.
    EXPECT_FALSE(pictures[1].toObject()["hasDescription"].toBool());
    // The description the library lost is there as a gap, not as text.
    const QJsonObject third = pictures[2].toObject();
    EXPECT_TRUE(third["hasDescription"].toBool());
    EXPECT_TRUE(third["description"].isNull());
    EXPECT_EQ(third["descriptionFile"].toString(), "w3");
    const QJsonObject hostile = pictures[3].toObject();
    EXPECT_EQ(hostile["title"].toString(), QStringLiteral("</script>&\"'<b>"));
    EXPECT_EQ(hostile["place"].toString(), QStringLiteral("<!--"));
    // The CRLF in the stored description reaches the page as a single newline.
    EXPECT_EQ(hostile["description"].toString(),
              QStringLiteral("</script><script>alert(1)</script>\n第二行"));
    // Only the readable prefix is checked; the text decoded from the dangling byte is left open.
    EXPECT_TRUE(pictures[4].toObject()["title"].toString().startsWith("abc"));
    EXPECT_EQ(album["missing"].toArray(), QJsonArray{"Data/w3"});

    const QJsonArray tracks = album["tracks"].toArray();
    ASSERT_EQ(tracks.size(), 2);
    const QJsonObject track = tracks[0].toObject();
    EXPECT_EQ(track["name"].toString(), QStringLiteral("夏夜"));
    EXPECT_EQ(track["singer"].toString(), QStringLiteral("某歌手"));
    EXPECT_EQ(track["year"].toString(), QStringLiteral("1998年"));
    EXPECT_EQ(track["region"].toString(), QStringLiteral("港澳台地区"));
    EXPECT_EQ(track["file"].toString(), "m1.WAV");
    // For a file the page can play as it is, "play" names the same copy as "file".
    EXPECT_EQ(track["play"].toString(), "m1.WAV");
}

// Each picture's web copies: the screen copy upright and no larger than 2048
// pixels either way, never enlarged, baseline and without an orientation mark;
// the 160 x 120 tile placed by the thumbnails' rule at twice their size; and
// album.js telling both with their sizes. Data keeps the library's bytes.
TEST(AlbumWriter, WebCopiesAreUprightScreenSizedAndTheirTilesPlacedAsThumbnails) {
    // One stored JPEG per case, with the upright size it shows at and the expected screen copy's
    // size and quarter colours.
    struct Case {
        const char* name;
        QByteArray stored;
        QSize upright; // as shown
        QSize screen;
        // Letters for the four quarters' colours, read row by row from the top left.
        const char* quarters; // the colours of the screen copy's quarters
    };
    // Screen sizes keep the aspect ratio. 2600x1200 becomes 2048 x (1200*2048/2600 = 945.2), so
    // 945; 1000x2300 becomes (1000*2048/2300 = 890.4), so 890, by 2048. Orientation 6 turns the
    // 2600x1200 picture a quarter clockwise: it stands 1200x2600 and its quarters RG/BY read BRYG.
    // Orientation 2 mirrors left and right, so RG/BY reads GRYB.
    const Case cases[] = {
        {"landscape larger than a screen",
         QuartersJpeg(2600, 1200),
         {2600, 1200},
         {2048, 945},
         "RGBY"},
        {"portrait larger than a screen",
         QuartersJpeg(1000, 2300),
         {1000, 2300},
         {890, 2048},
         "RGBY"},
        {"small one keeps its size", QuartersJpeg(300, 200), {300, 200}, {300, 200}, "RGBY"},
        {"turned a quarter by its mark",
         WithOrientation(QuartersJpeg(2600, 1200), 6),
         {1200, 2600},
         {945, 2048},
         "BRYG"},
        {"mirrored by its mark",
         WithOrientation(QuartersJpeg(600, 400), 2),
         {600, 400},
         {600, 400},
         "GRYB"},
        {"smaller than the tile", QuartersJpeg(100, 60), {100, 60}, {100, 60}, "RGBY"},
    };
    AlbumLibrary lib;
    for (const Case& c : cases) {
        // Ids C0, C1, … stay unique because each case adds one picture before the next id is made.
        const QByteArray id = "C" + QByteArray::number(lib.pictures.size());
        lib.addPic({id.constData(), "外婆家", c.name}, false);
        // Replaces the library's picture file with the case's JPEG bytes.
        WriteBytes(lib.picLib("p" + id + ".jpg"), c.stored);
    }
    QTemporaryDir out;
    // No ticks, so the album has no music.
    const std::vector<char> ticked;
    const AlbumOrder order{lib.pictures,    lib.music,           ticked,
                           Gbk(" 外婆家 "), AlbumType::Standard, out.path()};
    const Library library = lib.library();
    const AlbumResult result = AlbumWriter(library, order).write();
    const QJsonObject album = WebAlbumTexts(result.folder);
    EXPECT_EQ(album["name"].toString(), QStringLiteral("外婆家"));
    const QJsonArray pictures = album["pictures"].toArray();
    ASSERT_EQ(pictures.size(), std::size(cases));

    for (int n = 1; n <= int(std::size(cases)); ++n) {
        const Case& c = cases[n - 1];
        SCOPED_TRACE(c.name);
        const QString screenFile = result.folder + QStringLiteral("/Web/p%1.jpg").arg(n);
        const QString tileFile = result.folder + QStringLiteral("/Web/s%1.jpg").arg(n);
        // The Data copy must be byte-for-byte the stored file, orientation mark included.
        EXPECT_EQ(ReadAll(result.folder + QStringLiteral("/Data/p%1.jpg").arg(n)), c.stored);
        const QByteArray screenBytes = ReadAll(screenFile);
        // A single scan means a baseline JPEG, not a progressive one.
        EXPECT_FALSE(HasMultipleScans(screenBytes));
        EXPECT_EQ(JpegReader(screenFile).orientation(), 1);
        const QImage screen = DecodeJpeg(screenFile);
        EXPECT_EQ(screen.size(), c.screen);
        EXPECT_EQ(Quarters(screen), c.quarters);

        const QImage tile = DecodeJpeg(tileFile);
        ASSERT_EQ(tile.size(), QSize(160, 120));
        // The tile is laid out like a thumbnail at twice the size. The default-size placement,
        // doubled, may differ by one pixel from rounding.
        const ThumbnailPlace place =
            PlaceThumbnail(c.upright.width(), c.upright.height(), QSize(160, 120));
        const ThumbnailPlace today = PlaceThumbnail(c.upright.width(), c.upright.height());
        EXPECT_LE(std::abs(place.width - 2 * today.width), 1);
        EXPECT_LE(std::abs(place.height - 2 * today.height), 1);
        const QRect placed(place.x, place.y, place.width, place.height);
        // The placed region alone must show the upright quarters; the rest of the tile is margin.
        EXPECT_EQ(Quarters(tile.copy(placed)), c.quarters);
        // The middle of each margin is black.
        for (const QPoint& margin : {QPoint(place.x / 2, 60), QPoint(159 - place.x / 2, 60),
                                     QPoint(80, place.y / 2), QPoint(80, 119 - place.y / 2)})
            if (!placed.contains(margin)) {
                // The limit is near black rather than exactly 0, to allow for JPEG noise.
                EXPECT_LT(qGray(tile.pixel(margin)), 24) << margin.x() << "," << margin.y();
            }

        const QJsonObject picture = pictures[n - 1].toObject();
        EXPECT_EQ(picture["photo"].toString(), QStringLiteral("p%1.jpg").arg(n));
        EXPECT_EQ(picture["screen"].toString(), QStringLiteral("Web/p%1.jpg").arg(n));
        EXPECT_EQ(picture["tile"].toString(), QStringLiteral("Web/s%1.jpg").arg(n));
        // The reported width and height are the upright ones, after the orientation mark is
        // applied.
        EXPECT_EQ(QSize(picture["width"].toInt(), picture["height"].toInt()), c.upright);
        EXPECT_EQ(QSize(picture["screenWidth"].toInt(), picture["screenHeight"].toInt()), c.screen);
    }
}

// A stored picture that cannot be decoded, or is missing, gets no web copies
// and no gap for them; the album around it is written as ever.
TEST(AlbumWriter, PictureThatCannotBeDecodedHasNoWebCopies) {
    // Both album types share the web copy rule, so the same checks run for each.
    for (const AlbumType type : {AlbumType::Standard, AlbumType::MusicCollection}) {
        Generation g;
        g.type = type;
        // 1A2B03 is album picture 2: its file exists but holds no image, so it is still copied
        // as-is with no gap.
        WriteAll(g.lib.picLib("p1A2B03.jpg"), "not a picture at all");
        // 1A2B04 is album picture 3: its missing file is the only gap, reported once for the Data
        // copy.
        QFile::remove(g.lib.picLib("p1A2B04.jpg"));
        const AlbumResult result = g.write();

        QStringList gaps;
        for (const AlbumGap& gap : result.gaps)
            gaps << gap.file;
        EXPECT_EQ(gaps, QStringList{"Data/p3.jpg"});
        EXPECT_EQ(ReadAll(g.made("Data/p2.jpg")), "not a picture at all");
        // The index still has all three records, sized by the record struct of the chosen type.
        EXPECT_EQ(ReadAll(g.made("pic")).size(),
                  3 * qsizetype(type == AlbumType::Standard ? sizeof(TAlbumPicRec)
                                                            : sizeof(TAlbumPicLiteRec)));
        const QStringList files = FilesUnder(result.folder);
        EXPECT_TRUE(files.contains("Web/p1.jpg") && files.contains("Web/s1.jpg"));
        for (const char* absent : {"Web/p2.jpg", "Web/s2.jpg", "Web/p3.jpg", "Web/s3.jpg"})
            EXPECT_FALSE(files.contains(absent)) << absent;

        const QJsonObject album = WebAlbumTexts(result.folder);
        EXPECT_EQ(album["name"].toString(), QStringLiteral("家庭"));
        const QJsonArray pictures = album["pictures"].toArray();
        ASSERT_EQ(pictures.size(), 3);
        const QJsonObject first = pictures[0].toObject();
        EXPECT_EQ(first["screen"].toString(), "Web/p1.jpg");
        EXPECT_EQ(first["tile"].toString(), "Web/s1.jpg");
        // The test expects the fixture's first picture to be 320 x 240, and a picture that small
        // keeps its size on screen.
        EXPECT_EQ(first["width"].toInt(), 320);
        EXPECT_EQ(first["screenHeight"].toInt(), 240);
        for (const int i : {1, 2}) {
            const QJsonObject picture = pictures[i].toObject();
            EXPECT_EQ(picture["photo"].toString(), QStringLiteral("p%1.jpg").arg(i + 1));
            for (const char* key : {"screen", "tile"})
                EXPECT_TRUE(picture[key].isNull()) << key;
            for (const char* key : {"width", "height", "screenWidth", "screenHeight"})
                EXPECT_EQ(picture[key], QJsonValue(0)) << key;
        }
        EXPECT_EQ(album["missing"].toArray(), QJsonArray{"Data/p3.jpg"});
    }
}

// A copy for the web page that the disk refuses is named in the closing
// message; the album is written all the same and the page shows the picture
// in "Data" instead.
TEST(AlbumWriter, WebCopyTheDiskRefusesIsAGap) {
    Generation g;
    // Coarse originals whose screen copies, at the web album's quality, are
    // larger than any other file of the album.
    JpegFixture coarse;
    coarse.width = 1600;
    coarse.height = 1200;
    coarse.quality = 10;
    coarse.noise = 40;
    const QByteArray stored = MakeJpeg(coarse);
    const QDir library(g.lib.picLib(""));
    for (const QString& name : library.entryList({"p*.jpg"}, QDir::Files))
        ASSERT_TRUE(WriteBytes(library.filePath(name), stored));

    AlbumResult result;
    {
        // The limit lives only through the write, so that the reads afterwards run without it. It
        // leaves room for the Data copies of the originals.
        FileSizeLimit limit(stored.size() + 4096);
        result = g.write();
    }
    QStringList gaps;
    for (const AlbumGap& gap : result.gaps) {
        gaps << gap.file;
        EXPECT_FALSE(gap.reason.isEmpty()) << gap.file.toStdString();
    }
    // Only the screen copies are named as gaps; the tiles that are absent are not reported.
    EXPECT_EQ(gaps, (QStringList{"Web/p1.jpg", "Web/p2.jpg", "Web/p3.jpg"}));
    EXPECT_EQ(ReadAll(g.made("Data/p2.jpg")), stored);
    const QStringList files = FilesUnder(result.folder);
    for (const char* absent : {"Web/p1.jpg", "Web/s1.jpg", "Web/p3.jpg"})
        EXPECT_FALSE(files.contains(absent)) << absent;
    const QJsonArray pictures = WebAlbumTexts(result.folder)["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 3);
    for (const QJsonValue& picture : pictures) {
        EXPECT_TRUE(picture.toObject()["screen"].isNull());
        EXPECT_EQ(picture.toObject()["screenWidth"], QJsonValue(0));
    }
    // The page falls back to the Data picture, so a refused web copy is not listed as missing.
    EXPECT_EQ(WebAlbumTexts(result.folder)["missing"].toArray(), QJsonArray());
}

// Both pages share one head: the character set first, then the policy that
// lets the page load nothing but the album's own files, before the title.
TEST(AlbumWriter, WebPagesOpenWithTheSharedHeadAndItsSecurityPolicy) {
    for (const AlbumType type : {AlbumType::Standard, AlbumType::MusicCollection}) {
        Generation g;
        g.type = type;
        const QByteArray page = ReadAll(g.write().folder + "/index.html");
        // The character set must be the very first element of the head.
        const qsizetype head = page.indexOf("<head>\n<meta charset=\"utf-8\">\n");
        const qsizetype policy = page.indexOf("<meta http-equiv=\"Content-Security-Policy\" "
                                              "content=\"default-src 'none'; ");
        ASSERT_GE(head, 0) << page.toStdString();
        EXPECT_GT(policy, head);
        EXPECT_LT(policy, page.indexOf("<title>"));
        EXPECT_LT(page.indexOf("<title>"), page.indexOf("</head>"));
        // Checked for both page types so that neither emits the policy twice.
        EXPECT_EQ(page.count("Content-Security-Policy"), 1);
    }
}

// The page's title is the album's name before the page's own words, in the
// page itself, so that a tab, a bookmark and the history name the album; a
// name that holds markup or control characters is plain text there.
TEST(AlbumWriter, WebPageTitleCarriesTheAlbumName) {
    // Each case holds the album name as stored, the exact title element expected, and the name the
    // script receives.
    struct Case {
        AlbumType type;
        const char* album;
        const char* title;
        const char* name; // as the page's script gets it
    };
    // The third case escapes <, >, & and ". It drops the \x01 control character and turns the tab
    // into a space, in both the title and the script's name.
    const Case cases[] = {
        {AlbumType::Standard, "家庭", "<title>家庭 - 我的像册</title>", "家庭"},
        {AlbumType::MusicCollection, "家庭", "<title>家庭 - 我的音乐像册</title>", "家庭"},
        {AlbumType::Standard, "</title>&\x01\t\"x",
         "<title>&lt;/title&gt;&amp; &quot;x - 我的像册</title>", "</title>& \"x"},
    };
    for (const Case& c : cases) {
        Generation g;
        g.type = c.type;
        g.album = Gbk(c.album);
        // Gives the album a picture even when its name is unusual, so that the album is not empty.
        g.lib.addPic({"1A2B09", c.album, "一张"});
        const AlbumResult result = g.write();
        const QByteArray page = ReadAll(result.page);
        // Exactly one title, so a name containing "</title>" cannot end the element early.
        EXPECT_EQ(page.count("<title>"), 1) << c.album;
        EXPECT_TRUE(page.contains(c.title)) << page.toStdString();
        EXPECT_EQ(WebAlbumTexts(result.folder)["name"].toString(), QString::fromUtf8(c.name));
    }
}

// Each text field of a catalogue record, given a text of its own, reaches the
// album's index record where the field's table puts it and the web page's data
// under the field's key; the page's list of fields gives each key with the
// placeholder it shows as not entered.
TEST(AlbumWriter, EveryCatalogueFieldReachesTheIndexAndTheWebPageByItsTable) {
    Generation g;
    // resize keeps the first fixture picture (album 家庭) and the first two songs; ticking row 1
    // selects a1.mp3.
    g.lib.pictures.resize(1);
    g.lib.music.resize(2);
    g.ticked = {1, 0};
    // Gives field f the text "p<f>" or "m<f>", so any text that lands in the wrong slot shows
    // which field it came from.
    const auto own = [](const char* prefix, size_t f) {
        return QByteArray(prefix) + QByteArray::number(qulonglong(f));
    };
    for (size_t f = 0; f < PictureFields().size(); ++f)
        if (PictureFields()[f].name() != std::string_view("album"))
            PictureFields()[f].field.text.set(g.lib.pictures[0], own("p", f));
    for (size_t f = 0; f < MusicFields().size(); ++f)
        MusicFields()[f].field.text.set(g.lib.music[0], own("m", f));
    const AlbumResult result = g.write();
    ASSERT_TRUE(result.gaps.empty());

    TAlbumPicRec pic;
    TAlbumMusicRec track;
    const QByteArray picIndex = ReadAll(g.made("pic")), musicIndex = ReadAll(g.made("music"));
    ASSERT_EQ(picIndex.size(), qsizetype(sizeof pic));
    ASSERT_EQ(musicIndex.size(), qsizetype(sizeof track));
    // The sizes were asserted equal above, so the raw index bytes can be laid over the record
    // structs and read through the fields' accessors.
    std::memcpy(static_cast<void*>(&pic), picIndex.constData(), sizeof pic);
    std::memcpy(static_cast<void*>(&track), musicIndex.constData(), sizeof track);
    const QJsonObject album = WebAlbumTexts(result.folder);
    const QJsonObject webPic = album["pictures"].toArray()[0].toObject();
    const QJsonObject webTrack = album["tracks"].toArray()[0].toObject();

    // For each table entry: a field stored in the album record must hold its own text there. A
    // field with a web key must appear under that key, and the listed fields must be exactly the
    // keyed ones, in table order, each with its placeholder converted from GBK.
    const auto check = [](const auto& fields, const char* prefix, const auto& record,
                          const QJsonObject& web, const QJsonArray& listed) {
        QJsonArray expectedList;
        for (size_t f = 0; f < fields.size(); ++f) {
            const auto& field = fields[f];
            const QByteArray text = QByteArray(prefix) + QByteArray::number(qulonglong(f));
            if (field.inAlbum) {
                EXPECT_EQ(field.inAlbum.get(record), text) << field.name();
            }
            if (!field.key)
                continue;
            // The texts are ASCII, so decoding them as Latin-1 is exact.
            EXPECT_EQ(web[QLatin1String(field.key)].toString(), QString::fromLatin1(text))
                << field.name();
            expectedList.append(QJsonObject{{"key", QLatin1String(field.key)},
                                            {"placeholder", FromGbk(field.field.placeholder())}});
        }
        EXPECT_EQ(listed, expectedList);
    };
    check(PictureFields(), "p", pic, webPic, album["fields"]["pictures"].toArray());
    check(MusicFields(), "m", track, webTrack, album["fields"]["tracks"].toArray());
}

TEST(AlbumWriter, MidiIsRenderedForTheWebPageBesideTheUntouchedOriginal) {
    Generation g;
    g.type = AlbumType::MusicCollection;
    g.lib.addSong({"a7.MID", "坏掉的"});
    // WAV bytes under a MIDI name give a file that cannot be rendered.
    WriteWav(g.lib.musicLib("a7.MID"), 100); // a damaged MIDI file
    // Ticks rows 3 (a3.mid) and 7 (the added a7.MID).
    g.ticked = {0, 0, 1, 0, 0, 0, 1};
    const AlbumResult result = g.write();

    // The MIDI originals are copied unchanged, beside any rendered audio.
    EXPECT_EQ(ReadAll(g.made("Data/m1.mid")), ReadAll(g.lib.musicLib("a3.mid")));
    EXPECT_EQ(ReadAll(g.made("Data/m2.MID")), ReadAll(g.lib.musicLib("a7.MID")));
    EXPECT_EQ(ReadAll(g.made("music")), WrittenMusicRecord(kSongs[2], "m1.mid") +
                                            WrittenMusicRecord({"a7.MID", "坏掉的"}, "m2.MID"));
    const QByteArray mp3 = ReadAll(g.made("Data/m1.mid.mp3"));
    // Checks only the MPEG frame sync at the start of the rendered file.
    EXPECT_TRUE(mp3.startsWith("\xFF\xFB")) << mp3.left(4).toHex().toStdString();
    EXPECT_FALSE(QFileInfo::exists(g.made("Data/m2.MID.mp3")));
    // Only the failed rendering is a gap; its original was still copied.
    ASSERT_EQ(result.gaps.size(), 1u);
    EXPECT_EQ(result.gaps[0].file, "Data/m2.MID.mp3");
    EXPECT_TRUE(result.gaps[0].reason.contains("m2.MID")) << result.gaps[0].reason.toStdString();

    const QJsonObject album = WebAlbumTexts(result.folder);
    const QJsonArray tracks = album["tracks"].toArray();
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].toObject()["file"].toString(), "m1.mid");
    EXPECT_EQ(tracks[0].toObject()["play"].toString(), "m1.mid.mp3");
    EXPECT_EQ(tracks[1].toObject()["file"].toString(), "m2.MID");
    // A track with no rendering has null "play", so the page cannot point at audio that does not
    // exist.
    EXPECT_TRUE(tracks[1].toObject()["play"].isNull());
    EXPECT_EQ(album["missing"].toArray(), QJsonArray{"Data/m2.MID.mp3"});
}

TEST(AlbumWriter, MusicCollectionAlbumHoldsPicturesTitlesAndMusic) {
    Generation g;
    g.type = AlbumType::MusicCollection;
    const AlbumResult result = g.write();
    EXPECT_EQ(FilesUnder(result.folder),
              WithWebAlbum(QStringList{"Data/m1.WAV", "Data/m2.MP3", "Data/p1.jpg", "Data/p2.jpg",
                                       "Data/p3.jpg", "See.exe", "music", "pic"},
                           AlbumType::MusicCollection));
    // Album picture 2 is still 1A2B03, copied whole; this album type has no thumbnails or
    // description files.
    EXPECT_EQ(ReadAll(g.made("Data/p2.jpg")), g.pic("p1A2B03.jpg"));
    EXPECT_EQ(ReadAll(g.made("pic")),
              LiteRecord("海边", 1) + LiteRecord("生日", 2) + LiteRecord("", 3));
    EXPECT_EQ(ReadAll(g.made("music")),
              WrittenMusicRecord(kSongs[1], "m1.WAV") + WrittenMusicRecord(kSongs[4], "m2.MP3"));
    // The music collection uses the other viewer file, "data2".
    EXPECT_EQ(ReadAll(g.made("See.exe")), ReadAll(g.lib.dir.file("data2")));
    EXPECT_TRUE(QFileInfo(g.made("See.exe")).isExecutable());
}

TEST(AlbumWriter, WithoutTickedMusicThereIsNoMusicIndex) {
    Generation g;
    // Six zeros clear every tick, and the "music" index is left out entirely.
    g.ticked.assign(6, 0);
    const AlbumResult result = g.write();
    EXPECT_EQ(FilesUnder(result.folder),
              WithWebAlbum(QStringList{"Data/p1.jpg", "Data/p2.jpg", "Data/p3.jpg", "Data/s1.jpg",
                                       "Data/s2.jpg", "Data/s3.jpg", "Data/w1", "Data/w3",
                                       "See.exe", "pic"},
                           AlbumType::Standard));
}

TEST(AlbumWriter, MusicFileNamesKeepTheirExtension) {
    struct Case {
        const char* library;
        const char* album;
    };
    // The extension after the last dot is kept in its own case, and surrounding blanks are
    // trimmed. An extension containing a slash is dropped, as in "x.a/b" giving "m7". A final dot
    // is kept, as in "x." and "x..", both giving "m7.".
    const Case cases[] = {
        {"x.MP3", "m7.MP3"},   {"x.mid", "m7.mid"},   {"noext", "m7"},
        {" y.wav ", "m7.wav"}, {"a.b.Mp3", "m7.Mp3"}, {"x.longextension", "m7.longextension"},
        {"x.", "m7."},         {"x.a/b", "m7"},       {"x..", "m7."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlbumMusicName(7, c.library), QByteArray(c.album)) << c.library;
}

TEST(AlbumWriter, FolderNameIsTheFirstFreeOne) {
    struct Case {
        const char* name;
        bool trailingSeparator;
        QStringList existing; // folders already in the output folder
        const char* expected;
    };
    // The first unused number is taken, so a gap at (1) is filled before (3) would be made.
    const Case cases[] = {
        {"empty folder", false, {}, "MyAlbum"},
        {"trailing separator", true, {}, "MyAlbum"},
        {"two taken", false, {"MyAlbum", "MyAlbum(1)"}, "MyAlbum(2)"},
        {"gap in the numbers", true, {"MyAlbum", "MyAlbum(2)"}, "MyAlbum(1)"},
    };
    for (const Case& c : cases) {
        Generation g;
        for (const QString& folder : c.existing)
            QDir(g.out.path()).mkdir(folder);
        // A trailing separator must not change the resulting folder path.
        const QString folder = g.out.path() + (c.trailingSeparator ? "/" : "");
        EXPECT_EQ(g.write(folder).folder, g.out.path() + '/' + c.expected) << c.name;
        // 13 files of the viewers', 6 of the page's and 2 web copies per picture.
        EXPECT_EQ(FilesUnder(g.out.path() + '/' + c.expected).size(), 13 + 6 + 2 * 3) << c.name;
    }
}

TEST(AlbumWriter, TwoGenerationsInARowWriteTwoAlbums) {
    Generation g;
    const AlbumResult first = g.write();
    // The second write finds MyAlbum taken and writes a separate, identical album.
    const AlbumResult second = g.write();
    EXPECT_EQ(first.folder, g.out.path() + "/MyAlbum");
    EXPECT_EQ(second.folder, g.out.path() + "/MyAlbum(1)");
    EXPECT_EQ(ReadAll(first.folder + "/pic"), ReadAll(second.folder + "/pic"));
    EXPECT_EQ(FilesUnder(first.folder), FilesUnder(second.folder));
}

TEST(AlbumWriter, FilesThatCannotBeCopiedAreGapsAndTheIndexIsWhole) {
    Generation g;
    // Each removal hits a different kind of copy: a picture, a thumbnail, a description, a song
    // and the viewer.
    QFile::remove(g.lib.picLib("p1A2B03.jpg"));
    QFile::remove(g.lib.picLib("s1A2B01.jpg"));
    QFile::remove(g.lib.picLib("w1A2B04"));
    QFile::remove(g.lib.musicLib("a5.MP3"));
    QFile::remove(g.lib.dir.file("data1"));
    const AlbumResult result = g.write();

    QStringList gaps;
    for (const AlbumGap& gap : result.gaps) {
        gaps << gap.file;
        EXPECT_FALSE(gap.reason.isEmpty()) << gap.file.toStdString();
    }
    // Gaps come in album order: pictures with their files, then music, then the viewer.
    EXPECT_EQ(gaps,
              (QStringList{"Data/s1.jpg", "Data/p2.jpg", "Data/w3", "Data/m2.MP3", "See.exe"}));
    // With the viewer missing, there is nothing to start afterwards.
    EXPECT_TRUE(result.viewer.isEmpty()) << "no viewer to start";
    // The reason names the missing source file in native separators.
    EXPECT_TRUE(
        result.gaps[0].reason.contains(QDir::toNativeSeparators(g.lib.picLib("s1A2B01.jpg"))))
        << result.gaps[0].reason.toStdString();
    // The index keeps every record even when the record's files are missing.
    EXPECT_EQ(ReadAll(g.made("pic")).size(), 3 * 90);
    // The second music record still names m2.MP3 although its file was never copied.
    EXPECT_EQ(ReadAll(g.made("music")).mid(103), WrittenMusicRecord(kSongs[4], "m2.MP3"));
    EXPECT_EQ(FilesUnder(result.folder),
              WithWebAlbum({"Data/m1.WAV", "Data/p1.jpg", "Data/p3.jpg", "Data/s2.jpg",
                            "Data/s3.jpg", "Data/w1", "music", "pic"},
                           AlbumType::Standard));
}

TEST(AlbumWriter, NamesFromTheCataloguesNeverLeaveTheirFolders) {
    AlbumLibrary lib;
    QTemporaryDir out;
    // Files an escaping name would reach: a copy of them in the album is the fault.
    WriteAll(lib.dir.file("secret.jpg"), "outside PicLib");
    WriteAll(lib.dir.file("ps.jpg"), "outside PicLib");
    WriteAll(lib.dir.file("tune.mp3"), "outside MusicLib");
    lib.addPic({"../../secret", "家庭", "越界"}, false);
    lib.addPic({"/etc/passwd", "家庭"}, false);
    lib.addPic({"..", "家庭"}, false);
    lib.addPic({"ok", "家庭", "好的"});
    lib.addSong({"../tune.mp3", "逃逸"}, false);
    lib.addSong({"a/../../x.wav", "斜杠"}, false);
    // Both escaping songs are ticked, so their names are actually tried.
    const std::vector<char> ticked{1, 1};
    const AlbumOrder order{lib.pictures, lib.music,           ticked,
                           Gbk("家庭"),  AlbumType::Standard, out.path()};
    const Library library = lib.library();
    const AlbumResult result = AlbumWriter(library, order).write();

    EXPECT_EQ(FilesUnder(out.path()),
              WithWebAlbum(QStringList{"MyAlbum/Data/p4.jpg", "MyAlbum/Data/s4.jpg",
                                       "MyAlbum/See.exe", "MyAlbum/music", "MyAlbum/pic"},
                           AlbumType::Standard, "MyAlbum/"));
    QStringList gaps;
    for (const AlbumGap& gap : result.gaps)
        gaps << gap.file;
    // Every escaping picture gives gaps for both its picture and thumbnail. The songs get album
    // names from their extensions and are reported as gaps.
    EXPECT_EQ(gaps, (QStringList{"Data/p1.jpg", "Data/s1.jpg", "Data/p2.jpg", "Data/s2.jpg",
                                 "Data/p3.jpg", "Data/s3.jpg", "Data/m1.mp3", "Data/m2.wav"}));
    // All four picture records are written, escaping ones included.
    EXPECT_EQ(ReadAll(out.path() + "/MyAlbum/pic").size(), 4 * 90);
    // 92 is the offset of the file name field in the first music record (see WrittenMusicRecord).
    EXPECT_EQ(ReadAll(out.path() + "/MyAlbum/music").mid(92, 11), Field("m1.mp3", 10));
}

TEST(AlbumWriter, FolderOrIndexThatCannotBeWrittenStopsWithTheError) {
    struct Target {
        QString folder; // the output folder
        QString named;  // the path the error must name
    };
    struct Case {
        const char* name;
        std::function<Target(Generation&)> prepare;
        // 4 + 6 + 2 is the progress after both catalogues have been walked and the first picture's
        // copies are done. A directory then takes the name "pic" before the index is written.
        int blockIndexAt = -1; // progress at which a folder takes the place of "pic"
    };
    const Case cases[] = {
        {"file named MyAlbum",
         [](Generation& g) {
             WriteAll(g.out.path() + "/MyAlbum", "a file");
             return Target{g.out.path(), g.out.path() + "/MyAlbum"};
         }},
        {"missing output folder",
         [](Generation& g) {
             return Target{g.out.path() + "/gone", g.out.path() + "/gone"};
         }},
        {"read-only output folder",
         [](Generation& g) {
             // Permission bits do not stop root; /sys refuses even root.
             if (geteuid() == 0)
                 return Target{"/sys", "/sys/MyAlbum"};
             QFile::setPermissions(g.out.path(), QFile::ReadOwner | QFile::ExeOwner);
             return Target{g.out.path(), g.out.path() + "/MyAlbum"};
         }},
        {"index file in the way",
         [](Generation& g) {
             return Target{g.out.path(), g.out.path() + "/MyAlbum/pic"};
         },
         4 + 6 + 2},
    };
    for (const Case& c : cases) {
        Generation g;
        const Target target = c.prepare(g);
        QString error;
        try {
            g.write(target.folder, [&](int p) {
                if (p == c.blockIndexAt)
                    QDir(g.out.path()).mkpath("MyAlbum/pic");
            });
            // Reached only if write() returned without throwing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AppError& e) {
            error = e.text();
        }
        // Restores write access so that the temporary folder can be removed.
        QFile::setPermissions(g.out.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The error must name the exact path that failed, in native separators.
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(target.named)))
            << c.name << ": " << error.toStdString();
    }
}

TEST(AlbumWriter, ProgressClimbsToTheMaximum) {
    Generation g;
    const Library library = g.lib.library();
    const AlbumOrder order{g.lib.pictures, g.lib.music, g.ticked, g.album, g.type, g.out.path()};
    const AlbumWriter writer(library, order);
    // Two steps per catalogue record, and one per picture of the album for its
    // web copies.
    EXPECT_EQ(writer.maximum(), 2 * 4 + 2 * 6 + 3);
    std::vector<int> seen;
    writer.write([&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    // Progress may repeat a value but never goes back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), writer.maximum());
    // Selection walks both catalogues, then each picture (its copies in Data
    // and in Web) and each music item moves on.
    for (const int step : {4 + 6 + 2, 4 + 6 + 2 * 3, 4 + 6 + 2 * 3 + 2})
        EXPECT_NE(std::find(seen.begin(), seen.end(), step), seen.end()) << step;
}

} // namespace
