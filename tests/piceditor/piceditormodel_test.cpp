#include "common/editorfields.h"
#include "piceditor/piceditormodel.h"
#include "piclibrary.h"
#include "store/description.h"
#include "store/error.h"
#include "store/records.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <random>

namespace {

using Model = PicEditorModel;

QString text(const QByteArray& gbk) {
    return FromGbk(gbk);
}

std::vector<QString> ids(const Model& m) {
    std::vector<QString> out;
    for (int row = 0; row < m.count(); ++row)
        out.push_back(text(m.work(row).info.fileId.text()));
    return out;
}

// The rows the search finds from `from` with the entry of the drop-down so
// captioned.
int search(const Model& m, int from, bool upward, int album, const char* caption) {
    for (const SearchCondition& condition : m.searchConditions())
        if (QString::fromUtf8(condition.caption) == QString::fromUtf8(caption))
            return m.search(from, upward, album, condition);
    ADD_FAILURE() << "no search entry " << caption;
    return -2;
}

struct Editor {
    PicLibraryDir lib;
    Model model{lib.library()};

    explicit Editor(const std::vector<TestPic>& pics) {
        lib.write(pics);
        model.load();
    }
};

TEST(PicEditorLoad, TrimsTextsReadsDescriptionsAndBuildsPickLists) {
    PicLibraryDir lib;
    lib.write({{"A1", " 家 ", "  海边\t", " 风景", "北京 ", "2004年05月01日", "第一行\n第二行  "},
               {"A2", "家", "山", "人物"},
               {"A3", "家人", "花", "风景"}});
    Model m(lib.library());
    m.load();
    ASSERT_EQ(m.count(), 3);
    const TPicInfoRec& r = m.work(0).info;
    EXPECT_EQ(text(r.mc.text()), "家");
    EXPECT_EQ(text(r.tm.text()), "海边");
    EXPECT_EQ(text(r.fl.text()), "风景");
    EXPECT_EQ(text(r.dd.text()), "北京");
    EXPECT_EQ(r.hasSm, 1);
    EXPECT_EQ(m.workDesc(0), Gbk("第一行\r\n第二行  "));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m.work(row).xh, row + 1);
        EXPECT_EQ(m.work(row).sc, 0);
        EXPECT_FALSE(m.ticked(row));
    }
    auto list = [](const QList<QByteArray>& items) {
        QStringList out;
        for (const QByteArray& i : items)
            out << text(i);
        return out;
    };
    EXPECT_EQ(list(m.searchAlbums()), QStringList({"所有像册", "家", "家人"}));
    EXPECT_EQ(list(m.choices(FieldTitled(m, "所属像册"))), QStringList({"待定", "家", "家人"}));
    EXPECT_EQ(list(m.choices(FieldTitled(m, "分类"))), QStringList({"未输入", "风景", "人物"}));
    EXPECT_TRUE(m.unreadableDescriptions().isEmpty());
}

// The gauge of the load runs to 5 n: n for the records, then the rows, then one
// n for the two album pick lists and one for the category list.
TEST(PicEditorLoad, GaugeCoversEveryStepUpToFiveTimesTheCount) {
    PicLibraryDir lib;
    lib.writeRecordsOnly({{"A1", "家"}, {"A2", "家"}, {"A3", "游"}});
    Model m(lib.library());
    std::vector<int> steps;
    m.load([&](int p) { steps.push_back(p); });
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    for (int p : {1, 2, 3, 10, 11, 12, 13, 14, 15})
        EXPECT_NE(std::find(steps.begin(), steps.end(), p), steps.end()) << p;
    EXPECT_EQ(steps.back(), 15);
}

TEST(PicEditorLoad, EmptyCatalogueOpensEmpty) {
    for (int size : {0, 120}) {
        PicLibraryDir lib;
        WriteAll(lib.dir.file("PicInfo"), QByteArray(size, '\0'));
        Model m(lib.library());
        m.load();
        EXPECT_EQ(m.count(), 0);
        EXPECT_EQ(search(m, -1, false, 0, "全部图片"), -1);
        EXPECT_EQ(search(m, -1, true, 0, "全部图片"), -1);
        m.reorder();
        // Nothing to keep: the save removes the catalogue that holds no picture.
        EXPECT_EQ(m.saveQuestion(),
                  "根据你的编辑标记，即将删除系统图片库中的全部图片并不能恢复，确定吗？");
        EXPECT_FALSE(m.save());
        EXPECT_FALSE(QFile::exists(lib.dir.file("PicInfo")));
    }
}

