/*
 * Exercises MusicEditorModel against a temporary library folder: each test writes a catalogue
 * through MusicLibraryDir, loads it, then drives edits, batch entry, re-ordering, restoring and
 * saving. Checks cover the shown cells, the working and loaded records, and the files left on
 * disk. Records hold GBK bytes, so the helpers turn them into QStrings and expectations can be
 * written as readable literals. Columns are found by their titles through FieldTitled, not by
 * index. The tests show a catalogue record is 113 bytes, so a shorter file holds no whole record.
 */
#include "common/editorfields.h"
#include "common/fulldisk.h"
#include "musiceditor/musiceditormodel.h"
#include "musiclibrary.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using Model = MusicEditorModel;

// Decodes a field's GBK bytes so a result compares directly with a string literal.
QString text(const QByteArray& gbk) {
    return FromGbk(gbk);
}

// Decodes each item in order, so pick lists compare with literals as ordered lists.
QStringList texts(const QList<QByteArray>& items) {
    QStringList out;
    for (const QByteArray& item : items)
        out << text(item);
    return out;
}

// The items' file names, row by row.
QStringList files(const Model& m) {
    QStringList out;
    for (int row = 0; row < m.count(); ++row)
        out << text(m.work(row).info.fileName.text());
    return out;
}

// Looks the column up by its title and reads that cell for every row, top to bottom.
QStringList cells(const Model& m, const char* field) {
    QStringList out;
    for (int row = 0; row < m.count(); ++row)
        out << text(m.cell(row, FieldTitled(m, field)));
    return out;
}

// Items give file name, title and singer; the singers repeat, so pick lists built from them hold
// fewer entries than rows.
const std::vector<TestMusic> kFive = {
    {"M1.wav", "一", "甲"}, {"M2.wav", "二", "乙"}, {"M3.wav", "三", "甲"},
    {"M4.wav", "四", "丙"}, {"M5.wav", "五", "乙"},
};

// The model is built from the folder path before the constructor body writes the catalogue; only
// load() reads it, so the write has to come first.
struct Editor {
    MusicLibraryDir lib;
    Model model{lib.library()};

    explicit Editor(const std::vector<TestMusic>& items = kFive) {
        lib.write(items);
        model.load();
    }
};

