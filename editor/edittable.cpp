/*
 * Presents an editor's rows to Qt views as a flat table: column 0 is the row's tick, and column k
 * shows columns_[k-1]. On construction the table registers as the rows' observer, so the session's
 * changes arrive as dataChanged signals or a full model reset. The destructor unregisters it.
 */
#include "editor/edittable.h"

EditTable::EditTable(EditRows& rows, std::vector<EditColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), columns_(std::move(columns)) {
    rows_.setObserver(this);
}

EditTable::~EditTable() {
    // Unregistering keeps the rows from calling back into a destroyed table.
    rows_.setObserver(nullptr);
}

int EditTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.count();
}

int EditTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size()) + 1;
}

QVariant EditTable::data(const QModelIndex& index, int role) const {
    // A row at or past the current count gives nothing, since a view may ask before a reset
    // reaches it.
    if (!index.isValid() || index.row() >= rows_.count())
        return {};
    if (index.column() == 0)
        return role == Qt::CheckStateRole
                   ? QVariant(rows_.ticked(index.row()) ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    // The tick takes column 0, so the list columns are shifted by one: column 3 reads columns_[2].
    const EditColumn& column = columns_[index.column() - 1];
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && column.tip))
        return FromGbk(column.text(index.row()));
    if (role == Qt::FontRole && column.narrowFont) {
        // Built once on first use and shared by every table.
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

bool EditTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Only a full Qt::Checked ticks the row; partially checked counts as unticked.
    rows_.setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags EditTable::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant EditTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section > int(columns_.size()))
        return {};
    // Column titles are UTF-8 literals, unlike the cells, which are GBK.
    return section == 0 ? QStringLiteral("选") : QString::fromUtf8(columns_[section - 1].title);
}

void EditTable::rowsChanged(int first, int last) {
    emit dataChanged(index(first, 0), index(last, int(columns_.size())));
}

void EditTable::ticksChanged(int first, int last) {
    // Only the tick column's check state is named, so views repaint no other cells.
    emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
}

void EditTable::rowsReset() {
    // An empty begin/end pair makes views drop everything they hold and read the count and cells
    // again.
    beginResetModel();
    endResetModel();
}