// A description file that is gone, or an id that is no plain file name, must not
// stop the editor: the description reads as empty and the picture is named once
// it is read.
TEST(PicEditorLoad, UnreadableDescriptionsLoadEmptyAndAreNamed) {
    PicLibraryDir lib;
    lib.write({{"A1", "家", "一", "未输入", "未输入", "0000年00月00日", "说明一"},
               {"A2", "家", "二", "未输入", "未输入", "0000年00月00日", "说明二"},
               {"A3", "家", "三"}});
    QFile::remove(lib.description("A2"));
    // An id pointing outside the library.
    QByteArray bytes = ReadAll(lib.dir.file("PicInfo"));
    TPicInfoRec evil;
    std::memcpy(&evil, bytes.constData() + 121 * 2, 121);
    evil.fileId.set("../../etc/passwd");
    evil.hasSm = 1;
    bytes.replace(121 * 2, 121, reinterpret_cast<const char*>(&evil), 121);
    WriteAll(lib.dir.file("PicInfo"), bytes);

    Model m(lib.library());
    m.load();
    ASSERT_EQ(m.count(), 3);
    EXPECT_TRUE(m.unreadableDescriptions().isEmpty());
    EXPECT_EQ(m.workDesc(0), Gbk("说明一"));
    EXPECT_TRUE(m.descriptionProblem(0).isEmpty());
    EXPECT_TRUE(m.workDesc(1).isEmpty());
    EXPECT_TRUE(m.descriptionProblem(1).contains(QDir::toNativeSeparators(lib.description("A2"))));
    EXPECT_EQ(m.work(1).info.hasSm, 1);
    EXPECT_FALSE(m.descriptionProblem(2).isEmpty());
    EXPECT_EQ(m.unreadableDescriptions(), QList<QByteArray>({"A2", "../../etc/passwd"}));

    // Kept with a description, the bad id stops the save before anything is written.
    const QByteArray before = ReadAll(lib.dir.file("PicInfo"));
    m.setMark(0, true);
    EXPECT_THROW(m.save(), AppError);
    EXPECT_EQ(ReadAll(lib.dir.file("PicInfo")), before);
    EXPECT_TRUE(lib.hasFiles("A1"));

    // Marked, it simply leaves the catalogue. The missing description of A2 is
    // written again (empty), so its record and its files agree.
    m.setMark(0, false);
    m.setMark(2, true);
    EXPECT_TRUE(m.save());
    ASSERT_EQ(lib.catalogue().size(), 2u);
    EXPECT_TRUE(QFile::exists(lib.description("A2")));
    EXPECT_EQ(ReadAll(lib.description("A2")), QByteArray());
}

// A description file past the bound the viewers keep is not read into the
// editor: it is named like an unreadable one, and a save that leaves it alone
// leaves the file as it is.
TEST(PicEditorLoad, OverlongDescriptionIsNamedAndKept) {
    PicLibraryDir lib;
    lib.write(
        {{"A1", "家", "一", "未输入", "未输入", "0000年00月00日", "说明一"}, {"A2", "家", "二"}});
    const QByteArray overlong(kLargestDescriptionFile + 1, 'x');
    WriteAll(lib.description("A1"), overlong);

    Model m(lib.library());
    m.load();
    EXPECT_TRUE(m.workDesc(0).isEmpty());
    EXPECT_EQ(m.unreadableDescriptions(), QList<QByteArray>({"A1"}));
    m.edit(0, FieldTitled(m, "题目"), Gbk("新题目"));
    EXPECT_TRUE(m.save());
    EXPECT_EQ(lib.library().pictures().readAll().at(0).tm.text(), Gbk("新题目"));
    EXPECT_EQ(ReadAll(lib.description("A1")), overlong);
}

