#include "common/editorfields.h"
#include "common/records.h"
#include "editor/editsession.h"
#include "store/choices.h"
#include "store/textfield.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <climits>
#include <random>
#include <string>

namespace {

QString text(const QByteArray& gbk) {
    return FromGbk(gbk);
}

// A record of three texts: a name with a pick list, a year entered in a masked
// box, and a note.
struct Info {
    TextField<8> name;
    TextField<6> year;
    TextField<10> note;
    bool operator==(const Info&) const = default;
};

QByteArray LibraryKey(const Info& info) {
    return info.name.text();
}

struct Row : EditMarks {
    Info info;
    bool savedAlike(const Row& other) const { return sc == other.sc && info == other.info; }
};

ChoiceList nameChoices() {
    return ChoiceList({Gbk("甲")});
}

const RecordField<Info> kName{&Info::name, "name", Placeholder::notEntered};
const RecordField<Info> kYear{&Info::year, "year", Placeholder::noYear};
const RecordField<Info> kNote{&Info::note, "note", Placeholder::pending};

const std::vector<EditField<Info>>& Fields() {
    using Kind = FieldKind;
    static const std::vector<EditField<Info>> fields = {
        {.look = {.kind = Kind::Mark,
                  .title = "待删",
                  .search = {.with = "有删除标记", .without = "无删除标记"}}},
        {.look = {.kind = Kind::Order, .title = "序号"}},
        {.field = &kName,
         .look = {.title = "名称",
                  .batch = {.radio = "name", .choices = nameChoices},
                  .search = {.without = "未输入名称"}}},
        {.field = &kYear,
         .look = {.title = "年代",
                  .form = {.mask = "0000年;_", .normalise = NormaliseYearText},
                  .batch = {.radio = "year"},
                  .search = {.without = "未输入年代"}}},
        {.field = &kNote, .look = {.title = "备注"}},
    };
    return fields;
}

// A session over rows given in the test, recording the hooks it calls.
class Session : public EditSession<Row> {
public:
    explicit Session(OrderCell cell = OrderCell::Decimal) : EditSession(cell, Fields()) {}

    // Rows numbered from 1, their texts trimmed as a load trims them.
    void open(const std::vector<std::vector<const char*>>& texts) {
        std::vector<Row> rows(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            rows[i].xh = int(i) + 1;
            rows[i].info.name.set(Gbk(texts[i].at(0)));
            rows[i].info.year.set(Gbk(texts[i].size() > 1 ? texts[i][1] : "0000年"));
            rows[i].info.note.set(Gbk(texts[i].size() > 2 ? texts[i][2] : "待定"));
            trimTexts(rows[i].info);
        }
        start(std::move(rows));
        fillPickLists();
    }
    QStringList column(const char* title) const {
        QStringList out;
        for (int row = 0; row < count(); ++row)
            out << FromGbk(cell(row, FieldTitled(*this, title)));
        return out;
    }

    void load(const Progress&) override {}
    int loadSteps() const override { return 0; }
    void clear() override { close(); }
    QString saveQuestion() const override { return {}; }
    bool save(const Progress&) const override { return true; }
    void reorder(const Progress& progress = {}) override {
        reorderBy([](const Row& r) { return r.xh; }, Ticks::Stay, progress);
    }
    // By name as bytes, the ticks cleared.
    void reorderByName() {
        reorderBy([](const Row& r) { return r.info.name.text(); }, Ticks::Clear, {});
    }

    QStringList hooks;

private:
    void written(int row, int field, const QByteArray& value) override {
        hooks << QStringLiteral("written %1 %2 %3").arg(row).arg(field).arg(FromGbk(value));
    }
    void batchWritten(int field, const QByteArray& value) override {
        hooks << QStringLiteral("batch %1 %2").arg(field).arg(FromGbk(value));
    }
    void restored(int row) override { hooks << QStringLiteral("restored %1").arg(row); }
    void renewed() override { hooks << QStringLiteral("renewed"); }
};

TEST(EditSession, TextsAreStoredAsTheirFieldsTakeThem) {
    Session s;
    s.open({{" 甲 ", "1980年", "备"}});
    EXPECT_EQ(s.column("名称"), QStringList{"甲"}) << "texts are trimmed on loading";
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"名称", "  ", "未输入"},
        {"名称", " 乙丙 ", "乙丙"},
        // 10 bytes into 8: cut at the field's size
        {"名称", "一二三四五", "一二三四"},
        {"备注", "", "待定"},
        // a masked box's value is taken as it is
        {"年代", "1999年", "1999年"},
        {"年代", "", ""},
    };
    for (const Case& c : cases) {
        const int field = FieldTitled(s, c.field);
        s.edit(0, field, Gbk(c.typed));
        EXPECT_EQ(text(s.cell(0, field)), QString::fromUtf8(c.shown)) << c.field << c.typed;
        EXPECT_EQ(s.text(0, field), s.cell(0, field)) << c.field << c.typed;
    }
    // Only the working copy changed; restoring brings back what was loaded.
    EXPECT_EQ(text(s.loaded(0).info.name.text()), "甲");
    EXPECT_TRUE(s.modified());
    s.restore(0);
    EXPECT_EQ(s.column("名称"), QStringList{"甲"});
    EXPECT_EQ(s.column("年代"), QStringList{"1980年"});
    EXPECT_FALSE(s.modified());
}

