#pragma once

#include "store/filedigest.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// One file waiting on the import panel; a ticked file is stored by the next save.
struct ImportEntry {
    ImportEntry(QString file = {}, bool tick = true) : path(std::move(file)), ticked(tick) {}
    QString path;
    bool ticked;
    QString problem; // why the file cannot be used; such an entry is never saved
    QString taken;   // the day a photo was taken, as its file tells ("YYYY年MM月DD日")
    std::optional<FileDigest> digest; // made when another file may hold the same
    // What the file repeats, a picture of the library or an entry listed before
    // it, for its tool tip; such an entry is listed unticked and may be ticked.
    QString repeats;
    // Why the file seems not whole (cut short, damaged), though it can be used;
    // such an entry is listed unticked and may be ticked.
    QString damage;
};

// The check list of one half of the import panel: distinct paths in the user's
// order, each with a tick mark, and at most one current entry.
class ImportList : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<ImportEntry>& entries() const { return entries_; }
    int count() const { return int(entries_.size()); }
    int tickedCount() const;
    int current() const { return current_; } // -1 = none
    // The current entry's path with blanks and control characters trimmed; empty
    // when there is none.
    QString currentPath() const;

    void setCurrent(int row);
    void setTicked(int row, bool ticked);
    void setAllTicked(bool ticked);
    // Marks an entry as unusable: it is unticked, shown as such and its tool tip
    // gives the reason.
    void setProblem(int row, const QString& problem);
    const QString& problem(int row) const { return entries_[row].problem; }
    // The day the entry's photo was taken, shown in its tool tip.
    void setTaken(int row, const QString& taken);
    void setDigest(int row, const FileDigest& digest);
    // Marks an entry as a duplicate: it is unticked, shown as such and its tool
    // tip says what it repeats.
    void setRepeats(int row, const QString& repeats);
    // Marks an entry as one that seems not whole: it is unticked, shown as such
    // and its tool tip says why.
    void setDamage(int row, const QString& damage);
    // Appends the paths not yet listed (compared exactly), ticked, and makes the
    // first appended one current. progress(i) follows each chosen path. Returns
    // how many were appended; they are the last rows.
    int load(const QStringList& paths, const std::function<void(int)>& progress = {});
    // Both return whether anything moved; without a current entry nothing does.
    bool moveUp();
    bool moveDown();
    // Removes the current entry; the one after it, or else the new last one,
    // becomes current. Returns whether an entry was removed.
    bool removeCurrent();
    void replace(std::vector<ImportEntry> entries, int current);
    void clear() { replace({}, -1); }

signals:
    void currentChanged(int row);

private:
    bool move(int from, int to);
    // Sets one of the entry's marks and unticks it.
    void markUnticked(int row, QString ImportEntry::*mark, const QString& text);

    std::vector<ImportEntry> entries_;
    int current_ = -1;
    mutable QIcon duplicateMark_; // drawn when first shown
};

// Paths are trimmed like catalogue texts: leading and trailing codes 0 to 32 go.
QString TrimmedPath(const QString& path);