// Opening reads no description file: each is read when first asked for and
// kept from then on. Searching and saving need none of them, and a save writes
// only what the user changed, so a file never shown stays byte for byte.
TEST(PicEditorLoad, DescriptionsAreReadWhenFirstNeeded) {
    PicLibraryDir lib;
    lib.write({{"A1", "家", "一", "未输入", "未输入", "0000年00月00日", "说明一"},
               {"A2", "家", "二", "未输入", "未输入", "0000年00月00日", "说明二"},
               {"A3", "家", "三", "未输入", "未输入", "0000年00月00日", "说明三"},
               {"A4", "家", "四"}});
    // A folder in its place: no description file opens, not even for root.
    ASSERT_TRUE(QFile::remove(lib.description("A2")));
    ASSERT_TRUE(QDir().mkpath(lib.description("A2")));
    // Lone line breaks, which a description read into the editor has as CR LF.
    const QByteArray neverShown = Gbk("第一行\n第二行");
    WriteAll(lib.description("A3"), neverShown);

    Model m(lib.library());
    m.load();
    ASSERT_EQ(m.count(), 4);
    WriteAll(lib.description("A1"), Gbk("打开之后才写的"));
    EXPECT_EQ(search(m, -1, false, 0, "未输入说明的图片"), 3);
    EXPECT_EQ(search(m, 3, true, 0, "未输入说明的图片"), -1);
    EXPECT_EQ(m.cell(1, FieldTitled(m, "说明")), Gbk("有"));
    EXPECT_TRUE(m.unreadableDescriptions().isEmpty());

    EXPECT_EQ(m.workDesc(0), Gbk("打开之后才写的"));
    WriteAll(lib.description("A1"), Gbk("再改一次"));
    EXPECT_EQ(m.workDesc(0), Gbk("打开之后才写的"));
    EXPECT_FALSE(m.modified());

    // Typed again as its file holds it, a description is no change; restored,
    // it is the file's again.
    m.editDescription(0, Gbk("打开之后才写的\r\n"));
    EXPECT_FALSE(m.modified());
    m.editDescription(0, Gbk("改过"));
    EXPECT_TRUE(m.modified());
    m.restore(0);
    EXPECT_EQ(m.workDesc(0), Gbk("打开之后才写的"));
    EXPECT_FALSE(m.modified());

    m.edit(2, FieldTitled(m, "题目"), Gbk("新题目"));
    m.editDescription(3, Gbk("第四张的说明"));
    EXPECT_TRUE(m.save());
    EXPECT_EQ(ReadAll(lib.description("A1")), Gbk("再改一次"));
    EXPECT_TRUE(QFileInfo(lib.description("A2")).isDir());
    EXPECT_EQ(ReadAll(lib.description("A3")), neverShown);
    EXPECT_EQ(ReadAll(lib.description("A4")), Gbk("第四张的说明"));
    EXPECT_TRUE(m.unreadableDescriptions().isEmpty());

    m.load();
    EXPECT_EQ(m.work(2).info.tm.text(), Gbk("新题目"));
    for (int row : {0, 1, 2})
        EXPECT_EQ(m.work(row).info.hasSm, 1) << row;
    EXPECT_EQ(m.workDesc(2), Gbk("第一行\r\n第二行"));
    EXPECT_EQ(m.workDesc(3), Gbk("第四张的说明"));
    EXPECT_TRUE(m.workDesc(1).isEmpty());
    EXPECT_FALSE(m.descriptionProblem(1).isEmpty());
    EXPECT_EQ(m.unreadableDescriptions(), QList<QByteArray>({"A2"}));
}

// An unreadable description stays on the disk through any save until the user
// edits it: then it is what was typed, or gone with an emptied box.
TEST(PicEditorSave, UnreadableDescriptionGoesOnlyByTheUsersEdit) {
    const QByteArray overlong(kLargestDescriptionFile + 1, 'x');
    struct Case {
        const char* typed; // null: left alone, shown or not
        bool shown;
        std::optional<QByteArray> file;
    };
    for (const Case& c :
         {Case{nullptr, false, overlong}, Case{nullptr, true, overlong},
          Case{"", true, std::nullopt}, Case{"新写的说明", true, Gbk("新写的说明")}}) {
        SCOPED_TRACE(c.typed ? c.typed : "left alone");
        PicLibraryDir lib;
        lib.write({{"A1", "家", "一", "未输入", "未输入", "0000年00月00日", "说明一"},
                   {"A2", "家", "二"}});
        WriteAll(lib.description("A1"), overlong);
        Model m(lib.library());
        m.load();
        if (c.shown) {
            EXPECT_TRUE(m.workDesc(0).isEmpty());
        }
        if (c.typed)
            m.editDescription(0, Gbk(c.typed));
        m.edit(1, FieldTitled(m, "题目"), Gbk("新题目"));
        EXPECT_TRUE(m.save());
        const QString description = lib.description("A1");
        EXPECT_EQ(QFile::exists(description), c.file.has_value());
        if (c.file) {
            EXPECT_EQ(ReadAll(description), *c.file);
        }
        EXPECT_EQ(lib.library().pictures().readAll().at(0).hasSm, c.file ? 1 : 0);
        EXPECT_EQ(m.unreadableDescriptions().size(), c.shown ? 1 : 0);
    }
}

