#pragma once

#include "store/progress.h"

#include <vector>

// Whoever shows ticked rows. The rows tell it of every change themselves, so no
// caller has to remember to refresh the list after an edit.
class TickObserver {
public:
    virtual ~TickObserver() = default;
    virtual void rowsChanged(int first, int last) = 0;
    // Only the ticks of these rows changed.
    virtual void ticksChanged(int first, int last) = 0;
    virtual void rowsReset() = 0;
    // The rows are going away; nothing of them may be read any more.
    virtual void rowsGone() = 0;
};

// The rows of a report list with a tick each. Ticks belong to the list row, not
// to what the row shows, and are never saved.
class TickedRows {
public:
    TickedRows() = default;
    // A copy starts unobserved: a list shows one set of rows.
    TickedRows(const TickedRows& other) : ticks_(other.ticks_) {}
    TickedRows& operator=(const TickedRows& other) {
        ticks_ = other.ticks_;
        reset();
        return *this;
    }
    virtual ~TickedRows();

    int count() const { return int(ticks_.size()); }
    bool valid(int row) const { return row >= 0 && row < count(); }
    bool ticked(int row) const { return ticks_[row] != 0; }
    int tickedCount() const;
    // One entry per row, 1 where it is ticked.
    const std::vector<char>& ticks() const { return ticks_; }

    void setTicked(int row, bool on);
    void setAllTicked(bool on, const Progress& progress = {});
    // Starts over with `count` rows, every one ticked or none; the list shows
    // them afresh.
    void restart(int count, bool on);

    void setObserver(TickObserver* observer) { observer_ = observer; }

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
    TickObserver* observer_ = nullptr;
};
