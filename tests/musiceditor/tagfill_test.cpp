/*
 * Checks that fillFromTags copies name, singer, year and style from audio tags into the
 * placeholder fields of ticked rows. It leaves each row's loaded copy as it was, and it reports
 * the rows it could not fill, grouped by cause. TagLibrary builds eleven rows, each backed by a
 * different kind of file, and ticks every row but row 8. The first two tests fill, restore and
 * save, and compare each row's four fields with kFilled. The last two tests pin StyleOfGenre,
 * YearTextOf and TagFillMessage on their own.
 */
#include "common/audiofixtures.h"
#include "common/editorfields.h"
#include "musiceditor/musiceditormodel.h"
#include "musiceditor/tagfill.h"
#include "musiclibrary.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using Model = MusicEditorModel;

// Record fields hold GBK bytes, so comparisons run on decoded text and expectations can be written
// as plain literals.
QString text(const QByteArray& gbk) {
    return FromGbk(gbk);
}

// name, singer, year, style of a record
QStringList fields(const TMusicInfoRec& r) {
    return {text(r.mc.text()), text(r.yc.text()), text(r.sj.text()), text(r.fg.text())};
}

// Reduces report items to their row numbers so a whole list can be compared at once.
QList<int> rows(const QList<TagFillReport::Item>& items) {
    QList<int> out;
    for (const TagFillReport::Item& item : items)
        out << item.row;
    return out;
}

// The fill overwrites only fields that still hold these placeholders; row 1 shows that entered
// text stays.
const char* kNone = "未输入";
const char* kNoYear = "0000年";

TestMusic Blank(const char* file) {
    return {file, kNone, kNone, "歌曲", kNone, kNoYear};
}

// 31 GBK bytes: one letter plus fifteen two-byte characters, more than the name field keeps.
const QString kLongTitle = QString::fromUtf8("A一二三四五六七八九十一二三四五"); // 31 bytes
// Eleven two-byte characters, 22 bytes; the singer field ends with ten of them.
const QString kLongSinger = QString::fromUtf8("甲乙丙丁戊己庚辛壬癸子");         // 22 bytes

// One library with a file of every kind, and the fields each row ends with
// when every row but one is ticked.
struct TagLibrary {
    MusicLibraryDir lib;
    Model model{lib.library()};
    // Each row's four fields straight after load, the baseline for loaded copies and for restore.
    QList<QStringList> before;

    TagLibrary() {
        // Row i of the model is entry i here, and kFilled is indexed the same way; row 9's
        // "../J.mp3" is no plain file name.
        lib.write({
            Blank("A.mp3"),
            {"B.mp3", "已有名", kNone, "歌曲", "民族", "1990年"},
            Blank("C.mid"),
            Blank("D.wav"),
            {"E.mp3", "夜来香", kNone, "歌曲", kNone, kNoYear},
            Blank("F.mp3"),
            Blank("G.mp3"),
            Blank("H.mp3"),
            Blank("I.mp3"),
            Blank("../J.mp3"),
            Blank("K.mid"),
        });
        // Row 0 has a UTF-16 ID3v2.3 tag whose genre "(13)" is the numbered ID3v1 genre that maps
        // to 通俗.
        WriteMp3(lib.libFile("A.mp3"), 20,
                 Id3v2Tag(3, {Utf16Frame("TIT2", QString::fromUtf8("月亮代表我的心")),
                              Utf16Frame("TPE1", QString::fromUtf8("邓丽君")),
                              Utf16Frame("TYER", "1977"), Utf16Frame("TCON", "(13)")}),
                 {});
        // Row 1 already has a name, a style and a year, so only its singer comes from this ID3v1
        // tag.
        WriteMp3(lib.libFile("B.mp3"), 20, {}, Id3v1Tag(Gbk("茉莉花"), Gbk("宋祖英"), "1999", 103));
        // Row 2 gets only a name, taken from the MIDI track name.
        WriteMidi(lib.libFile("C.mid"), 100, Gbk("春江花月夜"));
        // A sequencer's name for any track is no tag.
        WriteMidi(lib.libFile("K.mid"), 100, "Track 1");
        // Row 4's file is gone, so it is reported missing and keeps the name it already had.
        QFile::remove(lib.libFile("E.mp3"));
        // Row 5 holds bytes no reader accepts, so it is reported as damaged.
        WriteAll(lib.libFile("F.mp3"), QByteArray("not music\n").repeated(90));
        // Row 6: the emoji and the Korean text cannot be held in GBK and are dropped, so the row
        // is reported as lossy; "Rock" names no style.
        WriteMp3(lib.libFile("G.mp3"), 20,
                 Id3v2Tag(4, {Utf8Frame("TIT2", QString::fromUtf8("春天😀来了")),
                              Utf8Frame("TPE1", QString::fromUtf8("한국 歌手")),
                              Utf8Frame("TCON", "Rock")}),
                 {});
        // Row 7 has texts longer than their fields, and a year below 1000 that YearTextOf turns
        // into no text.
        WriteMp3(lib.libFile("H.mp3"), 20,
                 Id3v2Tag(3, {Utf16Frame("TIT2", kLongTitle), Utf16Frame("TPE1", kLongSinger),
                              Utf16Frame("TYER", "0099")}),
                 {});
        // Row 8 is a byte copy of A.mp3 but stays unticked, so the tick alone decides whether a
        // row is filled.
        WriteAll(lib.libFile("I.mp3"), ReadAll(lib.libFile("A.mp3")));
        // The snapshot must be taken after load and before any tick or fill.
        model.load();
        for (int row = 0; row < model.count(); ++row)
            before << fields(model.work(row).info);
        model.setAllTicked(true);
        model.setTicked(8, false);
    }
};

