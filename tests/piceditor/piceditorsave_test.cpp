/*
 * Checks that PicEditorModel::save turns marks and edits into changes on disk in a temporary
 * picture library. Marked pictures lose their stored, thumbnail and description files, and the
 * rest are written to the PicInfo catalogue in list order. Each test writes a library with
 * PicLibraryDir, loads a model over it, edits it, saves, and then compares the catalogue, the
 * records and the files. The failure tests put a folder where the save must write, so the save
 * throws AppError, and they check that every catalogued picture keeps its files and that the model
 * keeps its work.
 */
#include "common/editorfields.h"
#include "piceditor/piceditormodel.h"
#include "piclibrary.h"
#include "store/error.h"
#include "store/records.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using Model = PicEditorModel;
using Catalogue = std::vector<std::pair<QString, QString>>;

// All four pictures share one date, and A1 alone is written without a description text.
const std::vector<TestPic> kFour = {
    {"A0", "家", "一", "风景", "北京", "2004年01月01日", "说明零"},
    {"A1", "家", "二", "风景", "北京", "2004年01月01日"},
    {"A2", "游", "三", "人物", "上海", "2004年01月01日", "说明二"},
    {"A3", "游", "四", "人物", "上海", "2004年01月01日", "说明三"},
};

TEST(PicEditorSave, SomeMarkedDeletesTheirFilesAndWritesTheRest) {
    PicLibraryDir lib;
    lib.write(kFour);
    Model m(lib.library());
    m.load();
    m.setMark(0, true); // had a description
    m.setMark(1, true);
    m.editDescription(1, Gbk("只在这次写的说明"));
    m.editDescription(2, "");                  // kept, description emptied
    m.editDescription(3, Gbk("新的\r\n说明")); // kept, description changed
    m.edit(3, FieldTitled(m, "题目"), Gbk("第四"));
    // Four pictures less the two marked leaves 2.
    EXPECT_EQ(m.remainingCount(), 2);
    EXPECT_EQ(m.saveQuestion(),
              "根据你的编辑标记，有2张图片将从系统图片库中删除并不能恢复，确定吗？");
    std::vector<int> steps;
    EXPECT_TRUE(m.save([&](int p) { steps.push_back(p); }));
    // The gauge counts list positions: only A3 (position 4) writes a description.
    EXPECT_EQ(steps, (std::vector<int>{4, 4}));

    // The kept pictures stay in list order, and A3 carries its edited title.
    EXPECT_EQ(lib.catalogue(), (Catalogue{{"A2", "三"}, {"A3", "第四"}}));
    for (const char* id : {"A0", "A1"}) {
        EXPECT_FALSE(QFile::exists(lib.stored(id))) << id;
        EXPECT_FALSE(QFile::exists(lib.thumbnail(id))) << id;
        EXPECT_FALSE(QFile::exists(lib.description(id))) << id;
    }
    EXPECT_TRUE(lib.hasFiles("A2") && lib.hasFiles("A3"));
    // Emptying A2's description removes its file rather than leaving an empty one.
    EXPECT_FALSE(QFile::exists(lib.description("A2")));
    EXPECT_EQ(ReadAll(lib.description("A3")), Gbk("新的\r\n说明"));
    const std::vector<TPicInfoRec> recs = lib.library().pictures().readAll();
    // Record 0 is A2, whose description was emptied, so hasSm is 0; record 1 is A3, which still
    // has one.
    EXPECT_EQ(recs[0].hasSm, 0);
    EXPECT_EQ(recs[1].hasSm, 1);

    // After a reload the order numbers run from 1 in list order, so the second row gets 2.
    m.load();
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.work(1).xh, 2);
}

TEST(PicEditorSave, NoneMarkedRewritesInListOrderWithTrimmedTexts) {
    PicLibraryDir lib;
    // A0's album and title carry spaces on both sides; A1 has an empty category and place and an
    // all-zero date.
    lib.write({{"A0", " 家 ", " 一 "}, {"A1", "b", "二", "", "", "0000年00月00日", "说明"}});
    Model m(lib.library());
    m.load();
    m.reorder(); // album "b" is shorter than "家"
    EXPECT_EQ(m.saveQuestion(),
              "你编辑修改的图片信息及重新排列的顺序保存后，原信息将不能恢复了。确定吗？");
    const QByteArray description = ReadAll(lib.description("A1"));
    EXPECT_TRUE(m.save());
    EXPECT_EQ(lib.catalogue(), (Catalogue{{"A1", "二"}, {"A0", "一"}}));
    // After the reorder A1 is record 0, so record 1 is A0, whose album is stored trimmed.
    const TPicInfoRec first = lib.library().pictures().readAll()[1];
    EXPECT_EQ(first.mc.text(), Gbk("家"));
    // Text bytes after the text are zero.
    EXPECT_EQ(QByteArray(first.tm.bytes + first.tm.length, 20 - first.tm.length),
              QByteArray(20 - first.tm.length, '\0'));
    // A description that was never edited is written back byte for byte.
    EXPECT_EQ(ReadAll(lib.description("A1")), description);
    EXPECT_TRUE(lib.hasFiles("A0") && lib.hasFiles("A1"));
}

