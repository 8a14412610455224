#pragma once

#include "editor/editsession.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <functional>
#include <vector>

// One column of an editor's list: its title, width in pixels and the GBK text of
// a row's cell. A column with a tip shows its text again as the tool tip, for a
// cell too narrow to show it whole.
struct EditColumn {
    const char* title;
    int width;
    std::function<QByteArray(int row)> text;
    bool tip = true;
    bool narrowFont = false;
};

// An editor's list rows: column 0 is the row's tick, the others are described by
// EditColumns. Cells are made when the list paints them, so a catalogue of any
// size opens at once. The session tells the table of its own changes.
class EditTable : public QAbstractTableModel, private EditObserver {
    Q_OBJECT
public:
    EditTable(EditRows& rows, std::vector<EditColumn> columns, QObject* parent);
    ~EditTable() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int width(int column) const { return column == 0 ? 24 : columns_[column - 1].width; }

private:
    void rowsChanged(int first, int last) override;
    void ticksChanged(int first, int last) override;
    void rowsReset() override;

    EditRows& rows_;
    std::vector<EditColumn> columns_;
};