const QList<QStringList> kFilled = {
    {"月亮代表我的心", "邓丽君", "1977年", "通俗"},
    {"已有名", "宋祖英", "1990年", "民族"}, // what was entered stays
    {"春江花月夜", kNone, kNoYear, kNone},
    {kNone, kNone, kNoYear, kNone},    // no tags
    {"夜来香", kNone, kNoYear, kNone}, // missing
    {kNone, kNone, kNoYear, kNone},    // damaged
    {"春天来了", "歌手", kNoYear, kNone},
    {"A一二三四五六七八九十一二三四", "甲乙丙丁戊己庚辛壬癸", kNoYear, kNone},
    {kNone, kNone, kNoYear, kNone}, // not ticked
    {kNone, kNone, kNoYear, kNone}, // no plain file name
    {kNone, kNone, kNoYear, kNone}, // a generic MIDI track name
};

TEST(MusicEditorTagFill, FillsPlaceholdersOfTickedRowsAndReportsTheRest) {
    TagLibrary t;
    std::vector<int> steps;
    // The progress callback collects every step; the last step equals the ticked count.
    const TagFillReport report = t.model.fillFromTags([&](int p) { steps.push_back(p); });
    for (int row = 0; row < t.model.count(); ++row) {
        EXPECT_EQ(fields(t.model.work(row).info), kFilled[row]) << row;
        // The fill changes only working copies; loaded copies stay as read.
        EXPECT_EQ(fields(t.model.loaded(row).info), t.before[row]) << row;
    }
    EXPECT_EQ(text(t.model.cell(0, FieldTitled(t.model, "曲目名称"))), "月亮代表我的心");
    EXPECT_EQ(text(t.model.cell(0, FieldTitled(t.model, "曲目风格"))), "通俗");
    // The cut keeps whole characters within the field's bytes.
    EXPECT_EQ(t.model.work(7).info.mc.text().size(), 29);
    EXPECT_EQ(t.model.work(7).info.yc.text().size(), 20);

    // Eleven rows, less the unticked row 8.
    EXPECT_EQ(report.ticked, 10);
    // Rows 0, 1, 2, 6 and 7 change.
    EXPECT_EQ(report.changedRows, 5);
    // Row 9's name that is no plain file name is counted with row 4's missing file.
    EXPECT_EQ(rows(report.missing), QList<int>({4, 9}));
    EXPECT_EQ(rows(report.damaged), QList<int>({5}));
    // D.wav has no tag, and K.mid has only a generic track name.
    EXPECT_EQ(rows(report.untagged), QList<int>({3, 10}));
    EXPECT_EQ(rows(report.lossy), QList<int>({6}));
    EXPECT_EQ(steps.back(), 10);
    // Rows go by their place and name as they show, never by their library file;
    // an unnamed row by its place alone.
    const QString message = TagFillMessage(report);
    // Places are 1-based, and a name is added in parentheses only when it is not a placeholder:
    // row 4 shows as 第5首(夜来香), row 9 as 第10首.
    for (const char* line :
         {"已从标签填入5首曲目的信息。", "找不到音乐文件：第5首(夜来香)、第10首\n",
          "音乐文件已损坏或无法读取：第6首\n", "音乐文件中没有标签：第4首、第11首\n",
          "无法保存的字符，已略去这些字符：第7首(春天来了)"})
        EXPECT_TRUE(message.contains(QString::fromUtf8(line))) << message.toStdString();
    for (const char* file : {".mp3", ".wav", ".mid"})
        EXPECT_FALSE(message.contains(file)) << message.toStdString();

    // A second fill finds nothing left to fill.
    t.model.setAllTicked(false);
    t.model.setTicked(0, true);
    const TagFillReport again = t.model.fillFromTags();
    EXPECT_EQ(again.changedRows, 0);
    EXPECT_EQ(fields(t.model.work(0).info), kFilled[0]);
    // A message still comes when ticked rows change nothing; it is empty only when every ticked
    // row changed.
    EXPECT_FALSE(TagFillMessage(again).isEmpty());
}

