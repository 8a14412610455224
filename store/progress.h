#pragma once

#include <algorithm>
#include <functional>

// A long operation's progress: its position up to the maximum its busy state
// began with. It may be called on the thread that does the work, whichever
// that is.
using Progress = std::function<void(int)>;

// Calls the progress function about two hundred times over a run, not once per
// row: the gauge repaints on every call.
class ProgressGauge {
public:
    ProgressGauge(const Progress& progress, int maximum)
        : progress_(progress), step_(std::max(1, maximum / 200)) {}
    void at(int position) {
        if (progress_ && position - last_ >= step_)
            report(position);
    }
    // Tells the position whatever the step: the end of a run or of a phase.
    void done(int position) {
        if (progress_)
            report(position);
    }

private:
    void report(int position) {
        last_ = position;
        progress_(position);
    }

    const Progress& progress_;
    int step_;
    int last_ = 0;
};
