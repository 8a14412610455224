#pragma once

#include "store/tickedrows.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QTableView>
#include <functional>
#include <vector>

// One column of a ticked list after the tick: its title, width in pixels and the
// GBK text of a row's cell. A column with a tip shows its text again as the tool
// tip, for a cell too narrow to show it whole.
struct ListColumn {
    const char* title;
    int width;
    std::function<QByteArray(int row)> text;
    bool tip = true;
    bool narrowFont = false;
};

// The rows of a ticked list: column 0 is the row's tick, the others are given
// by ListColumns. Cells are made when the list paints them, so a list of any
// size opens at once. The rows tell the table of their own changes.
class TickedTable : public QAbstractTableModel, private TickObserver {
    Q_OBJECT
public:
    TickedTable(TickedRows& rows, std::vector<ListColumn> columns, QObject* parent);
    ~TickedTable() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int width(int column) const { return column == 0 ? 24 : columns_[column - 1].width; }
    // A column of text that may be cut takes a share of a list's extra width;
    // ticks, marks, numbers and dates keep theirs.
    bool widens(int column) const {
        const ListColumn* c = column > 0 ? &columns_[column - 1] : nullptr;
        return c && c->tip && !c->narrowFont && c->width >= 50;
    }

    // What every cell of a row adds to its tool tip, below the cell's own text
    // where its column repeats it; asked for only when a tip is shown.
    void setRowTip(std::function<QString(int row)> tip) { rowTip_ = std::move(tip); }

    // While held, the rows may change on another thread: the table shows none of
    // them and tells its views nothing; release() tells them all at once, on the
    // table's own thread.
    void hold();
    void release();

private:
    enum class Held { Unchanged, Ticks, Rows, Reset };
    // Whether a change is noted for release() instead of told now.
    bool noted(Held change);

    void rowsChanged(int first, int last) override;
    void ticksChanged(int first, int last) override;
    void rowsReset() override;
    void rowsGone() override;

    TickedRows* rows_;
    std::vector<ListColumn> columns_;
    std::function<QString(int row)> rowTip_;
    bool held_ = false;
    int heldCount_ = 0;
    Held heldChange_ = Held::Unchanged;
};

// A ticked report list (see SetUpReportList) over its table, which it takes.
//
// A click anywhere in it, below the last row too, is reported by
// clickedAnywhere(): a left click there leaves no row selected and its panel
// then makes the first row current. A right click below the rows keeps the
// selection, so a popup menu still acts on the current row. The space bar ticks
// the current row whichever of its cells holds the focus, and Home and End go to
// the first and the last row rather than to the first and the last column.
class TickedList : public QTableView {
    Q_OBJECT
public:
    TickedList(const char* name, TickedTable* table, QWidget* parent);

    // The selected row, -1 when none.
    int currentRow() const;
    // Selects the row; currentChanged() comes even when it was already current.
    void makeCurrent(int row);
    // Scrolls the least needed to show the current row whole.
    void showCurrent();
    // Wider than `width`, the list shares the extra width out among its text
    // columns in proportion to their own widths.
    void widenColumnsPast(int width);

signals:
    // The current row changed, or was made current again.
    void currentChanged();
    void clickedAnywhere();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void widenColumns();

    TickedTable* table_;
    int laidOutWidth_ = 0;
};