TEST(PicEditorEdit, EmptiedTextsBecomePlaceholders) {
    Editor e({{"A1", "家", "海", "风景", "北京"}});
    Model& m = e.model;
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"所属像册", "  ", "待定"},
        {"题目", "", "未输入"},
        {"地点", "\t", "未输入"},
        {"分类", "", "未输入"},
        {"题目", " 日出 ", "日出"},
        // 21 bytes: a letter and ten Chinese characters lose the last byte
        {"地点", "a一二三四五六七八九十", nullptr},
    };
    for (const Case& c : cases) {
        const int field = FieldTitled(m, c.field);
        m.edit(0, field, Gbk(c.typed));
        const QByteArray expected = c.stored ? Gbk(c.stored) : Gbk(c.typed).left(20);
        EXPECT_EQ(m.cell(0, field), expected) << c.typed;
    }
    // The loaded copy is untouched until a restore.
    EXPECT_EQ(text(m.loaded(0).info.tm.text()), "海");
    m.restore(0);
    EXPECT_EQ(text(m.work(0).info.tm.text()), "海");
    EXPECT_EQ(text(m.work(0).info.mc.text()), "家");
}

// A date no calendar has never reaches the working copy, by the form or by
// the batch box.
TEST(PicEditorEdit, ImpossibleDatesChangeNothing) {
    Editor e({{"A1", "家", "海", "风景", "北京"}});
    Model& m = e.model;
    const int date = FieldTitled(m, "时间");
    const QByteArray before = m.cell(0, date);
    m.setTicked(0, true);
    m.edit(0, date, Gbk("2024年13月45日"));
    EXPECT_EQ(m.batch(date, Gbk("2023年02月29日")), QByteArray());
    EXPECT_EQ(m.cell(0, date), before);
    EXPECT_FALSE(m.modified());
    m.edit(0, date, Gbk("2024年02月29日"));
    EXPECT_EQ(m.cell(0, date), Gbk("2024年02月29日"));
}

TEST(PicEditorEdit, DescriptionLosesTrailingBlanksOnly) {
    Editor e({{"A1"}});
    Model& m = e.model;
    m.editDescription(0, Gbk("  早晨\r\n  \r\n"));
    EXPECT_EQ(m.workDesc(0), Gbk("  早晨"));
    EXPECT_EQ(m.work(0).info.hasSm, 1);
    const int described = FieldTitled(m, "说明");
    EXPECT_EQ(m.cell(0, described), Gbk("有"));
    m.editDescription(0, " \r\n");
    EXPECT_EQ(m.workDesc(0), QByteArray());
    EXPECT_EQ(m.work(0).info.hasSm, 0);
    EXPECT_EQ(m.cell(0, described), Gbk("无"));
}

