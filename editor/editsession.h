#pragma once

#include "store/choices.h"
#include "store/textfield.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <vector>

using EditProgress = std::function<void(int)>;

// Calls the progress function about two hundred times over a run, not once per
// row: the gauge repaints on every call.
class EditGauge {
public:
    EditGauge(const EditProgress& progress, int maximum)
        : progress_(progress), step_(std::max(1, maximum / 200)) {}
    void at(int position) {
        if (progress_ && position - last_ >= step_) {
            last_ = position;
            progress_(position);
        }
    }
    void done(int position) {
        if (progress_)
            progress_(position);
    }

private:
    const EditProgress& progress_;
    int step_;
    int last_ = 0;
};

// Whoever shows a session's rows. The session tells it of every change itself,
// so no caller has to remember to refresh the list after an edit.
class EditObserver {
public:
    virtual ~EditObserver() = default;
    virtual void rowsChanged(int first, int last) = 0;
    // Only the ticks of these rows changed.
    virtual void ticksChanged(int first, int last) = 0;
    virtual void rowsReset() = 0;
};

// What a list needs of an edit session whatever its records: the number of rows
// and the tick of each row. Ticks belong to the list row, not to the record, and
// are never saved.
class EditRows {
public:
    EditRows() = default;
    // A copy starts unobserved: a list shows one session.
    EditRows(const EditRows& other) : ticks_(other.ticks_) {}
    EditRows& operator=(const EditRows& other) {
        ticks_ = other.ticks_;
        reset();
        return *this;
    }
    virtual ~EditRows() = default;

    int count() const { return int(ticks_.size()); }
    bool ticked(int row) const { return ticks_[row] != 0; }
    void setTicked(int row, bool on) {
        ticks_[row] = on;
        if (observer_)
            observer_->ticksChanged(row, row);
    }
    void setAllTicked(bool on, const EditProgress& progress = {}) {
        EditGauge gauge(progress, count());
        for (int row = 0; row < count(); ++row) {
            ticks_[row] = on;
            gauge.at(row + 1);
        }
        if (observer_ && count() > 0)
            observer_->ticksChanged(0, count() - 1);
        gauge.done(count());
    }
    bool valid(int row) const { return row >= 0 && row < count(); }

    void setObserver(EditObserver* observer) { observer_ = observer; }

protected:
    void rowChanged(int row) {
        if (observer_)
            observer_->rowsChanged(row, row);
    }
    void allChanged() {
        if (observer_ && count() > 0)
            observer_->rowsChanged(0, count() - 1);
    }
    void reset() {
        if (observer_)
            observer_->rowsReset();
    }

    std::vector<char> ticks_;

private:
    EditObserver* observer_ = nullptr;
};

// How the order-number cell shows a number the user typed: as typed ("007"), or
// in decimal ("7").
enum class OrderCell { AsTyped, Decimal };

