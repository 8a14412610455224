#include "common/editorfields.h"
#include "common/fulldisk.h"
#include "common/jpegfixtures.h"
#include "piceditor/piceditormodel.h"
#include "piclibrary.h"
#include "store/records.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>

namespace {

using Model = PicEditorModel;
using Files = std::map<QString, QByteArray>;

// Every file under a folder with its bytes, by relative path.
Files Snapshot(const QString& root) {
    Files files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = ReadAll(path);
    }
    return files;
}

void CopyLibrary(const QString& from, const QString& to) {
    QDir().mkpath(to + QStringLiteral("PicLib"));
    for (const auto& [name, bytes] : Snapshot(from))
        WriteAll(to + name, bytes);
}

// A catalogue of 40 pictures (4840 bytes, more than a page), two of them with
// descriptions.
std::vector<TestPic> FortyPictures() {
    static std::vector<QByteArray> ids;
    ids.clear();
    for (int i = 0; i < 40; ++i)
        ids.push_back("F" + QByteArray::number(i));
    std::vector<TestPic> pics;
    for (const QByteArray& id : ids)
        pics.push_back({id.constData()});
    pics[0].description = "第一张的说明";
    pics[1].description = "第二张的说明";
    return pics;
}

// The editor's save on a full disk: nothing of the library changes, and the
// message says why. Once with no room at all (the first description fails) and
// once with room for the descriptions but not for the catalogue.
TEST(PicEditorSaveOnFullDisk, KeepsTheOldCatalogueAndDescriptions) {
    for (const FullDisk::Room room : {FullDisk::Room{0, 0}, FullDisk::Room{4096, 4096}}) {
        PicLibraryDir made;
        made.writeRecordsOnly(FortyPictures());
        FullDisk disk;
        CopyLibrary(made.dir.path(), disk.path());
        const Files before = Snapshot(disk.path());

        Model m{Library(disk.path())};
        m.load();
        m.edit(0, FieldTitled(m, "题目"), Gbk("新标题"));
        m.editDescription(1, Gbk("改过的说明"));
        m.setMark(5, true);
        const QString error = disk.run(room, [&] { m.save(); });
        EXPECT_TRUE(error.contains(disk.reason())) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Unknown error"))) << error.toStdString();
        EXPECT_EQ(Snapshot(disk.path()), before) << "room " << room.freeBytes;
    }
}

// Turned pictures on a full disk: the pictures, thumbnails and catalogue stay as
// they were, and no staged picture is left behind. Once with no room at all
// (the first turned picture fails) and once with room for some of the staged
// files but not for all of them.
TEST(PicEditorSaveOnFullDisk, KeepsTurnedPicturesAsTheyWere) {
    for (const FullDisk::Room room : {FullDisk::Room{0, 0}, FullDisk::Room{4096, 4096}}) {
        PicLibraryDir made;
        made.writeRecordsOnly(FortyPictures());
        WriteAll(made.stored("F0"), QuartersJpeg());
        WriteAll(made.stored("F1"), WithOrientation(QuartersJpeg(), 6));
        for (const char* id : {"F0", "F1"})
            WriteAll(made.thumbnail(id), QByteArray("thumbnail ") + id);
        FullDisk disk;
        CopyLibrary(made.dir.path(), disk.path());
        const Files before = Snapshot(disk.path());

        Model m{Library(disk.path())};
        m.load();
        m.turn(0, true);
        m.turn(1, true);
        m.edit(2, FieldTitled(m, "题目"), Gbk("新标题"));
        const QString error = disk.run(room, [&] { m.save(); });
        EXPECT_TRUE(error.contains(disk.reason())) << error.toStdString();
        EXPECT_EQ(Snapshot(disk.path()), before) << "room " << room.freeBytes;
    }
}

// Two records can name one file: the same id twice, or ids that differ only in
// a byte that GBK cannot decode. Dropping one never takes the files of the one
// kept.
TEST(PicEditorSave, NeverDeletesAFileAKeptRecordNames) {
    PicLibraryDir lib;
    lib.write({{"AB", "家", "一", "风景", "北京", "2004年01月01日", "说明"}, {"CD"}});
    std::vector<TPicInfoRec> records = lib.library().pictures().readAll();
    TPicInfoRec sameId = records[0];
    sameId.hasSm = 1;
    TPicInfoRec twin = records[1];
    twin.fileId.set(QByteArray("CD\x81", 3));
    records.push_back(sameId);
    records.push_back(twin);
    lib.library().pictures().rewrite(records);

    Model m(lib.library());
    m.load();
    ASSERT_EQ(m.count(), 4);
    m.setMark(2, true); // the second AB
    m.setMark(3, true); // CD's twin
    EXPECT_TRUE(m.save());
    EXPECT_EQ(lib.catalogue().size(), 2u);
    EXPECT_TRUE(lib.hasFiles("AB"));
    EXPECT_EQ(ReadAll(lib.description("AB")), Gbk("说明"));
    EXPECT_TRUE(lib.hasFiles("CD"));
}

} // namespace
