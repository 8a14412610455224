#pragma once

#include "store/progress.h"

#include <atomic>
#include <functional>

class Prompts;

// What a long operation needs of the window: a disabled window with the wait
// cursor and the progress gauge.
class BusyHost {
public:
    virtual ~BusyHost() = default;
    virtual void beginBusy(int maximum) = 0;
    virtual void setProgress(int position) = 0;
    virtual void endBusy() = 0;
    // Runs the work on a worker while the window waits in its own event loop:
    // it repaints, its gauge follows the progress the work reports, the window
    // manager gets its answers, and input stays blocked. What the work throws is
    // thrown here. The work must not ask the user anything.
    virtual void runAside(const std::function<void(const Progress&)>& work) = 0;
    // The same with a "取消" button beside the gauge, which Escape presses too:
    // it sets `cancel`, which the work reads to end early and leave nothing
    // half made.
    virtual void runCancellable(const std::function<void(const Progress&)>& work,
                                std::atomic<bool>& cancel) = 0;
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
    // See BusyHost::runAside.
    void run(const std::function<void(const Progress&)>& work) { host_.runAside(work); }
    // See BusyHost::runCancellable.
    void runCancellable(const std::function<void(const Progress&)>& work,
                        std::atomic<bool>& cancel) {
        host_.runCancellable(work, cancel);
    }

private:
    BusyHost& host_;
};

// A busy operation whose whole work runs on a worker.
void RunBusy(BusyHost& host, int maximum, const std::function<void(const Progress&)>& work);

// Runs a user action; an error it throws is shown in the error box and the
// program goes on. Returns whether the action ran to its end.
bool RunGuarded(Prompts& prompts, const std::function<void()>& action);