TEST(MusicEditorTagFill, RestoreUndoesAndSaveWritesTheFill) {
    TagLibrary t;
    t.model.fillFromTags();
    // Restore returns one row to its loaded copy, while the other rows keep the fill.
    t.model.restore(0);
    EXPECT_EQ(fields(t.model.work(0).info), t.before[0]);
    EXPECT_EQ(text(t.model.cell(0, FieldTitled(t.model, "曲目名称"))), kNone);
    EXPECT_EQ(fields(t.model.work(2).info), kFilled[2]);
    t.model.restoreAll();
    for (int row = 0; row < t.model.count(); ++row)
        EXPECT_EQ(fields(t.model.work(row).info), t.before[row]) << row;

    // Row 8 is ticked this time, so all eleven rows are filled before the save.
    t.model.setAllTicked(true);
    t.model.fillFromTags();
    ASSERT_TRUE(t.model.save());
    const std::vector<TMusicInfoRec> saved = t.lib.catalogue();
    ASSERT_EQ(saved.size(), 11u);
    EXPECT_EQ(fields(saved[0]), kFilled[0]);
    EXPECT_EQ(fields(saved[6]), kFilled[6]);
    // Once ticked, the row that was left out is filled like its twin.
    EXPECT_EQ(fields(saved[8]), kFilled[0]);
    // The cut name reaches the catalogue byte for byte.
    EXPECT_EQ(saved[7].mc.text(), ToGbk(QString::fromUtf8("A一二三四五六七八九十一二三四")));
}

TEST(MusicEditorTagFill, StyleOnlyForAGenreThatNamesOnePlainly) {
    struct Case {
        const char* genre;
        const char* style;
    };
    const Case cases[] = {
        {"Pop", "通俗"},
        {" pop ", "通俗"},
        {"流行", "通俗"},
        {"Opera", "美声"},
        {"National Folk", "民族"},
        {"Symphony", "交响乐"},
        {"Easy Listening", "轻音乐"},
        {"京剧", "京剧"},
        {"Rock", ""},
        {"Classical", ""},
        {"Folk", ""},
        {"Pop-Folk", ""},
        {"", ""},
    };
    // Matching ignores blanks around the genre and letter case; a genre that names several styles,
    // or none, gives no style.
    for (const Case& c : cases)
        EXPECT_EQ(text(StyleOfGenre(QString::fromUtf8(c.genre))), QString::fromUtf8(c.style))
            << c.genre;
    // Only years from 1000 to 9999 get the 年 suffix; every other year gives empty text.
    for (const auto& [year, shown] : std::vector<std::pair<int, const char*>>{
             {1977, "1977年"}, {9999, "9999年"}, {1000, "1000年"}, {999, ""}, {0, ""}, {10000, ""}})
        EXPECT_EQ(text(YearTextOf(year)), QString::fromUtf8(shown)) << year;
}

TEST(MusicEditorTagFill, MessageAsksForTicksAndShortensLongLists) {
    TagFillReport none;
    EXPECT_EQ(TagFillMessage(none), "请先在列表中勾选要填入名称和歌手的曲目。");
    TagFillReport all;
    all.ticked = all.changedRows = 3;
    EXPECT_TRUE(TagFillMessage(all).isEmpty());
    TagFillReport many;
    many.ticked = 14;
    // Twelve missing rows; row 0's name is a placeholder padded with blanks.
    for (int row = 0; row < 12; ++row)
        many.missing << TagFillReport::Item{row, row == 0 ? Gbk(" 未输入 ")
                                                          : Gbk("歌") + QByteArray::number(row)};
    const QString message = TagFillMessage(many);
    // The padded placeholder still counts as no name once trimmed, so row 0 shows as 第1首 alone.
    EXPECT_TRUE(message.contains("：第1首、第2首(歌1)、")) << message.toStdString();
    // The list stops after ten entries and ends with the total.
    EXPECT_TRUE(message.contains("第10首(歌9) 等共12首")) << message.toStdString();
    // Row 10, the eleventh entry, lies beyond the cut.
    EXPECT_FALSE(message.contains("歌10"));
}

} // namespace
