#pragma once

#include <algorithm>
#include <functional>

class Prompts;

// A long operation's progress: its position up to the maximum its busy state
// began with.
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

// What a long operation needs of the window: a disabled window with the wait
// cursor and the progress gauge.
class BusyHost {
public:
    virtual ~BusyHost() = default;
    virtual void beginBusy(int maximum) = 0;
    virtual void setProgress(int position) = 0;
    virtual void endBusy() = 0;
};

// The busy state for the length of a scope: it ends when the scope ends, also
// when the operation throws.
class BusyScope {
public:
    BusyScope(BusyHost& host, int maximum) : host_(host) { host_.beginBusy(maximum); }
    ~BusyScope() { host_.endBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    void progress(int position) { host_.setProgress(position); }

private:
    BusyHost& host_;
};

// Runs a user action; an error it throws is shown in the error box and the
// program goes on. Returns whether the action ran to its end.
bool RunGuarded(Prompts& prompts, const std::function<void()>& action);
