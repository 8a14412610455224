/*
 * Serves import entries to Qt views as a flat, checkable list model, with one tick per path and at
 * most one current row. The problem, damage and repeats marks decide a row's tool tip, icon and
 * colour, and whether the row can be ticked. The problem mark is strongest, then damage, then
 * repeats. Changes to the current row are announced through currentChanged, separately from the
 * model's own signals. load, move, removeCurrent and replace are the only methods that change the
 * rows, and each resets current afterwards.
 */
#include "import/importlist.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QStyle>

namespace {

const QColor kProblemColour(170, 0, 0);
const QColor kDuplicateColour(0, 95, 170);
const QColor kDamageColour(160, 82, 0);

// Two overlapping sheets: the file is a copy of one already there.
QIcon DuplicateMark() {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(kDuplicateColour, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRect(1, 1, 8, 9));
    p.setBrush(QColor(205, 225, 245));
    p.drawRect(QRect(4, 4, 8, 9));
    // The painter is ended before the pixmap is handed to QIcon, so the icon gets the finished
    // drawing.
    p.end();
    return QIcon(pixmap);
}

} // namespace

int ImportList::rowCount(const QModelIndex& parent) const {
    // Only the invalid root has rows; an item has no children.
    return parent.isValid() ? 0 : count();
}

QVariant ImportList::data(const QModelIndex& index, int role) const {
    // The row check stops an index that outlived a removal from reading past entries_.
    if (!index.isValid() || index.row() >= count())
        return {};
    const ImportEntry& e = entries_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return e.path;
    case Qt::ToolTipRole: {
        // An unusable entry's tip gives only its reason; its date, damage and repeats lines are
        // left out.
        if (!e.problem.isEmpty())
            return e.path + QLatin1Char('\n') + e.problem;
        QString tip = e.path;
        if (!e.taken.isEmpty())
            tip += QStringLiteral("\n拍摄日期：") + e.taken;
        if (!e.damage.isEmpty())
            tip += QLatin1Char('\n') + e.damage;
        if (!e.repeats.isEmpty())
            tip += QLatin1Char('\n') + e.repeats;
        return tip;
    }
    case Qt::CheckStateRole:
        return e.ticked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (!e.problem.isEmpty() || !e.damage.isEmpty())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        if (!e.repeats.isEmpty()) {
            // The icon is drawn on first use from this const method, which is why the member is
            // mutable.
            if (duplicateMark_.isNull())
                duplicateMark_ = DuplicateMark();
            return duplicateMark_;
        }
        return {};
    case Qt::ForegroundRole:
        if (!e.problem.isEmpty())
            return kProblemColour;
        if (!e.damage.isEmpty())
            return kDamageColour;
        if (!e.repeats.isEmpty())
            return kDuplicateColour;
        return {};
    default:
        return {};
    }
}

bool ImportList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any state other than Checked, PartiallyChecked included, counts as unticked.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ImportList::flags(const QModelIndex& index) const {
    const Qt::ItemFlags plain = QAbstractListModel::flags(index);
    const bool usable =
        index.isValid() && index.row() < count() && entries_[index.row()].problem.isEmpty();
    return usable ? plain | Qt::ItemIsUserCheckable : plain;
}

int ImportList::tickedCount() const {
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [](const ImportEntry& e) { return e.ticked; }));
}

QString ImportList::currentPath() const {
    return current_ < 0 ? QString() : TrimmedPath(entries_[current_].path);
}

void ImportList::setCurrent(int row) {
    // -1 clears the current row; setting the same row again emits nothing.
    if (row < -1 || row >= count() || row == current_)
        return;
    current_ = row;
    emit currentChanged(current_);
}

void ImportList::setTicked(int row, bool ticked) {
    if (row < 0 || row >= count() || entries_[row].ticked == ticked)
        return;
    // Unticking is always allowed; ticking an entry with a problem is refused.
    if (ticked && !entries_[row].problem.isEmpty())
        return;
    entries_[row].ticked = ticked;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ImportList::setAllTicked(bool ticked) {
    for (ImportEntry& e : entries_)
        e.ticked = ticked && e.problem.isEmpty();
    if (!entries_.empty())
        emit dataChanged(index(0), index(count() - 1), {Qt::CheckStateRole});
}

void ImportList::setTaken(int row, const QString& taken) {
    if (row < 0 || row >= count())
        return;
    entries_[row].taken = taken;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::ToolTipRole});
}