// A catalogue while its editor is open: the records as loaded and the working
// copy being edited, side by side at the same (0-based) row, with the list's
// ticks. Row is the editor's record: a delete mark `sc`, an order number `xh`
// and whatever the catalogue holds. Only the working copy changes by editing;
// restoring copies from the loaded one; re-ordering permutes both together.
template <class Row> class EditSession : public EditRows {
public:
    explicit EditSession(OrderCell orderCell) : orderCell_(orderCell) {}

    const Row& work(int row) const { return work_[row]; }
    const Row& loaded(int row) const { return loaded_[row]; }

    void setMark(int row, bool on) {
        work_[row].sc = on;
        rowChanged(row);
    }
    void setAllMarked(bool on, const EditProgress& progress = {}) {
        EditGauge gauge(progress, count());
        for (int row = 0; row < count(); ++row) {
            work_[row].sc = on;
            gauge.at(row + 1);
        }
        allChanged();
        gauge.done(count());
    }
    int remainingCount() const {
        return int(std::count_if(work_.begin(), work_.end(), [](const Row& r) { return !r.sc; }));
    }

    // The user's typing in the order-number edit: the text trimmed, "0" when
    // empty. A text that is not a whole number changes nothing and gives false.
    bool editOrderNumber(int row, const QByteArray& typed) {
        QByteArray text = TrimText(typed);
        if (text.isEmpty())
            text = "0";
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            return false;
        work_[row].xh = value;
        if (orderCell_ == OrderCell::AsTyped)
            typedOrder_[row] = text;
        rowChanged(row);
        return true;
    }
    QByteArray orderCell(int row) const {
        const auto typed = typedOrder_.find(row);
        return typed != typedOrder_.end() ? typed->second : QByteArray::number(work_[row].xh);
    }

    // Puts the loaded record back into the working copy, delete mark and order
    // number included. A row out of range is ignored.
    void restore(int row) {
        if (!valid(row))
            return;
        work_[row] = loaded_[row];
        typedOrder_.erase(row);
        rowChanged(row);
    }
    void restoreAll(const EditProgress& progress = {}) {
        const int n = count();
        EditGauge gauge(progress, 2 * n);
        for (int row = 0; row < n; ++row) {
            work_[row] = loaded_[row];
            gauge.at(row + 1);
        }
        ticks_.assign(n, 0);
        typedOrder_.clear();
        allChanged();
        gauge.done(2 * n);
    }

    // Stable re-order of both copies by the working records' keys: rows with
    // equal keys keep their order, as an exchange sort that swaps only on
    // "greater" keeps them. Ticks stay on their row positions or are cleared.
    // The gauge runs to 3 n.
    enum class Ticks { Stay, Clear };
    template <class KeyOf>
    void reorder(KeyOf keyOf, Ticks ticks, const EditProgress& progress = {}) {
        using Key = decltype(keyOf(work_[0]));
        const int n = count();
        EditGauge gauge(progress, 3 * n);
        struct Handle {
            Key key;
            int row;
        };
        std::vector<Handle> handles;
        handles.reserve(n);
        for (int row = 0; row < n; ++row) {
            handles.push_back({keyOf(work_[row]), row});
            gauge.at(row + 1);
        }
        std::stable_sort(handles.begin(), handles.end(),
                         [](const Handle& a, const Handle& b) { return a.key < b.key; });
        gauge.at(2 * n);
        std::vector<Row> work, loaded;
        work.reserve(n);
        loaded.reserve(n);
        for (const Handle& h : handles) {
            work.push_back(std::move(work_[h.row]));
            loaded.push_back(std::move(loaded_[h.row]));
        }
        work_.swap(work);
        loaded_.swap(loaded);
        if (ticks == Ticks::Clear)
            ticks_.assign(n, 0);
        typedOrder_.clear();
        reset();
        gauge.done(3 * n);
    }

    // The nearest row above or below `from` that passes; -1 when none.
    int find(int from, bool upward, const std::function<bool(int)>& passes) const {
        if (upward) {
            for (int row = std::min(from, count()) - 1; row >= 0; --row)
                if (passes(row))
                    return row;
        } else {
            for (int row = std::max(from + 1, 0); row < count(); ++row)
                if (passes(row))
                    return row;
        }
        return -1;
    }

    // Batch entry: `set` stores the value into every ticked row's working record.
    template <class Set> void batch(Set set) {
        for (int row = 0; row < count(); ++row)
            if (ticks_[row])
                set(work_[row]);
        allChanged();
    }

    // Changes one working record and tells the list.
    template <class Change> void change(int row, Change change) {
        change(work_[row]);
        rowChanged(row);
    }

protected:
    void start(std::vector<Row> rows) {
        loaded_ = std::move(rows);
        work_ = loaded_;
        ticks_.assign(loaded_.size(), 0);
        typedOrder_.clear();
        reset();
    }
    void close() { start({}); }

private:
    OrderCell orderCell_;
    std::vector<Row> loaded_, work_;
    // The order-number cell shows the text as typed until the row is refilled.
    std::unordered_map<int, QByteArray> typedOrder_;
};

// A pick list of batch entry: filled on load, and a batch value joins it once.
class PickList {
public:
    PickList() = default;
    explicit PickList(const ChoiceList& filled) : items_(filled.items()) {}
    const QList<QByteArray>& items() const { return items_; }
    // Returns whether the value was new.
    bool offer(const QByteArray& value) {
        if (items_.contains(value))
            return false;
        items_.append(value);
        return true;
    }

private:
    QList<QByteArray> items_;
};
