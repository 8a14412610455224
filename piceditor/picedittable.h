#pragma once

#include "piceditor/piceditormodel.h"

#include <QAbstractTableModel>
#include <QTableView>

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
    // One notice for a whole column, whatever the number of rows.
    void columnChanged(int column);

private:
    PicEditorModel& model_;
};

// The list itself. A click anywhere in it, below the last row too, is reported by
// clickedAnywhere(): a left click there leaves no row selected and the panel then
// selects the first row. A right click below the rows keeps the selection, so the
// popup menu still acts on the current picture. The space bar ticks the current
// row whichever of its cells holds the focus, and Home and End go to the first
// and the last picture rather than to the first and the last column.
class PicEditList : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

signals:
    void clickedAnywhere();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};