void ImportList::setDigest(int row, const FileDigest& digest) {
    // No signal is sent, because data() never shows the digest.
    if (row >= 0 && row < count())
        entries_[row].digest = digest;
}

void ImportList::markUnticked(int row, QString ImportEntry::*mark, const QString& text) {
    if (row < 0 || row >= count())
        return;
    entries_[row].*mark = text;
    entries_[row].ticked = false;
    const QModelIndex i = index(row);
    // No role list is given, because text, tick, icon and colour may all change.
    emit dataChanged(i, i);
}

void ImportList::setRepeats(int row, const QString& repeats) {
    markUnticked(row, &ImportEntry::repeats, repeats);
}

void ImportList::setDamage(int row, const QString& damage) {
    markUnticked(row, &ImportEntry::damage, damage);
}

void ImportList::setProblem(int row, const QString& problem) {
    markUnticked(row, &ImportEntry::problem, problem);
}

int ImportList::load(const QStringList& paths, const std::function<void(int)>& progress) {
    // Seeding with the listed paths drops both paths already listed and repeats within paths.
    // Paths are compared untrimmed. Example: listed {a}, paths {a,b,b} gives fresh {b}, returns 1,
    // and progress runs with 0, 1 and 2.
    QSet<QString> listed;
    for (const ImportEntry& e : entries_)
        listed.insert(e.path);
    QStringList fresh;
    for (int i = 0; i < paths.size(); ++i) {
        if (!listed.contains(paths[i])) {
            listed.insert(paths[i]);
            fresh << paths[i];
        }
        if (progress)
            progress(i);
    }
    if (fresh.isEmpty())
        return 0;
    const int first = count();
    // The new rows are first..first+fresh-1 and are announced before they are pushed.
    beginInsertRows({}, first, first + int(fresh.size()) - 1);
    for (const QString& p : fresh)
        entries_.push_back({p, true});
    endInsertRows();
    setCurrent(first);
    return int(fresh.size());
}

bool ImportList::move(int from, int to) {
    if (from < 0 || to < 0 || to >= count())
        return false;
    // Qt counts the destination of a move as the row before which the entry lands.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // A swap equals a one-row move only because moveUp and moveDown pass adjacent rows.
    std::swap(entries_[from], entries_[to]);
    endMoveRows();
    setCurrent(to);
    return true;
}

bool ImportList::moveUp() {
    // moveDown at the last row fails inside move, because to equals count.
    return current_ > 0 && move(current_, current_ - 1);
}

bool ImportList::moveDown() {
    return current_ >= 0 && move(current_, current_ + 1);
}

bool ImportList::removeCurrent() {
    if (current_ < 0)
        return false;
    const int row = current_;
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    // Clearing current_ first makes the setCurrent below always emit, even for the same row
    // number. Example: removing row 3 of 4 leaves 3 rows, so min(3,2)=2 becomes current. Removing
    // the only row gives -1 and emits nothing.
    current_ = -1;
    endRemoveRows();
    setCurrent(std::min(row, count() - 1));
    return true;
}

void ImportList::replace(std::vector<ImportEntry> entries, int current) {
    beginResetModel();
    entries_ = std::move(entries);
    current_ = -1;
    endResetModel();
    setCurrent(current);
    // setCurrent skips an out-of-range row or -1, so views are told explicitly that there is no
    // current row.
    if (current_ == -1)
        emit currentChanged(-1);
}

QString TrimmedPath(const QString& path) {
    qsizetype begin = 0, end = path.size();
    // Codes 0 to 32 are space and control characters; "  a.jpg\n" gives "a.jpg".
    while (begin < end && path[begin].unicode() <= 32)
        ++begin;
    while (end > begin && path[end - 1].unicode() <= 32)
        --end;
    return path.mid(begin, end - begin);
}
