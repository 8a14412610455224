#pragma once

#include "piceditor/piceditormodel.h"

#include <QAbstractTableModel>

// EPLst's rows: a view over the editor model. Cells are made when the list paints
// them, so a catalogue of any size opens at once; column 0 holds the tick.
class PicEditTable : public QAbstractTableModel {
    Q_OBJECT
public:
    PicEditTable(PicEditorModel& model, QObject* parent)
        : QAbstractTableModel(parent), model_(model) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void reload();
    void rowChanged(int row);
    void allChanged();

private:
    PicEditorModel& model_;
};
