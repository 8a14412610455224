#include "piceditor/picedittable.h"

#include <QFont>

int PicEditTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : model_.count();
}

int PicEditTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PicEditorModel::ColumnCount;
}

QVariant PicEditTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= model_.count())
        return {};
    if (index.column() == PicEditorModel::ColTick)
        return role == Qt::CheckStateRole
                   ? QVariant(model_.ticked(index.row()) ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    if (role == Qt::DisplayRole)
        return FromGbk(model_.cell(index.row(), index.column()));
    if (role == Qt::FontRole && index.column() == PicEditorModel::ColDate) {
        // A whole date in the narrow column.
        QFont narrow;
        narrow.setPixelSize(10);
        narrow.setStretch(QFont::SemiCondensed);
        return narrow;
    }
    return {};
}

bool PicEditTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != PicEditorModel::ColTick || role != Qt::CheckStateRole)
        return false;
    model_.setTicked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags PicEditTable::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == PicEditorModel::ColTick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PicEditTable::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const titles[] = {"选",   "待删", "序号", "所属像册", "题目",
                                         "时间", "地点", "分类", "说明"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= PicEditorModel::ColumnCount)
        return {};
    return QString::fromUtf8(titles[section]);
}

void PicEditTable::reload() {
    beginResetModel();
    endResetModel();
}

void PicEditTable::rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, PicEditorModel::ColumnCount - 1));
}

void PicEditTable::allChanged() {
    if (model_.count() > 0)
        emit dataChanged(index(0, 0), index(model_.count() - 1, PicEditorModel::ColumnCount - 1));
}
