/*
 * Keeps one tick byte per list row and tells the observer of each change: one row at a time, every
 * row at once with progress reported, or a fresh start with a new row count that makes the list
 * reset.
 */
#include "store/tickedrows.h"

#include <algorithm>

TickedRows::~TickedRows() {
    if (observer_)
        observer_->rowsGone();
}

int TickedRows::tickedCount() const {
    return int(std::count(ticks_.begin(), ticks_.end(), 1));
}

void TickedRows::setTicked(int row, bool on) {
    ticks_[row] = on ? 1 : 0;
    if (observer_)
        observer_->ticksChanged(row, row);
}

void TickedRows::setAllTicked(bool on, const Progress& progress) {
    ProgressGauge gauge(progress, count());
    for (int row = 0; row < count(); ++row) {
        ticks_[row] = on ? 1 : 0;
        gauge.at(row + 1);
    }
    // With no rows there is no range from 0 to count() - 1 to report.
    if (observer_ && count() > 0)
        observer_->ticksChanged(0, count() - 1);
    gauge.done(count());
}

void TickedRows::restart(int count, bool on) {
    ticks_.assign(count, on ? 1 : 0);
    reset();
}