// The fields are trimmed, order numbers run 1..n, and each pick list is its built-in entries
// followed by new row values, deduplicated in first-seen order. Here 新类 and 民谣 are appended, while
// 戏剧 and 国外 are already built in.
TEST(MusicEditorLoad, TrimsTextsNumbersRowsAndBuildsPickLists) {
    MusicLibraryDir lib;
    lib.write({{" M1.wav", "  海风 ", " 王 ", "戏剧", " 民谣", "1988年", " 国外 "},
               {"M2.wav", "山", "李", "新类", "通俗"},
               {"M3.wav", "河", "王", "歌曲", "民谣"}});
    Model m(lib.library());
    std::vector<int> steps;
    m.load([&](int p) { steps.push_back(p); });
    ASSERT_EQ(m.count(), 3);
    EXPECT_EQ(steps.back(), 9);
    const TMusicInfoRec& r = m.work(0).info;
    EXPECT_EQ(text(r.mc.text()), "海风");
    EXPECT_EQ(text(r.yc.text()), "王");
    EXPECT_EQ(text(r.ly.text()), "国外");
    EXPECT_EQ(text(r.fileName.text()), "M1.wav");
    EXPECT_EQ(cells(m, "序号"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(cells(m, "待删"), QStringList({"", "", ""}));
    EXPECT_EQ(texts(m.choices(FieldTitled(m, "曲目演唱"))), QStringList({"王", "李"}));
    EXPECT_EQ(texts(m.choices(FieldTitled(m, "曲目类型"))),
              QStringList({"歌曲", "音乐", "戏剧", "新类"}));
    EXPECT_EQ(texts(m.choices(FieldTitled(m, "曲目风格"))),
              QStringList({"美声", "民族", "通俗", "交响乐", "轻音乐", "京剧", "民谣"}));
    EXPECT_EQ(texts(m.choices(FieldTitled(m, "来源地区"))),
              QStringList({"中国内地", "港澳台地区", "国外"}));
}

// A catalogue without one whole record opens an empty editor; its save asks
// about deleting everything and removes the catalogue.
TEST(MusicEditorLoad, CatalogueWithoutAWholeRecordOpensEmpty) {
    // A 0-byte and a 112-byte file are both one whole record short; restoring row 0, row -1 and
    // re-ordering must all be harmless on zero rows.
    for (int size : {0, 112}) {
        MusicLibraryDir lib;
        WriteAll(lib.dir.file("MusicInfo"), QByteArray(size, 'x'));
        Model m(lib.library());
        m.load();
        EXPECT_EQ(m.count(), 0);
        m.restore(0);
        m.restore(-1);
        m.reorder();
        EXPECT_EQ(m.saveQuestion(), "根据你的编辑，将删除系统音乐库中的全部曲目，确定吗？");
        // Deleting everything makes save return false and removes the catalogue file instead of
        // writing an empty one.
        EXPECT_FALSE(m.save());
        EXPECT_FALSE(QFile::exists(lib.dir.file("MusicInfo")));
    }
}

// A name of only spaces trims to nothing and shows the 未输入 placeholder; the singer is trimmed
// before it is stored.
TEST(MusicEditorEdit, TextsTakeThePlaceholderWhenEmptied) {
    Editor e;
    e.model.edit(0, FieldTitled(e.model, "曲目名称"), Gbk("  "));
    e.model.edit(1, FieldTitled(e.model, "曲目演唱"), Gbk(" 新歌手 "));
    e.model.edit(2, FieldTitled(e.model, "曲目年代"), Gbk("1999年"));
    EXPECT_EQ(text(e.model.cell(0, FieldTitled(e.model, "曲目名称"))), "未输入");
    EXPECT_EQ(text(e.model.work(1).info.yc.text()), "新歌手");
    EXPECT_EQ(text(e.model.cell(2, FieldTitled(e.model, "曲目年代"))), "1999年");
    // The loaded copy is what restoring brings back.
    EXPECT_EQ(text(e.model.loaded(0).info.mc.text()), "一");
}

// A value longer than its field is cut in the record and shown whole in the cell
// until the row is written again with a value that fits: one shortened in the
// form but still too long shows whole too.
TEST(MusicEditorBatch, LongValueIsCutInTheRecordOnly) {
    Editor e;
    e.model.setTicked(1, true);
    // In GBK each character here takes 2 bytes, so the field's 8 bytes keep the first 4
    // characters.
    const char* longType = "很长的类型名称"; // 14 bytes; the field takes 8
    e.model.batch(FieldTitled(e.model, "曲目类型"), Gbk(longType));
    EXPECT_EQ(text(e.model.cell(1, FieldTitled(e.model, "曲目类型"))), longType);
    EXPECT_EQ(e.model.work(1).info.fl.text(), Gbk(longType).left(8));
    // 12 bytes still exceeds 8, so the cell shows the value whole and the record keeps the first
    // cut. Only the fitting 歌曲 below replaces the uncut view.
    e.model.edit(1, FieldTitled(e.model, "曲目类型"), Gbk("很长的类型名"));
    EXPECT_EQ(text(e.model.cell(1, FieldTitled(e.model, "曲目类型"))), "很长的类型名");
    EXPECT_EQ(e.model.work(1).info.fl.text(), Gbk(longType).left(8));
    e.model.edit(1, FieldTitled(e.model, "曲目类型"), Gbk("歌曲"));
    EXPECT_EQ(text(e.model.cell(1, FieldTitled(e.model, "曲目类型"))), "歌曲");
    // After re-ordering, the uncut text is gone and the cell shows what the field holds: the first
    // 8 bytes.
    e.model.batch(FieldTitled(e.model, "曲目类型"), Gbk(longType));
    e.model.reorder();
    EXPECT_EQ(e.model.cell(1, FieldTitled(e.model, "曲目类型")), Gbk(longType).left(8));
}

// The uncut cells follow the rows however the session is reached: restoring,
// restoring all and re-ordering show the fields as they are again.
TEST(MusicEditorBatch, UncutCellsFollowTheRowsThroughTheSession) {
    // Works through the EditSession base interface to show the uncut cells are kept there. The
    // ASSERT inside the lambda only leaves the lambda.
    const char* longType = "很长的类型名称";
    Editor e;
    EditSession<TMusicEditRec>& session = e.model;
    const int type = FieldTitled(e.model, "曲目类型");
    auto batchIntoRow1 = [&] {
        session.setTicked(1, true);
        session.batch(type, Gbk(longType));
        ASSERT_EQ(text(session.cell(1, type)), longType);
    };
    batchIntoRow1();
    // Restoring brings back the loaded type, 歌曲, and clears the row's tick.
    session.restore(1);
    EXPECT_EQ(text(session.cell(1, type)), "歌曲");
    EXPECT_FALSE(session.ticked(1));
    batchIntoRow1();
    session.restoreAll();
    EXPECT_EQ(text(session.cell(1, type)), "歌曲");
    batchIntoRow1();
    session.reorder();
    EXPECT_EQ(session.cell(1, type), Gbk(longType).left(8));
}

TEST(MusicEditorReorder, StableByNumberWithTicksOnTheirRows) {
    // Numbers 3,1,2,1 on A,B,C,D sort stably to B(1), D(1), C(2), A(3), with B before D because
    // ties keep row order. The ticks stay on rows 0 and 1 and do not follow A and B.
    Editor e({{"A"}, {"B"}, {"C"}, {"D"}});
    int row = 0;
    for (const char* number : {"3", "1", "2", "1"})
        e.model.editOrderNumber(row++, number);
    e.model.setTicked(0, true);
    e.model.setTicked(1, true);
    std::vector<int> steps;
    e.model.reorder([&](int p) { steps.push_back(p); });
    EXPECT_EQ(files(e.model), QStringList({"B", "D", "C", "A"}));
    EXPECT_EQ(cells(e.model, "序号"), QStringList({"1", "1", "2", "3"}));
    EXPECT_TRUE(e.model.ticked(0) && e.model.ticked(1));
    EXPECT_FALSE(e.model.ticked(2) || e.model.ticked(3));
    EXPECT_EQ(steps.back(), 12);
    // The loaded copy moved with its items: restoring all gives every item its
    // load-time number, and a second re-order the load-time order.
    e.model.restoreAll();
    // The rows now hold B,D,C,A, whose load-time numbers are 2,4,3,1. Restoring all also clears
    // every tick, and sorting those numbers gives A,B,C,D back.
    EXPECT_EQ(cells(e.model, "序号"), QStringList({"2", "4", "3", "1"}));
    EXPECT_FALSE(e.model.ticked(0));
    e.model.reorder();
    EXPECT_EQ(files(e.model), QStringList({"A", "B", "C", "D"}));
}

TEST(MusicEditorRestore, CurrentItemGetsItsLoadedValuesAndLosesItsTick) {
    // Restoring row 2 resets its name, its number to the load-time 3, its mark and its tick; row
    // 3's tick is untouched.
    Editor e;
    e.model.edit(2, FieldTitled(e.model, "曲目名称"), Gbk("改名"));
    e.model.editOrderNumber(2, "99");
    e.model.setMark(2, true);
    e.model.setTicked(2, true);
    e.model.setTicked(3, true);
    e.model.restore(2);
    EXPECT_EQ(text(e.model.cell(2, FieldTitled(e.model, "曲目名称"))), "三");
    EXPECT_EQ(text(e.model.cell(2, FieldTitled(e.model, "序号"))), "3");
    EXPECT_EQ(text(e.model.cell(2, FieldTitled(e.model, "待删"))), "");
    EXPECT_FALSE(e.model.ticked(2));
    EXPECT_TRUE(e.model.ticked(3));
}

TEST(MusicEditorSave, SomeMarkedAsksRewritesInRowOrderAndRemovesTheirFiles) {
    // M2..M5 keep numbers 2..5 and M1 gets 9, so after re-ordering the rows are M2,M3,M4,M5,M1.
    // Marking rows 1 and 3 deletes M3 and M5 and leaves three 113-byte records in row order.
    Editor e;
    e.model.editOrderNumber(0, "9");
    e.model.reorder();        // M1 goes last
    e.model.setMark(1, true); // M3
    e.model.setMark(3, true); // M5
    EXPECT_EQ(e.model.saveQuestion(), "根据你的编辑，有2首曲目将从系统音乐库中删除，确定吗？");
    EXPECT_TRUE(e.model.save());
    QStringList kept;
    for (const TMusicInfoRec& r : e.lib.catalogue())
        kept << text(r.fileName.text());
    EXPECT_EQ(kept, QStringList({"M2.wav", "M4.wav", "M1.wav"}));
    for (const char* name : {"M1.wav", "M2.wav", "M4.wav"})
        EXPECT_TRUE(QFile::exists(e.lib.libFile(name))) << name;
    for (const char* name : {"M3.wav", "M5.wav"})
        EXPECT_FALSE(QFile::exists(e.lib.libFile(name))) << name;
    EXPECT_EQ(QFileInfo(e.lib.dir.file("MusicInfo")).size(), 3 * 113);
}

TEST(MusicEditorSave, AllMarkedRemovesCatalogueAndFiles) {
    Editor e;
    e.model.setAllMarked(true);
    EXPECT_EQ(e.model.saveQuestion(), "根据你的编辑，将删除系统音乐库中的全部曲目，确定吗？");
    EXPECT_FALSE(e.model.save());
    EXPECT_FALSE(QFile::exists(e.lib.dir.file("MusicInfo")));
    EXPECT_TRUE(QDir(e.lib.dir.file("MusicLib")).isEmpty());
}

TEST(MusicEditorSave, NoneMarkedAsksNothingAndWritesTrimmedRecords) {
    // The padded file name and fields are saved trimmed, e.g. " M1.wav " is written as "M1.wav".
    Editor e({{" M1.wav ", " 歌 ", "  唱 "}, {"M2.wav"}});
    EXPECT_TRUE(e.model.saveQuestion().isEmpty());
    EXPECT_TRUE(e.model.save());
    const std::vector<TMusicInfoRec> saved = e.lib.catalogue();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].mc.text(), Gbk("歌"));
    EXPECT_EQ(saved[0].yc.text(), Gbk("唱"));
    EXPECT_EQ(saved[0].fileName.text(), "M1.wav");
}

