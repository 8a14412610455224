#pragma once

#include <QTableView>

class EditTable;

// An editor's list: whole-row selection of one row at most, grid lines, no
// editing in place, no sorting, fixed column widths from its table.
//
// A click anywhere in it, below the last row too, is reported by
// clickedAnywhere(): a left click there leaves no row selected and the panel then
// makes the first row current. A right click below the rows keeps the selection,
// so the popup menu still acts on the current row. The space bar ticks the
// current row whichever of its cells holds the focus, and Home and End go to the
// first and the last row rather than to the first and the last column.
class EditList : public QTableView {
    Q_OBJECT
public:
    EditList(const char* name, EditTable* table, QWidget* parent);

    // The selected row, -1 when none.
    int currentRow() const;
    // Selects the row; the form is refilled even when it was already current.
    void makeCurrent(int row);
    // Scrolls the least needed to show the current row whole.
    void showCurrent();

signals:
    // The current row changed, or was made current again.
    void currentChanged();
    void clickedAnywhere();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};
