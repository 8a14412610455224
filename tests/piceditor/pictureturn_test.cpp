#include "common/editorfields.h"
#include "common/jpegfixtures.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "piceditor/piceditormodel.h"
#include "piclibrary.h"
#include "store/error.h"
#include "store/filedigest.h"
#include "store/picdigests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using Model = PicEditorModel;

const std::vector<TestPic> kThree = {
    {"T0", "家", "一", "风景", "北京", "2004年01月01日", "说明"},
    {"T1", "家", "二"},
    {"T2", "游", "三"},
};

// The picture as the library's viewers show it: turned by its mark.
QString ShownQuarters(const QString& path) {
    const QByteArray bytes = ReadAll(path);
    return Quarters(Upright(DecodeJpeg(bytes, path), JpegReader(bytes, path).orientation()));
}

// The thumbnail's picture, without the black beside or above it.
QString ThumbnailQuarters(const QString& path, QSize shown) {
    const ThumbnailPlace place = PlaceThumbnail(shown.width(), shown.height());
    return Quarters(
        DecodeJpeg(ReadAll(path), path).copy(place.x, place.y, place.width, place.height));
}

struct TurnLibrary : PicLibraryDir {
    // T0 is a phone photo that lies on its side, to be shown turned a quarter
    // clockwise (mark 6); T1 a scan without a mark. Both of four colours.
    TurnLibrary() {
        write(kThree);
        WriteBytes(stored("T0"), WithExif(QuartersJpeg(96, 64), 6, "2019:05:01 09:30:00"));
        WriteBytes(stored("T1"), QuartersJpeg(96, 64));
    }
};

// The turns are the editor's work until the save: then the stored picture
// shows as the user saw it, keeps its Exif block with mark 1, and its
// thumbnail is made again; after the reload nothing is left to turn.
TEST(PictureTurn, SaveWritesWhatTheUserSaw) {
    TurnLibrary lib;
    EXPECT_EQ(ShownQuarters(lib.stored("T0")), "BRYG");
    Model m(lib.library());
    m.load();
    m.turn(0, false); // the phone photo, upright again
    m.turn(1, true);
    m.turn(1, true); // the scan, upside down
    m.edit(2, FieldTitled(m, "题目"), Gbk("改"));
    EXPECT_EQ(m.turned(0), 3);
    EXPECT_EQ(m.turned(1), 2);
    EXPECT_TRUE(m.modified());
    const QByteArray photo = ReadAll(lib.stored("T0")), scan = ReadAll(lib.stored("T1"));
    const QByteArray t2 = ReadAll(lib.stored("T2"));
    const QByteArray t2Thumbnail = ReadAll(lib.thumbnail("T2"));
    EXPECT_TRUE(m.save());

    EXPECT_EQ(ShownQuarters(lib.stored("T0")), "RGBY");
    EXPECT_EQ(ShownQuarters(lib.stored("T1")), "YBGR");
    const QByteArray t0 = ReadAll(lib.stored("T0"));
    const JpegReader reader(t0, QStringLiteral("T0"));
    EXPECT_EQ(reader.orientation(), 1);
    EXPECT_EQ(reader.takenDate(), QStringLiteral("2019年05月01日"));
    // The photo needed no block moved: only its mark changed.
    EXPECT_EQ(t0.size(), photo.size());
    EXPECT_EQ(DecodeJpeg(t0, {}), DecodeJpeg(photo, {}));
    EXPECT_EQ(ThumbnailQuarters(lib.thumbnail("T0"), {96, 64}), "RGBY");
    EXPECT_EQ(ThumbnailQuarters(lib.thumbnail("T1"), {96, 64}), "YBGR");
    EXPECT_EQ(ReadAll(lib.stored("T2")), t2);
    EXPECT_EQ(ReadAll(lib.thumbnail("T2")), t2Thumbnail);
    EXPECT_EQ(lib.catalogue()[2].second, "改");
    EXPECT_TRUE(QDir(lib.dir.file("PicLib")).entryList({"*.part"}, QDir::Files).isEmpty());
    // The import still finds the files the turned pictures were made from.
    const Library library = lib.library();
    LibraryDigests digests(library);
    EXPECT_EQ(digests.staleCount(), 1); // T2, never digested
    digests.refresh();
    for (const auto& [id, file] : {std::pair{"T0", photo}, std::pair{"T1", scan}}) {
        const TPicInfoRec* found = digests.find(DigestBytes(file));
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->fileId.text(), id);
    }

    m.load();
    EXPECT_EQ(m.turned(0), 0);
    EXPECT_FALSE(m.modified());
}

// A turn undone, by turning on round, by restoring the picture or by restoring
// them all, is no change: leaving asks nothing and a save leaves the picture.
TEST(PictureTurn, UndoneTurnsChangeNothing) {
    TurnLibrary lib;
    const QByteArray t0 = ReadAll(lib.stored("T0")), t1 = ReadAll(lib.stored("T1"));
    const QByteArray thumbnail = ReadAll(lib.thumbnail("T1"));
    Model m(lib.library());
    m.load();
    for (int turn = 0; turn < 4; ++turn)
        m.turn(0, true);
    m.turn(1, false);
    m.turn(1, true);
    EXPECT_FALSE(m.modified());
    m.turn(0, true);
    m.restore(0);
    EXPECT_EQ(m.turned(0), 0);
    EXPECT_FALSE(m.modified());
    m.turn(0, false);
    m.turn(1, false);
    m.restoreAll();
    EXPECT_FALSE(m.modified());

    m.edit(2, FieldTitled(m, "题目"), Gbk("改"));
    EXPECT_TRUE(m.save());
    EXPECT_EQ(ReadAll(lib.stored("T0")), t0);
    EXPECT_EQ(ReadAll(lib.stored("T1")), t1);
    EXPECT_EQ(ReadAll(lib.thumbnail("T1")), thumbnail);
}

// A turned picture that cannot be read stops the save before anything is
// written, the edits kept for another try; one marked for deletion is deleted
// unread.
TEST(PictureTurn, UnreadablePictureStopsTheSaveUnlessItGoes) {
    TurnLibrary lib;
    WriteBytes(lib.stored("T2"), "no picture");
    const QByteArray catalogue = ReadAll(lib.dir.file("PicInfo"));
    const QByteArray t0 = ReadAll(lib.stored("T0"));
    Model m(lib.library());
    m.load();
    m.turn(0, true);
    m.turn(2, true);
    m.edit(1, FieldTitled(m, "题目"), Gbk("改"));
    try {
        m.save();
        FAIL() << "the save should fail";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("可以再次保存"))) << e.text().toStdString();
    }
    EXPECT_EQ(ReadAll(lib.dir.file("PicInfo")), catalogue);
    EXPECT_EQ(ReadAll(lib.stored("T0")), t0);
    EXPECT_TRUE(QDir(lib.dir.file("PicLib")).entryList({"*.part"}, QDir::Files).isEmpty());
    EXPECT_EQ(m.turned(2), 1);

    m.setMark(2, true);
    EXPECT_TRUE(m.save());
    EXPECT_FALSE(QFile::exists(lib.stored("T2")));
    EXPECT_EQ(ShownQuarters(lib.stored("T0")), "YBGR");
}

} // namespace