// A name read from the catalogue never takes a delete outside MusicLib, and a
// file that a kept record also names stays.
TEST(MusicEditorSave, RemovesOnlyPlainFilesNoKeptRecordNames) {
    // Row 0's name is not a plain file name, so musicPath throws and save deletes nothing for it.
    // shared.wav is marked in row 1 but still named by row 2, so it stays. Two records remain:
    // rows 2 and 3.
    MusicLibraryDir lib;
    lib.write({{"../outside.wav"}, {"shared.wav"}, {"shared.wav"}, {"own.wav"}});
    WriteAll(lib.dir.file("outside.wav"), "keep me");
    Model m(lib.library());
    m.load();
    m.setMark(0, true);
    m.setMark(1, true);
    EXPECT_THROW(m.musicPath(0), AppError);
    EXPECT_TRUE(m.save());
    EXPECT_TRUE(QFile::exists(lib.dir.file("outside.wav")));
    EXPECT_TRUE(QFile::exists(lib.libFile("shared.wav")));
    EXPECT_TRUE(QFile::exists(lib.libFile("own.wav")));
    EXPECT_EQ(lib.catalogue().size(), 2u);
}

// On a full disk the old catalogue stays whole and no library file is removed;
// the editor keeps its edits, and the same save succeeds once there is room.
TEST(MusicEditorSave, FullDiskKeepsCatalogueAndFiles) {
    // Forty items with a padded name make the catalogue to be copied onto the full disk;
    // write(items, false) creates no WAVs, and plain files are put in MusicLib here.
    std::vector<TestMusic> items;
    static const char* names[] = {
        "A.wav", "B.wav", "C.wav", "D.wav", "E.wav", "F.wav", "G.wav", "H.wav", "I.wav", "J.wav",
        "K.wav", "L.wav", "M.wav", "N.wav", "O.wav", "P.wav", "Q.wav", "R.wav", "S.wav", "T.wav",
        "U.wav", "V.wav", "W.wav", "X.wav", "Y.wav", "Z.wav", "a.wav", "b.wav", "c.wav", "d.wav",
        "e.wav", "f.wav", "g.wav", "h.wav", "i.wav", "j.wav", "k.wav", "l.wav", "m.wav", "n.wav"};
    for (const char* name : names)
        items.push_back({name, " 长一点的名称 "});
    MusicLibraryDir made;
    made.write(items, false);
    FullDisk disk;
    QDir().mkpath(disk.file("MusicLib"));
    WriteAll(disk.file("MusicInfo"), ReadAll(made.dir.file("MusicInfo")));
    for (const char* name : names)
        WriteAll(disk.file(QStringLiteral("MusicLib/") + name), "music");
    const QByteArray before = ReadAll(disk.file("MusicInfo"));

    Model m{Library(disk.path())};
    m.load();
    m.setMark(0, true);
    m.edit(1, FieldTitled(m, "曲目名称"), Gbk("新名"));
    // The save runs inside disk.run, which returns the error text the save reported.
    const QString error = disk.run({0, 0}, [&] { m.save(); });
    EXPECT_TRUE(error.contains(disk.reason())) << error.toStdString();
    EXPECT_TRUE(error.contains("音乐信息没有保存")) << error.toStdString();
    EXPECT_EQ(ReadAll(disk.file("MusicInfo")), before);
    EXPECT_TRUE(QFile::exists(disk.file("MusicLib/A.wav")));
    // The failed save left the mark on row 0 in place. Save does not reload the model, so it still
    // counts 40 rows while the library now reads 39.
    EXPECT_TRUE(m.work(0).sc);
    EXPECT_TRUE(m.save());
    EXPECT_FALSE(QFile::exists(disk.file("MusicLib/A.wav")));
    EXPECT_EQ(m.count(), 40);
    EXPECT_EQ(Library(disk.path()).music().count(), 39);
}

} // namespace
