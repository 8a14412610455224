/*
 * Checks ImportList on its own. Loads append only paths not yet listed, ticked, and call the step
 * callback once per chosen path. Moves and removals keep a sensible current entry, and the check
 * state role reads and writes the tick. Paths and Ticks flatten a list into values that are easy
 * to compare.
 */
#include "import/importlist.h"

#include <gtest/gtest.h>

namespace {

QStringList Paths(const ImportList& list) {
    QStringList paths;
    for (const ImportEntry& e : list.entries())
        paths << e.path;
    return paths;
}

// One character per entry in list order, x for ticked and - for not, so four entries with only the
// first unticked read "-xxx".
QString Ticks(const ImportList& list) {
    QString ticks;
    for (const ImportEntry& e : list.entries())
        ticks += e.ticked ? QLatin1Char('x') : QLatin1Char('-');
    return ticks;
}

TEST(ImportList, LoadAppendsNewPathsTickedAndMakesTheFirstCurrent) {
    ImportList list;
    // The repeated /p/a.jpg counts once, so two paths are appended, both ticked, and the first
    // becomes current.
    EXPECT_EQ(list.load({"/p/a.jpg", "/p/b.jpg", "/p/a.jpg"}), 2);
    EXPECT_EQ(Paths(list), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(list.current(), 0);

    list.setTicked(0, false);
    list.setCurrent(1);
    // Paths compare with their case: /p/A.jpg is new beside /p/a.jpg and /p/b.jpg is already
    // listed, so two are appended and the first of them, index 2, becomes current.
    EXPECT_EQ(list.load({"/p/b.jpg", "/p/A.jpg", "/p/c.jpg"}), 2) << "case counts";
    EXPECT_EQ(Paths(list), (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/A.jpg", "/p/c.jpg"}));
    EXPECT_EQ(Ticks(list), QStringLiteral("-xxx")) << "earlier marks kept";
    EXPECT_EQ(list.current(), 2);

    list.setCurrent(1);
    QList<int> steps;
    // Both paths are listed already, so nothing is appended, yet the callback still gets indexes 0
    // and 1.
    EXPECT_EQ(list.load({"/p/a.jpg", "/p/c.jpg"}, [&](int i) { steps << i; }), 0);
    EXPECT_EQ(steps, (QList<int>{0, 1})) << "one step per chosen path, listed or not";
    EXPECT_EQ(list.current(), 1) << "nothing appended, current kept";
    EXPECT_EQ(Ticks(list), QStringLiteral("-xxx"));
    EXPECT_EQ(list.tickedCount(), 3);
}

TEST(ImportList, MovesCarryTheTickAndStopAtTheEnds) {
    struct Case {
        const char* name;
        int current;
        bool up;
        bool moved;
        const char* order;
        int after;
    };
    const Case cases[] = {
        {"up at the first", 0, true, false, "abc", 0},
        {"down at the last", 2, false, false, "abc", 2},
        {"up from the last", 2, true, true, "acb", 1},
        {"down from the first", 0, false, true, "bac", 1},
        {"up with none current", -1, true, false, "abc", -1},
        {"down with none current", -1, false, false, "abc", -1},
    };
    for (const Case& c : cases) {
        ImportList list;
        list.load({"a", "b", "c"});
        // The entry that will be current loses its tick (entry 0 when none will be), so the check
        // after the move can see which row the tick travelled to.
        list.setTicked(c.current < 0 ? 0 : c.current, false);
        list.setCurrent(c.current);
        EXPECT_EQ(c.up ? list.moveUp() : list.moveDown(), c.moved) << c.name;
        EXPECT_EQ(Paths(list).join(QString()), QLatin1String(c.order)) << c.name;
        EXPECT_EQ(list.current(), c.after) << c.name;
        if (c.current >= 0) {
            EXPECT_FALSE(list.entries()[c.after].ticked) << c.name << ": the tick moves along";
        }
    }
}

TEST(ImportList, RemoveCurrentPicksTheFollowerOrTheNewLast) {
    struct Case {
        int current;
        const char* left;
        int after;
    };
    // Removing index 0 or 1 leaves its follower at the same index; removing the last, 2, makes the
    // new last, 1, current; with none current nothing is removed and false comes back.
    const Case cases[] = {{0, "bc", 0}, {1, "ac", 1}, {2, "ab", 1}, {-1, "abc", -1}};
    for (const Case& c : cases) {
        ImportList list;
        list.load({"a", "b", "c"});
        list.setCurrent(c.current);
        EXPECT_EQ(list.removeCurrent(), c.current >= 0);
        EXPECT_EQ(Paths(list).join(QString()), QLatin1String(c.left)) << c.current;
        EXPECT_EQ(list.current(), c.after) << c.current;
    }
    ImportList one;
    one.load({"a"});
    EXPECT_TRUE(one.removeCurrent());
    EXPECT_EQ(one.count(), 0);
    EXPECT_EQ(one.current(), -1);
}

TEST(ImportList, CheckStateIsTheTickAndPathsAreTrimmed) {
    ImportList list;
    list.load({" \t/music/a.mp3 \n"});
    const QModelIndex i = list.index(0);
    EXPECT_TRUE(list.flags(i) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(list.data(i, Qt::CheckStateRole).toInt(), Qt::Checked);
    list.setData(i, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(list.entries()[0].ticked);
    EXPECT_EQ(list.currentPath(), QStringLiteral("/music/a.mp3"));
    list.setCurrent(-1);
    EXPECT_EQ(list.currentPath(), QString());
}

} // namespace