TEST(PicEditorSearch, ConditionsBothDirectionsAndEnds) {
    Editor e({
        {"A0", "家", "海", "风景", "北京", "2004年01月01日", "有说明"},
        {"A1", "家", "未输入", "风景", "北京", "2004年01月01日"},
        {"A2", "游", "山", "未输入", "北京", "2004年01月01日", "有说明"},
        {"A3", "家", "花", "人物", "未输入", "0000年00月00日", "有说明"},
        {"A4", "游", "海", "人物", "上海", "0000年00月01日", "有说明"},
    });
    Model& m = e.model;
    m.setTicked(2, true);
    m.setMark(3, true);
    struct Case {
        const char* condition;
        int album; // entry of the album filter: 0 all, 1 家, 2 游
        int from;
        bool up;
        int found;
    };
    const Case cases[] = {
        {"全部图片", 0, 0, false, 1},          {"全部图片", 0, 0, true, -1},
        {"全部图片", 0, 4, false, -1},         {"全部图片", 0, -1, false, 0},
        {"全部图片", 0, -1, true, -1},         {"有选择标记的图片", 0, 4, true, 2},
        {"有选择标记的图片", 0, 2, false, -1}, {"无选择标记的图片", 0, 1, false, 3},
        {"有删除标记的图片", 0, 0, false, 3},  {"无删除标记的图片", 0, 4, true, 2},
        {"无删除标记的图片", 0, 2, false, 4},  {"未输入题目的图片", 0, 4, true, 1},
        {"未输入时间的图片", 0, 0, false, 3},  {"未输入时间的图片", 0, 3, false, -1},
        {"未输入地点的图片", 0, 0, false, 3},  {"未输入分类的图片", 0, 4, true, 2},
        {"未输入说明的图片", 0, 4, true, 1},   {"全部图片", 2, 0, false, 2},
        {"全部图片", 1, 2, false, 3},          {"全部图片", 1, 3, true, 1},
        {"未输入分类的图片", 1, 0, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(m, c.from, c.up, c.album, c.condition), c.found)
            << c.condition << " album " << c.album << " from " << c.from
            << (c.up ? " up" : " down");
    // The drop-down lists its entries in this order.
    QStringList captions;
    for (const SearchCondition& condition : m.searchConditions())
        captions << QString::fromUtf8(condition.caption);
    EXPECT_EQ(captions,
              QStringList({"全部图片", "有选择标记的图片", "无选择标记的图片", "有删除标记的图片",
                           "无删除标记的图片", "未输入题目的图片", "未输入时间的图片",
                           "未输入地点的图片", "未输入分类的图片", "未输入说明的图片"}));

    // A place and a category emptied by the user are found as not entered.
    m.edit(0, FieldTitled(m, "地点"), "");
    m.edit(0, FieldTitled(m, "分类"), " ");
    EXPECT_EQ(search(m, 2, true, 0, "未输入地点的图片"), 0);
    EXPECT_EQ(search(m, -1, false, 0, "未输入分类的图片"), 0);
    // A new album from batch entry is not in the search filter until a reload.
    m.setAllTicked(false);
    m.setTicked(4, true);
    m.batch(FieldTitled(m, "所属像册"), Gbk("新"));
    EXPECT_EQ(m.searchAlbums().size(), 3);
    EXPECT_EQ(search(m, 3, false, 2, "全部图片"), -1);
    EXPECT_EQ(search(m, 3, false, 0, "全部图片"), 4);
}

TEST(PicEditorBatch, TickedRowsOnlyAndPickListsLearnNewValues) {
    Editor e({{"A0", "家", "一", "风景", "北京"},
              {"A1", "家", "二", "风景", "北京"},
              {"A2", "家", "三", "风景", "北京"}});
    Model& m = e.model;
    const int album = FieldTitled(m, "所属像册");
    // No tick: no record changes, but the pick list learns the value.
    EXPECT_EQ(m.batch(album, Gbk(" 旅行 ")), Gbk("旅行"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(text(m.work(row).info.mc.text()), "家");
    EXPECT_EQ(text(m.choices(album).last()), "旅行");
    EXPECT_EQ(m.batch(album, Gbk("旅行")), Gbk("旅行"));
    EXPECT_EQ(m.choices(album).count(Gbk("旅行")), 1);

    m.setTicked(0, true);
    m.setTicked(2, true);
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"所属像册", "", "待定"},
        {"分类", "合影", "合影"},
        {"时间", "2001年02月03日", "2001年02月03日"},
        {"地点", "  ", "未输入"},
    };
    for (const Case& c : cases) {
        const int field = FieldTitled(m, c.field);
        m.batch(field, Gbk(c.typed));
        EXPECT_EQ(m.cell(0, field), Gbk(c.stored));
        EXPECT_EQ(m.cell(2, field), Gbk(c.stored));
        EXPECT_NE(m.cell(1, field), Gbk(c.stored));
    }
    EXPECT_EQ(text(m.choices(FieldTitled(m, "分类")).last()), "合影");
    EXPECT_TRUE(m.ticked(0) && m.ticked(2) && !m.ticked(1));
}

TEST(PicEditorReorder, SortKeys) {
    struct Case {
        const char* album;
        const char* category;
        int xh;
        QByteArray key;
    };
    const Case cases[] = {
        {"ab", "c", 3, QByteArray(18, ' ') + "ab" + QByteArray(19, ' ') + "c" + "000003"},
        {"ab", "c", -5, QByteArray(18, ' ') + "ab" + QByteArray(19, ' ') + "c" + "0000-5"},
        {"ab", "c", 1234567, QByteArray(18, ' ') + "ab" + QByteArray(19, ' ') + "c" + "1234567"},
    };
    for (const Case& c : cases) {
        TPicEditRec r;
        r.info.mc.set(c.album);
        r.info.fl.set(c.category);
        r.xh = c.xh;
        EXPECT_EQ(PicEditorModel::SortKey(r), c.key) << c.xh;
    }
}

TEST(PicEditorReorder, ShorterAlbumFirstThenNumbersWithNegatives) {
    Editor e({
        {"P1", "家人们", "一", "风景"}, // 6 bytes
        {"P2", "zz", "二", "风景"},     // 2 bytes: before every longer album
        {"P3", "家人们", "三", "风景"},
        {"P4", "家人们", "四", "人"}, // shorter category first within the album
        {"P5", "家人们", "五", "风景"},
        {"P6", "家人们", "六", "风景"},
        {"P7", "家人们", "七", "风景"},
    });
    Model& m = e.model;
    m.editOrderNumber(0, "12");
    m.editOrderNumber(2, "3");
    m.editOrderNumber(4, "-5");
    m.editOrderNumber(5, "-3");
    m.editOrderNumber(6, "-12");
    m.edit(6, FieldTitled(m, "题目"), Gbk("改过"));
    m.setTicked(1, true);
    m.reorder();
    const std::vector<QString> expected = {"P2", "P4", "P7", "P6", "P5", "P3", "P1"};
    EXPECT_EQ(ids(m), expected);
    // Loaded and working copies move together; numbers are not renumbered.
    for (int row = 0; row < m.count(); ++row) {
        EXPECT_EQ(m.loaded(row).info.fileId.text(), m.work(row).info.fileId.text());
        EXPECT_FALSE(m.ticked(row));
    }
    const int order = FieldTitled(m, "序号");
    EXPECT_EQ(m.cell(5, order), "3");
    EXPECT_EQ(text(m.work(2).info.tm.text()), "改过");
    // Restore after re-ordering gives the position of the last load.
    m.restore(2);
    EXPECT_EQ(text(m.work(2).info.tm.text()), "七");
    EXPECT_EQ(m.work(2).xh, 7);
    EXPECT_EQ(m.cell(2, order), "7");
    m.reorder();
    EXPECT_EQ(ids(m), (std::vector<QString>{"P2", "P4", "P6", "P5", "P3", "P7", "P1"}));
}

// The order must be exactly the one a bubble sort over the same keys gives.
TEST(PicEditorReorder, SameOrderAsBubbleSort) {
    std::mt19937 random(7);
    const char* albums[] = {"家", "ab", "家人", "b", "待定"};
    const char* categories[] = {"人", "风景", "未输入"};
    std::vector<std::string> idTexts;
    for (int i = 0; i < 150; ++i)
        idTexts.push_back("X" + std::to_string(i));
    std::vector<TestPic> pics;
    for (const std::string& id : idTexts)
        pics.push_back({id.c_str(), albums[random() % 5], "t", categories[random() % 3]});
    PicLibraryDir lib;
    lib.writeRecordsOnly(pics);
    Model m(lib.library());
    m.load();
    const int numbers[] = {0, 1, 3, 12, -1, -5, -12, 999999, 1000000, -99999};
    for (int row = 0; row < m.count(); ++row)
        m.editOrderNumber(row, QByteArray::number(numbers[random() % 10]));

    std::vector<std::pair<QByteArray, QString>> bubble;
    for (int row = 0; row < m.count(); ++row)
        bubble.emplace_back(Model::SortKey(m.work(row)), text(m.work(row).info.fileId.text()));
    for (size_t last = bubble.size(); last >= 2; --last)
        for (size_t p = 0; p + 1 < last; ++p)
            if (bubble[p].first > bubble[p + 1].first)
                std::swap(bubble[p], bubble[p + 1]);
    std::vector<QString> expected;
    for (const auto& b : bubble)
        expected.push_back(b.second);
    m.reorder();
    EXPECT_EQ(ids(m), expected);
}

} // namespace
