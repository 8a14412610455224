#include "toolkit/tickedlist.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Ticks reach the rows from the table, the space bar and the rows' own calls,
// and every change is one notice of the rows it touched.
TEST(TickedList, TicksGoBothWaysInOneNoticeEach) {
    TickedRows rows;
    rows.restart(3, true);
    const std::vector<QByteArray> names = {"a", "b", "c"};
    auto* table = new TickedTable(rows,
                                  {{"name", 40,
                                    [&](int row) {
                                        return names[row];
                                    }}},
                                  nullptr);
    TickedList list("L", table, nullptr);
    QSignalSpy changed(table, &QAbstractItemModel::dataChanged);
    auto notice = [&](int i) {
        return std::pair(changed[i][0].value<QModelIndex>().row(),
                         changed[i][1].value<QModelIndex>().row());
    };

    EXPECT_EQ(table->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "选");
    EXPECT_EQ(table->index(1, 1).data(Qt::ToolTipRole).toString(), "b");
    EXPECT_TRUE(table->setData(table->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(table->setData(table->index(1, 1), Qt::Unchecked, Qt::CheckStateRole));
    list.makeCurrent(2);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(rows.ticks(), (std::vector<char>{1, 0, 0}));
    EXPECT_EQ(rows.tickedCount(), 1);
    rows.setAllTicked(true);
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(notice(0), std::pair(1, 1));
    EXPECT_EQ(notice(1), std::pair(2, 2));
    EXPECT_EQ(notice(2), std::pair(0, 2));
    EXPECT_EQ(table->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

// The row's tip follows each cell's own text, on the tick's cell too, and is
// asked for only when a tip is: never while the table is held.
TEST(TickedList, RowTipFollowsEveryCellsTip) {
    TickedRows rows;
    rows.restart(2, false);
    const std::vector<QByteArray> names = {"a", ""};
    TickedTable table(rows,
                      {{"name", 40,
                        [&](int row) {
                            return names[row];
                        }},
                       {"mark", 20, [](int) { return QByteArray("x"); }, false}},
                      nullptr);
    QList<int> asked;
    table.setRowTip([&](int row) {
        asked << row;
        return QStringLiteral("时长：0:0%1").arg(row + 1);
    });
    const auto tip = [&](int row, int column) {
        return table.index(row, column).data(Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(table.index(0, 1).data().toString(), "a");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(tip(0, 0), "时长：0:01");
    EXPECT_EQ(tip(0, 1), "a\n时长：0:01");
    EXPECT_EQ(tip(0, 2), "时长：0:01");
    EXPECT_EQ(tip(1, 1), "时长：0:02");
    EXPECT_EQ(asked, (QList<int>{0, 0, 0, 1}));
    table.hold();
    EXPECT_TRUE(tip(0, 1).isEmpty());
    EXPECT_EQ(asked.size(), 4);
    table.release();
}

// The rows may go before the list that shows them, as a panel's catalogue goes
// before the panel's widgets: the list is left empty and never reads them again.
TEST(TickedList, RowsMayGoBeforeTheirList) {
    auto rows = std::make_unique<TickedRows>();
    rows->restart(2, false);
    auto* table = new TickedTable(*rows,
                                  {{"name", 40,
                                    [](int) {
                                        return QByteArray("x");
                                    }}},
                                  nullptr);
    TickedList list("L", table, nullptr);
    list.makeCurrent(1);
    rows.reset();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(list.currentRow(), -1);
}

// Held while a worker changes the rows: the table shows what it showed and
// reads nothing; on release one notice tells the change, the current row kept
// unless the rows were made afresh.
TEST(TickedList, HeldTableTellsTheChangesOnRelease) {
    TickedRows rows;
    rows.restart(3, false);
    auto* table = new TickedTable(rows,
                                  {{"name", 40,
                                    [](int) {
                                        return QByteArray("x");
                                    }}},
                                  nullptr);
    TickedList list("L", table, nullptr);
    QSignalSpy changed(table, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(table, &QAbstractItemModel::modelReset);

    list.makeCurrent(1);
    table->hold();
    rows.setAllTicked(true);
    EXPECT_EQ(table->index(0, 0).data(Qt::CheckStateRole), QVariant());
    table->release();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(table->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    table->hold();
    rows.restart(5, false);
    EXPECT_EQ(table->rowCount(), 3) << "the count the views know";
    EXPECT_EQ(reset.size(), 0);
    table->release();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(table->rowCount(), 5);
}

} // namespace
