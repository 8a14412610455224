/*
 * Exposes PicEditorModel to Qt's table view as a flat table and adds the list widget's own mouse
 * and key handling. The table reads each cell from the model when asked and writes back only the
 * tick in column ColTick. The panel announces changes through reload, rowChanged and
 * columnChanged.
 */
#include "piceditor/picedittable.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>

int PicEditTable::rowCount(const QModelIndex& parent) const {
    // A valid parent would mean a child row; the table is flat, so it has none.
    return parent.isValid() ? 0 : model_.count();
}

int PicEditTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PicEditorModel::ColumnCount;
}

QVariant PicEditTable::data(const QModelIndex& index, int role) const {
    // An index left over from before a reload can point past the current count, so it is answered
    // with nothing.
    if (!index.isValid() || index.row() >= model_.count())
        return {};
    if (index.column() == PicEditorModel::ColTick)
        return role == Qt::CheckStateRole
                   ? QVariant(model_.ticked(index.row()) ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    // The tool tip shows a text that its narrow column cuts.
    const bool text =
        index.column() >= PicEditorModel::ColAlbum && index.column() <= PicEditorModel::ColCategory;
    // Every column except the tick shows its model text as a display value. Only the
    // album-to-category columns add it as a tool tip.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && text))
        return FromGbk(model_.cell(index.row(), index.column()));
    if (role == Qt::FontRole && index.column() == PicEditorModel::ColDate) {
        // As much of the date as its narrow column can show.
        static const QFont narrow = [] {
            QFont font;
            font.setPixelSize(10);
            font.setStretch(QFont::SemiCondensed);
            return font;
        }();
        return narrow;
    }
    return {};
}

bool PicEditTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the tick column is writable. Any other edit is refused, and the model is left
    // unchanged.
    if (!index.isValid() || index.column() != PicEditorModel::ColTick || role != Qt::CheckStateRole)
        return false;
    model_.setTicked(index.row(), value.toInt() == Qt::Checked);
    // Only the check state is announced, so views redraw just the tick.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags PicEditTable::flags(const QModelIndex& index) const {
    // No column is editable in place. Text changes go through the panel's form.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == PicEditorModel::ColTick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PicEditTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // The titles array must have one entry per column below ColumnCount, since section indexes it
    // directly.
    static const char* const titles[] = {"选",   "待删", "序号", "所属像册", "题目",
                                         "时间", "地点", "分类", "说明"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= PicEditorModel::ColumnCount)
        return {};
    return QString::fromUtf8(titles[section]);
}

void PicEditTable::reload() {
    // An empty reset makes every view ask again for the row count and every cell.
    beginResetModel();
    endResetModel();
}

void PicEditTable::rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, PicEditorModel::ColumnCount - 1));
}

void PicEditTable::columnChanged(int column) {
    // With no rows, index(-1, column) would be invalid, so nothing is announced.
    if (model_.count() > 0)
        emit dataChanged(index(0, column), index(model_.count() - 1, column));
}

void PicEditList::mousePressEvent(QMouseEvent* event) {
    // A right click below the rows is consumed without reaching the table view, so the current
    // selection stays for the popup menu.
    if (event->button() == Qt::RightButton && !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void PicEditList::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // The base handler runs first, so the selection is settled before the panel hears of the
    // click.
    if (event->button() == Qt::LeftButton)
        emit clickedAnywhere();
}

void PicEditList::keyPressEvent(QKeyEvent* event) {
    // The tick lives in column 0, so the row's tick is found from whichever cell is current.
    const QModelIndex tick = currentIndex().siblingAtColumn(0);
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && tick.isValid() &&
        (model()->flags(tick) & Qt::ItemIsUserCheckable)) {
        const bool on = tick.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model()->setData(tick, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex PicEditList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // In a table view, Ctrl+Home and Ctrl+End reach the first and last row. Adding Ctrl makes the
    // plain keys do the same.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}
