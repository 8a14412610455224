#pragma once

#include "store/progress.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

// Work on several threads that gives what one item at a time would give: the
// items are made on up to `threads` threads (0: one per core; the calling
// thread is one of them) and handed over on the calling thread, in order.
struct ParallelLoop {
    int count = 0;
    int threads = 0;
    // How far beyond the item being handed over an item may start (0: as many
    // as there are threads), so that a stop leaves little made for nothing.
    int ahead = 0;
    // Makes item i, on any of the threads; it keeps what it made itself, in a
    // slot of its own per item.
    std::function<void(int)> make;
    // Runs on the calling thread once item i and every item before it were
    // handed over; returns false to stop: no item starts after it. None: every
    // item is made.
    std::function<bool(int)> take;
    // Runs on the calling thread for every item started beyond a stop (or beyond
    // an item that threw), so that what it made can go.
    std::function<void(int)> drop;
};

// The loop as an object, for a caller that takes the items in a loop of its
// own: await(i) in order, stop() when done or giving up. Items start at most
// `ahead` beyond the one awaited (0: as many as there are threads).
class ParallelItems {
public:
    ParallelItems(int count, int threads, int ahead, std::function<void(int)> make);
    // Stops, so that no item is made once it is gone.
    ~ParallelItems();
    ParallelItems(const ParallelItems&) = delete;
    ParallelItems& operator=(const ParallelItems&) = delete;

    // Waits until item i is made, making items on this thread meanwhile; throws
    // what make(i) threw.
    void await(int i);
    // No item starts any more; returns when none is being made, with the number
    // of items started: those after the last awaited one were made for nothing.
    int stop();

private:
    struct State;
    std::shared_ptr<State> state_;
    int ahead_ = 1;
};

// Runs the loop and returns when it ended or stopped. An exception thrown by
// make(i) is thrown here when i's turn comes, one thrown by take(i) likewise;
// either way the items made beyond i are dropped first.
void RunParallel(const ParallelLoop& loop);

// The common case: every item made, the results in order, progress(i + 1)
// after item i.
template <class Result>
std::vector<Result> MakeInParallel(int count, int threads, const std::function<Result(int)>& make,
                                   const Progress& progress = {}) {
    std::vector<Result> results(size_t(count > 0 ? count : 0));
    // Nothing stops it, so every item may start at once.
    RunParallel({count,
                 threads,
                 count,
                 [&](int i) { results[size_t(i)] = make(i); },
                 [&](int i) {
                     if (progress)
                         progress(i + 1);
                     return true;
                 },
                 {}});
    return results;
}

// Runs `aside` on another thread while this thread runs `here`, and returns
// when both ended; throws what `here` threw, or else what `aside` threw. When no
// thread is free, `aside` runs here after `here`.
void RunBeside(const std::function<void()>& aside, const std::function<void()>& here);

// Starts `work` on a worker thread and returns at once; `finished` follows on
// that thread with what `work` threw (null when it returned). The busy window
// runs its operations this way while it waits in its own event loop.
void StartOnWorker(std::function<void()> work, std::function<void(std::exception_ptr)> finished);