TEST(PicEditorSave, AllMarkedRemovesCatalogueAndEveryFile) {
    PicLibraryDir lib;
    lib.write(kFour);
    Model m(lib.library());
    m.load();
    m.setAllMarked(true);
    EXPECT_EQ(m.saveQuestion(),
              "根据你的编辑标记，即将删除系统图片库中的全部图片并不能恢复，确定吗？");
    // A save that deletes every picture returns false; the catalogue goes, but the PicLib folder
    // stays, emptied.
    EXPECT_FALSE(m.save());
    EXPECT_FALSE(QFile::exists(lib.dir.file("PicInfo")));
    EXPECT_TRUE(QDir(lib.dir.file("PicLib")).isEmpty());
    EXPECT_TRUE(QDir(lib.dir.file("PicLib")).exists());
}

// A stored picture copied from a read-only file is deleted all the same.
TEST(PicEditorSave, ReadOnlyStoredPictureIsDeleted) {
    PicLibraryDir lib;
    lib.write(kFour);
    // Only read permission is left on A1's stored picture before it is marked.
    QFile::setPermissions(lib.stored("A1"), QFile::ReadOwner | QFile::ReadUser);
    Model m(lib.library());
    m.load();
    m.setMark(1, true);
    m.save();
    EXPECT_FALSE(QFile::exists(lib.stored("A1")));
}

// A save that fails part way must leave every catalogued picture with its files,
// keep the editor's state, and a second save must then complete.
TEST(PicEditorSave, FailedSaveDeletesNothingAndCanBeRepeated) {
    PicLibraryDir lib;
    lib.write(kFour);
    Model m(lib.library());
    m.load();
    m.setMark(0, true);
    m.editDescription(1, Gbk("第一次说明"));
    m.edit(2, FieldTitled(m, "题目"), Gbk("改名"));
    // The description of A1 cannot be written: a folder holds its place.
    ASSERT_TRUE(QDir().mkpath(lib.description("A1")));
    // This is kept to show that the failed save leaves the catalogue bytes unchanged.
    const QByteArray catalogueBefore = ReadAll(lib.dir.file("PicInfo"));

    try {
        m.save();
        FAIL() << "the save should fail";
    } catch (const AppError& e) {
        // The error tells the user that a second save is possible.
        EXPECT_TRUE(e.text().contains(QStringLiteral("可以再次保存"))) << e.text().toStdString();
    }
    EXPECT_EQ(ReadAll(lib.dir.file("PicInfo")), catalogueBefore);
    for (const TPicInfoRec& r : lib.library().pictures().readAll()) {
        const QByteArray id = r.fileId.text();
        EXPECT_TRUE(lib.hasFiles(id.constData())) << id.constData();
        if (r.hasSm) {
            EXPECT_TRUE(QFile::exists(lib.description(id.constData()))) << id.constData();
        }
    }
    // The mark on row 0, the edited title and the count of remaining pictures all survive the
    // failure.
    EXPECT_EQ(m.work(0).sc, 1);
    EXPECT_EQ(FromGbk(m.work(2).info.tm.text()), "改名");
    EXPECT_EQ(m.remainingCount(), 3);

    // With the folder gone, the same model's second save writes everything it holds, the first
    // description included.
    ASSERT_TRUE(QDir(lib.description("A1")).removeRecursively());
    EXPECT_TRUE(m.save());
    EXPECT_EQ(lib.catalogue(), (Catalogue{{"A1", "二"}, {"A2", "改名"}, {"A3", "四"}}));
    EXPECT_FALSE(QFile::exists(lib.stored("A0")));
    EXPECT_FALSE(QFile::exists(lib.description("A0")));
    EXPECT_EQ(ReadAll(lib.description("A1")), Gbk("第一次说明"));
}

// When PicInfo itself cannot be replaced, the marked pictures keep their files.
TEST(PicEditorSave, CatalogueWriteFailureKeepsMarkedFiles) {
    PicLibraryDir lib;
    lib.write(kFour);
    Model m(lib.library());
    m.load();
    m.setMark(2, true);
    m.editDescription(3, "");
    // PicInfo replaced by a folder: the rename over it fails.
    QFile::remove(lib.dir.file("PicInfo"));
    // A non-empty folder now holds the catalogue's name.
    ASSERT_TRUE(QDir().mkpath(lib.dir.file("PicInfo/x")));
    EXPECT_THROW(m.save(), AppError);
    // A2 was marked but keeps its files, and A3's description, which was emptied, is not removed
    // either.
    EXPECT_TRUE(lib.hasFiles("A2"));
    EXPECT_TRUE(QFile::exists(lib.description("A2")));
    EXPECT_TRUE(QFile::exists(lib.description("A3")));
}

} // namespace
