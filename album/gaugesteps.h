#pragma once

#include <algorithm>
#include <functional>

// Hands positions on to a progress function about two hundred times over a run,
// and always at the end of a phase, so a walk over 100 000 records does not
// repaint the gauge 100 000 times.
class GaugeSteps {
public:
    using Progress = std::function<void(int)>;

    GaugeSteps(const Progress& progress, int maximum)
        : progress_(progress), step_(std::max(1, maximum / 200)) {}

    void step(int position) {
        if (progress_ && position - last_ >= step_)
            report(position);
    }
    void phaseEnd(int position) {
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
