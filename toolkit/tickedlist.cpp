/*
 * Presents a TickedRows as a Qt table model and shows it in a table view that behaves as a report
 * list. TickedTable registers itself as the rows' observer and turns their change notices into
 * dataChanged signals or model resets. Between hold() and release() it keeps reporting the row
 * count taken by hold() and merges all notices into the strongest one. TickedList takes ownership
 * of its table and sizes the columns from the table's widths. It turns every selection change into
 * currentChanged(), adjusts mouse and key handling, and shares spare width among the widening
 * columns on each resize.
 */
#include "toolkit/tickedlist.h"

#include "store/textfield.h"
#include "toolkit/widgets.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <algorithm>

TickedTable::TickedTable(TickedRows& rows, std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(&rows), columns_(std::move(columns)) {
    // Registering here routes every change of the rows to this table; the destructor and
    // rowsGone() undo the link.
    rows_->setObserver(this);
}

TickedTable::~TickedTable() {
    // rows_ is null once rowsGone() has run, and then there is nothing to unregister from.
    if (rows_)
        rows_->setObserver(nullptr);
}

int TickedTable::rowCount(const QModelIndex& parent) const {
    // While held, views see the count taken by hold(), never rows added or removed on another
    // thread before release().
    if (held_)
        return parent.isValid() ? 0 : heldCount_;
    return parent.isValid() || !rows_ ? 0 : rows_->count();
}

int TickedTable::columnCount(const QModelIndex& parent) const {
    // One column more than columns_: column 0 is the tick.
    return parent.isValid() ? 0 : int(columns_.size()) + 1;
}

QVariant TickedTable::data(const QModelIndex& index, int role) const {
    // The row check also covers a null rows_, whose rowCount() is 0, so rows_ is dereferenced only
    // below it.
    if (held_ || !index.isValid() || index.row() >= rowCount())
        return {};
    const ListColumn* column = index.column() == 0 ? nullptr : &columns_[index.column() - 1];
    // A tip joins the cell's own text (columns with tip set, non-empty text) and the row's tip,
    // one per line; with neither there is no tip.
    if (role == Qt::ToolTipRole) {
        QStringList lines;
        if (column && column->tip)
            if (const QString text = FromGbk(column->text(index.row())); !text.isEmpty())
                lines << text;
        if (rowTip_)
            lines << rowTip_(index.row());
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    if (!column)
        return role == Qt::CheckStateRole
                   ? QVariant(rows_->ticked(index.row()) ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    if (role == Qt::DisplayRole)
        return FromGbk(column->text(index.row()));
    if (role == Qt::FontRole && column->narrowFont) {
        // Built once and shared by every narrow cell.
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

bool TickedTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the tick of column 0 can be set, and never while held.
    if (held_ || !index.isValid() || index.row() >= rowCount() || index.column() != 0 ||
        role != Qt::CheckStateRole)
        return false;
    rows_->setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TickedTable::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TickedTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // Section n is columns_[n - 1], so columns_.size() itself is still a valid section.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section > int(columns_.size()))
        return {};
    return section == 0 ? QStringLiteral("选") : QString::fromUtf8(columns_[section - 1].title);
}

void TickedTable::hold() {
    // Taken before held_ is set, so this is the live count.
    heldCount_ = rowCount();
    heldChange_ = Held::Unchanged;
    held_ = true;
}

void TickedTable::release() {
    if (!held_)
        return;
    // A count that changed is a reset, however the rows told it.
    Held change = rows_ && rows_->count() == heldCount_ ? heldChange_ : Held::Reset;
    // With no rows there is nothing to repaint, and ticksChanged(0, -1) would name no valid range.
    // Example: held at 5 rows, a tick and then a row change leave Rows, so rows 0 to 4 are
    // repainted; had the count become 6, the view is reset.
    if (heldCount_ == 0 && change != Held::Reset)
        change = Held::Unchanged;
    // Cleared before telling, so the calls below emit instead of noting the change again.
    held_ = false;
    switch (change) {
    case Held::Unchanged:
        break;
    case Held::Ticks:
        ticksChanged(0, heldCount_ - 1);
        break;
    case Held::Rows:
        rowsChanged(0, heldCount_ - 1);
        break;
    case Held::Reset:
        beginResetModel();
        endResetModel();
        break;
    }
}

bool TickedTable::noted(Held change) {
    // Held runs from weakest to strongest, so max keeps the change that covers every noted one:
    // Ticks then Rows leaves Rows; anything with Reset leaves Reset.
    if (held_)
        heldChange_ = std::max(heldChange_, change);
    return held_;
}

void TickedTable::rowsChanged(int first, int last) {
    if (noted(Held::Rows))
        return;
    // The last column index is columns_.size(), since column 0 is the tick.
    emit dataChanged(index(first, 0), index(last, int(columns_.size())));
}

void TickedTable::ticksChanged(int first, int last) {
    if (noted(Held::Ticks))
        return;
    emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
}

void TickedTable::rowsReset() {
    if (noted(Held::Reset))
        return;
    beginResetModel();
    endResetModel();
}

void TickedTable::rowsGone() {
    // While held only the pointer goes; release() then finds rows_ null and resets.
    if (noted(Held::Reset)) {
        rows_ = nullptr;
        return;
    }
    // Clearing rows_ inside the reset makes views that ask again afterwards find no rows.
    beginResetModel();
    rows_ = nullptr;
    endResetModel();
}

TickedList::TickedList(const char* name, TickedTable* table, QWidget* parent)
    : QTableView(parent), table_(table) {
    setObjectName(QLatin1String(name));
    setModel(table);
    // From here the view owns the table.
    table->setParent(this);
    std::vector<int> widths;
    for (int c = 0; c < table->columnCount(); ++c)
        widths.push_back(table->width(c));
    SetUpReportList(this, widths);
    // A mouse press makes its row current before selecting it: whatever follows
    // the current row follows the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TickedList::currentChanged);
}

int TickedList::currentRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    // A selection beyond the rows the model now reports counts as none.
    return selected.isEmpty() || selected.first().row() >= model()->rowCount()
               ? -1
               : selected.first().row();
}

void TickedList::makeCurrent(int row) {
    // Selecting the row already selected changes no selection, so selectionChanged would not fire;
    // the signal is then emitted by hand.
    const bool unchanged = currentRow() == row;
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    if (unchanged)
        emit currentChanged();
}

void TickedList::showCurrent() {
    const int row = currentRow();
    if (row >= 0)
        scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

void TickedList::mousePressEvent(QMouseEvent* event) {
    // A right press below the last row is swallowed, so the selection stays as it was.
    if (event->button() == Qt::RightButton && !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TickedList::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // Emitted after the base class has updated the selection, so receivers see the click's result.
    if (event->button() == Qt::LeftButton)
        emit clickedAnywhere();
}

void TickedList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex tick = currentIndex().siblingAtColumn(0);
    // Only plain Space toggles the tick; with a modifier the key goes to the base class.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && tick.isValid() &&
        (model()->flags(tick) & Qt::ItemIsUserCheckable)) {
        const bool on = tick.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model()->setData(tick, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TickedList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // QTableView goes to the first or last row only with Control held, so plain Home and End get
    // it added.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void TickedList::widenColumnsPast(int width) {
    // A width of zero or less makes widenColumns() do nothing.
    laidOutWidth_ = width;
    widenColumns();
}

void TickedList::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    widenColumns();
}

void TickedList::widenColumns() {
    if (laidOutWidth_ <= 0)
        return;
    // A list narrower than the laid-out width gets no extra, and every column keeps its table
    // width.
    const int extra = std::max(0, width() - laidOutWidth_);
    int shared = 0;
    for (int c = 0; c < table_->columnCount(); ++c)
        if (table_->widens(c))
            shared += table_->width(c);
    // Cumulative rounding: the columns together take exactly the extra width.
    int given = 0, sharedSoFar = 0;
    for (int c = 0; c < table_->columnCount(); ++c) {
        if (!table_->widens(c)) {
            setColumnWidth(c, table_->width(c));
            continue;
        }
        sharedSoFar += table_->width(c);
        // Example: extra 10 over three widening columns of 100: upTo is 3, 6 and 10, so they grow
        // by 3, 3 and 4. qint64 keeps extra times the running width from overflowing int.
        const int upTo = shared > 0 ? int(qint64(extra) * sharedSoFar / shared) : 0;
        setColumnWidth(c, table_->width(c) + upTo - given);
        given = upTo;
    }
}