// The order number is a whole number; its cell shows it as typed or in
// decimal, and a text that is none changes nothing.
TEST(EditSession, OrderNumberIsAWholeNumberShownAsTheEditorShowsIt) {
    struct Case {
        const char* typed;
        bool taken;
        int number;
        const char* asTyped;
        const char* decimal;
    };
    const Case cases[] = {
        {"007", true, 7, "007", "7"},   {"-5", true, -5, "-5", "-5"}, {"", true, 0, "0", "0"},
        {" 42 ", true, 42, "42", "42"}, {"-", false, 2, "2", "2"},    {"1.5", false, 2, "2", "2"},
        {".", false, 2, "2", "2"},      {"--1", false, 2, "2", "2"},  {"1-", false, 2, "2", "2"},
    };
    for (const OrderCell shown : {OrderCell::AsTyped, OrderCell::Decimal}) {
        for (const Case& c : cases) {
            Session s(shown);
            s.open({{"甲"}, {"乙"}});
            EXPECT_EQ(s.editOrderNumber(1, c.typed), c.taken) << c.typed;
            EXPECT_EQ(s.orderNumber(1), c.number) << c.typed;
            EXPECT_EQ(s.column("序号"), QStringList({"1", shown == OrderCell::AsTyped
                                                              ? QString::fromUtf8(c.asTyped)
                                                              : QString::fromUtf8(c.decimal)}))
                << c.typed;
            // A number alone is never saved: no change to ask about.
            EXPECT_FALSE(s.modified()) << c.typed;
        }
    }
}

TEST(EditSession, MarkAllThenUnmarkAllLeavesNone) {
    Session s;
    s.open({{"甲"}, {"乙"}, {"丙"}});
    std::vector<int> steps;
    s.setAllMarked(true, [&](int p) { steps.push_back(p); });
    EXPECT_EQ(s.remainingCount(), 0);
    EXPECT_EQ(steps.back(), 3);
    EXPECT_EQ(s.column("待删"), QStringList({"√", "√", "√"}));
    EXPECT_TRUE(s.modified());
    s.setAllMarked(false);
    EXPECT_EQ(s.remainingCount(), 3);
    EXPECT_EQ(s.column("待删"), QStringList({"", "", ""}));
    EXPECT_FALSE(s.modified());
}

// Batch entry writes the ticked rows only, as an edit would; a field with a
// pick list offers the value there once, ticked rows or not.
TEST(EditSession, BatchReachesTickedRowsAndTheirPickListOnce) {
    Session s;
    s.open({{"甲"}, {"乙"}, {"甲"}, {"丙"}});
    const int name = FieldTitled(s, "名称");
    const int year = FieldTitled(s, "年代");
    auto choices = [&] {
        QStringList out;
        for (const QByteArray& item : s.choices(name))
            out << text(item);
        return out;
    };
    EXPECT_EQ(choices(), QStringList({"甲", "乙", "丙"}));
    EXPECT_TRUE(s.choices(year).isEmpty());

    s.setTicked(0, true);
    s.setTicked(2, true);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(text(s.batch(name, Gbk(" 新人 "))), "新人");
    EXPECT_EQ(s.column("名称"), QStringList({"新人", "乙", "新人", "丙"}));
    EXPECT_EQ(choices(), QStringList({"甲", "乙", "丙", "新人"}));
    EXPECT_TRUE(s.ticked(0) && s.ticked(2) && !s.ticked(1));
    s.batch(name, "");
    EXPECT_EQ(s.column("名称"), QStringList({"未输入", "乙", "未输入", "丙"}));
    s.batch(year, Gbk("2001年"));
    EXPECT_EQ(s.column("年代"), QStringList({"2001年", "0000年", "2001年", "0000年"}));
    EXPECT_TRUE(s.choices(year).isEmpty());

    s.setAllTicked(false);
    s.batch(name, Gbk("摇滚"));
    EXPECT_TRUE(choices().contains("摇滚"));
    EXPECT_EQ(s.column("名称").count("摇滚"), 0);
}

