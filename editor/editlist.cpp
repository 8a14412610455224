/*
 * Puts an editor's table model on screen as a list whose single current row is the selected row:
 * the list takes ownership of the table and sizes its columns from the table's widths. The rest of
 * the editor reads that row through currentRow() and follows it through currentChanged(), fed by
 * selection changes and by makeCurrent(). The mouse and key handlers adjust QTableView's defaults
 * for right clicks on empty space, left releases, the space bar, and Home and End.
 */
#include "editor/editlist.h"

#include "editor/edittable.h"
#include "toolkit/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>

EditList::EditList(const char* name, EditTable* table, QWidget* parent) : QTableView(parent) {
    setObjectName(QLatin1String(name));
    setModel(table);
    // The list becomes the table's parent, so the table is deleted with the list.
    table->setParent(this);
    std::vector<int> widths;
    for (int c = 0; c < table->columnCount(); ++c)
        widths.push_back(table->width(c));
    SetUpReportList(this, widths);
    // A mouse press makes its row current before selecting it: the form follows
    // the selection, which is the current row.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EditList::currentChanged);
}

int EditList::currentRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    // A selected row at or past the model's row count is treated as no row, so callers never get
    // an index the model lacks.
    return selected.isEmpty() || selected.first().row() >= model()->rowCount()
               ? -1
               : selected.first().row();
}

void EditList::makeCurrent(int row) {
    // Taken before the selection moves: setCurrentIndex on the row that is already selected
    // changes no selection and so emits no selectionChanged.
    const bool unchanged = currentRow() == row;
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    // Makes up for the missing signal: makeCurrent(0) with row 0 already selected still emits
    // currentChanged once, so the form is filled again.
    if (unchanged)
        emit currentChanged();
}

void EditList::showCurrent() {
    const int row = currentRow();
    if (row >= 0)
        scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

void EditList::mousePressEvent(QMouseEvent* event) {
    // Accepting the press without passing it on keeps QTableView from clearing the selection when
    // the click hits no cell.
    if (event->button() == Qt::RightButton && !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void EditList::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // Emitted after the base handling, so the selection already reflects the click; a release
    // below the rows then finds currentRow() at -1.
    if (event->button() == Qt::LeftButton)
        emit clickedAnywhere();
}

void EditList::keyPressEvent(QKeyEvent* event) {
    // The tick is always in column 0; taking that sibling lets Space work whichever cell of the
    // row has the focus.
    const QModelIndex tick = currentIndex().siblingAtColumn(0);
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && tick.isValid() &&
        (model()->flags(tick) & Qt::ItemIsUserCheckable)) {
        const bool on = tick.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The toggle goes through the model's setData, so the model does its own handling of the
        // tick, as for a click on the box.
        model()->setData(tick, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex EditList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // In QTableView, Home and End with Control move to the first and the last row; without it they
    // move along the columns.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}
