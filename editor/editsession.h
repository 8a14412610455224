#pragma once

#include "store/choices.h"
#include "store/textfield.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <numeric>
#include <type_traits>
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
// and whatever the catalogue holds, with savedAlike() telling whether a save
// writes two of them alike. Only the working copy changes by editing;
// restoring copies from the loaded one; re-ordering moves both together.
template <class Row> class EditSession : public EditRows {
public:
    explicit EditSession(OrderCell orderCell) : orderCell_(orderCell) {}

    const Row& work(int row) const { return at(row).work; }
    const Row& loaded(int row) const { return at(row).loaded; }

    void setMark(int row, bool on) {
        at(row).work.sc = on;
        rowChanged(row);
    }
    void setAllMarked(bool on, const EditProgress& progress = {}) {
        EditGauge gauge(progress, count());
        for (int row = 0; row < count(); ++row) {
            at(row).work.sc = on;
            gauge.at(row + 1);
        }
        allChanged();
        gauge.done(count());
    }
    // Whether a save would write anything but what was loaded: a record was
    // changed or marked, or the rows were re-ordered. An edit undone, by
    // restoring or by typing the old text again, is no change.
    bool modified() const {
        for (int row = 0; row < int(order_.size()); ++row)
            if (order_[row] != row)
                return true;
        return std::any_of(records_.begin(), records_.end(),
                           [](const Both& r) { return !r.work.savedAlike(r.loaded); });
    }

    int remainingCount() const {
        return int(std::count_if(records_.begin(), records_.end(),
                                 [](const Both& r) { return !r.work.sc; }));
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
        at(row).work.xh = value;
        if (orderCell_ == OrderCell::AsTyped)
            typedOrder_[row] = text;
        rowChanged(row);
        return true;
    }
    QByteArray orderCell(int row) const {
        const auto typed = typedOrder_.find(row);
        return typed != typedOrder_.end() ? typed->second : QByteArray::number(at(row).work.xh);
    }

    // Puts the loaded record back into the working copy, delete mark and order
    // number included. A row out of range is ignored.
    void restore(int row) {
        if (!valid(row))
            return;
        at(row).work = at(row).loaded;
        typedOrder_.erase(row);
        rowChanged(row);
    }
    void restoreAll(const EditProgress& progress = {}) {
        const int n = count();
        EditGauge gauge(progress, 2 * n);
        for (int row = 0; row < n; ++row) {
            at(row).work = at(row).loaded;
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
        using Key = decltype(keyOf(at(0).work));
        const int n = count();
        EditGauge gauge(progress, 3 * n);
        struct Handle {
            Key key;
            int row;
        };
        std::vector<Handle> handles;
        handles.reserve(n);
        for (int row = 0; row < n; ++row) {
            handles.push_back({keyOf(at(row).work), row});
            gauge.at(row + 1);
        }
        if constexpr (std::is_integral_v<Key> && sizeof(Key) == 4) {
            // Whole numbers go by a stable radix sort, a byte at a time from the
            // lowest and only over the bytes in which they differ: linear in the
            // number of rows.
            std::int64_t low = 0, high = 0;
            if (n > 0) {
                const auto [least, most] = std::minmax_element(
                    handles.begin(), handles.end(),
                    [](const Handle& a, const Handle& b) { return a.key < b.key; });
                low = least->key;
                high = most->key;
            }
            const std::uint32_t span = std::uint32_t(high - low);
            std::vector<Handle> other(handles.size());
            for (int shift = 0; shift < 32 && (span >> shift) != 0; shift += 8) {
                auto digit = [&](const Handle& h) {
                    return (std::uint32_t(std::int64_t(h.key) - low) >> shift) & 0xFFu;
                };
                std::array<int, 257> start{};
                for (const Handle& h : handles)
                    ++start[digit(h) + 1];
                for (int d = 0; d < 256; ++d)
                    start[d + 1] += start[d];
                for (const Handle& h : handles)
                    other[start[digit(h)]++] = h;
                handles.swap(other);
            }
        } else {
            std::stable_sort(handles.begin(), handles.end(),
                             [](const Handle& a, const Handle& b) { return a.key < b.key; });
        }
        gauge.at(2 * n);
        // Only the row order changes: the records stay where they are.
        for (int i = 0; i < n; ++i)
            handles[i].row = order_[handles[i].row];
        for (int i = 0; i < n; ++i)
            order_[i] = handles[i].row;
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
                set(at(row).work);
        allChanged();
    }

    // Changes one working record and tells the list.
    template <class Change> void change(int row, Change change) {
        change(at(row).work);
        rowChanged(row);
    }

protected:
    void start(std::vector<Row> rows) {
        records_.clear();
        records_.reserve(rows.size());
        for (Row& row : rows)
            records_.push_back({row, std::move(row)});
        order_.resize(records_.size());
        std::iota(order_.begin(), order_.end(), 0);
        ticks_.assign(records_.size(), 0);
        typedOrder_.clear();
        reset();
    }
    void close() { start({}); }

private:
    OrderCell orderCell_;
    // A record's working and loaded copies, side by side in catalogue order; the
    // list shows them in `order_`, which is all that re-ordering permutes.
    struct Both {
        Row work, loaded;
    };
    Both& at(int row) { return records_[order_[row]]; }
    const Both& at(int row) const { return records_[order_[row]]; }
    std::vector<Both> records_;
    std::vector<int> order_;
    // The order-number cell shows the text as typed until the row is refilled.
    std::unordered_map<int, QByteArray> typedOrder_;
};

// A pick list of batch entry: filled on load, and a batch value joins it once.
class PickList {
public:
    PickList() = default;
    explicit PickList(const ChoiceList& filled) : items_(filled.items()) {}
    const QList<QByteArray>& items() const { return items_; }
    void offer(const QByteArray& value) {
        if (!items_.contains(value))
            items_.append(value);
    }

private:
    QList<QByteArray> items_;
};