// The search entries come from the table in its order: rows with a mark and
// without, then each field's rows that hold its placeholder.
TEST(EditSession, FieldsGiveTheirSearchEntries) {
    Session s;
    s.open({{"甲", "1990年"}, {"未输入"}, {" 未输入 ", "0000年"}});
    s.setMark(1, true);
    QStringList captions;
    QList<QList<int>> found;
    for (const SearchCondition& condition : s.fieldConditions()) {
        captions << QString::fromUtf8(condition.caption);
        QList<int> rows;
        for (int row = 0; row < s.count(); ++row)
            if (condition.passes(row))
                rows << row;
        found << rows;
    }
    EXPECT_EQ(captions, QStringList({"有删除标记", "无删除标记", "未输入名称", "未输入年代"}));
    EXPECT_EQ(found, (QList<QList<int>>{{1}, {0, 2}, {1, 2}, {1, 2}}));
    const std::vector<SearchCondition> conditions = s.fieldConditions();
    EXPECT_EQ(s.find(0, false, conditions[2].passes), 1);
    EXPECT_EQ(s.find(1, true, conditions[2].passes), -1);
}

// A change undone is no change; a new order is one.
TEST(EditSession, ModifiedTellsWhatASaveWouldWrite) {
    Session s;
    s.open({{"甲"}, {"乙"}});
    const int name = FieldTitled(s, "名称");
    EXPECT_FALSE(s.modified());
    s.edit(0, name, Gbk("丁"));
    EXPECT_TRUE(s.modified());
    s.edit(0, name, Gbk("甲"));
    EXPECT_FALSE(s.modified()) << "the old text typed again";
    s.setMark(1, true);
    s.setMark(1, false);
    EXPECT_FALSE(s.modified());
    s.editOrderNumber(0, "9");
    s.reorder();
    EXPECT_TRUE(s.modified()) << "rows in a new order";
    s.restoreAll();
    EXPECT_TRUE(s.modified()) << "restoring keeps the order";
    s.reorder();
    EXPECT_FALSE(s.modified());
}

// Whatever an editor keeps by row number hears of every change that moves or
// replaces rows, also when it is reached as a plain catalogue.
TEST(EditSession, HooksHearOfEveryRowChange) {
    Session s;
    s.open({{"甲"}, {"乙"}, {"丙"}});
    EditCatalogue& catalogue = s;
    const int name = FieldTitled(s, "名称");
    catalogue.setTicked(1, true);
    catalogue.edit(2, name, Gbk("丁"));
    catalogue.batch(name, Gbk("戊"));
    catalogue.restore(1);
    catalogue.restore(7); // out of range: nothing
    catalogue.restoreAll();
    catalogue.reorder();
    s.reorderByName();
    EXPECT_EQ(s.hooks, QStringList({"written 2 2 丁", "batch 2 戊", "restored 1", "renewed",
                                    "renewed", "renewed"}));
}

// Whole numbers of any size, negative and extreme ones too, end in the order
// of a stable sort by number; rows with equal numbers keep their order. The
// ticks stay on their row positions.
TEST(EditSession, ReorderByNumberAgreesWithAStableSort) {
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back("F" + std::to_string(i));
    std::vector<std::vector<const char*>> texts;
    for (const std::string& n : names)
        texts.push_back({n.c_str()});
    for (const int spread : {7, 70000, 0}) {
        Session s;
        s.open(texts);
        s.setTicked(3, true);
        std::mt19937 random(spread);
        std::vector<std::pair<int, QString>> expected;
        for (int row = 0; row < s.count(); ++row) {
            int number = spread ? int(random() % spread) - spread / 2 : 0;
            if (spread == 0)
                number = (row % 3 == 0) ? INT_MIN : (row % 3 == 1 ? INT_MAX : -1);
            ASSERT_TRUE(s.editOrderNumber(row, QByteArray::number(number)));
            expected.emplace_back(number, text(s.work(row).info.name.text()));
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int> steps;
        s.reorder([&](int p) { steps.push_back(p); });
        EXPECT_EQ(steps.back(), 3 * s.count());
        for (int row = 0; row < s.count(); ++row) {
            EXPECT_EQ(s.work(row).xh, expected[row].first) << spread << " " << row;
            EXPECT_EQ(text(s.work(row).info.name.text()), expected[row].second)
                << spread << " " << row;
            EXPECT_EQ(s.loaded(row).info.name.text(), s.work(row).info.name.text());
            EXPECT_EQ(s.ticked(row), row == 3);
        }
    }
}

// Keys that are not whole numbers go by a stable sort too; the ticks are
// cleared when the editor asks, and a typed number shows in decimal again.
TEST(EditSession, ReorderByOtherKeysIsStable) {
    Session s(OrderCell::AsTyped);
    s.open({{"乙"}, {"甲"}, {"乙"}, {"甲"}});
    s.editOrderNumber(3, "007");
    s.setTicked(0, true);
    s.reorderByName();
    // 甲 (BC D7) before 乙 (D2 D2), each pair in its old order; the number typed
    // as "007" shows in decimal.
    EXPECT_EQ(s.column("名称"), QStringList({"甲", "甲", "乙", "乙"}));
    EXPECT_EQ(s.column("序号"), QStringList({"2", "7", "1", "3"}));
    EXPECT_EQ(s.tickedCount(), 0);
}

} // namespace
