#include "store/parallel.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// The threads every loop and busy operation borrows. A loop's calling thread
// makes items too, so a loop goes on even when every pool thread is taken.
QThreadPool& Workers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, 2 * QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

} // namespace

struct ParallelItems::State {
    State(int items, std::function<void(int)> maker)
        : count(items), make(std::move(maker)), made(size_t(items), 0), errors(size_t(items)) {}

    // Makes the next item the limit lets start, on this thread; false when there
    // is none. Called with the lock held, returns with it held.
    bool makeNext(std::unique_lock<std::mutex>& lock) {
        if (stopping || next >= std::min(limit, count))
            return false;
        const int i = next++;
        lock.unlock();
        try {
            make(i);
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
        lock.lock();
        made[size_t(i)] = 1;
        changed.notify_all();
        return true;
    }

    const int count;
    const std::function<void(int)> make;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> made;
    std::vector<std::exception_ptr> errors;
    int next = 0;  // the first item not started
    int limit = 0; // items below it may start
    int helpers = 0;
    bool stopping = false;
};

ParallelItems::ParallelItems(int count, int threads, int ahead, std::function<void(int)> make)
    : state_(std::make_shared<State>(std::max(0, count), std::move(make))) {
    if (count <= 0)
        return;
    threads = std::clamp(threads > 0 ? threads : QThread::idealThreadCount(), 1, count);
    ahead_ = ahead > 0 ? ahead : threads;
    state_->limit = std::min(count, ahead_);
    // A helper the pool starts late finds the loop stopped and leaves without
    // making anything.
    for (int h = 1; h < threads; ++h)
        Workers().start([state = state_] {
            std::unique_lock lock(state->mutex);
            ++state->helpers;
            while (!state->stopping && state->next < state->count)
                if (!state->makeNext(lock))
                    state->changed.wait(lock);
            --state->helpers;
            state->changed.notify_all();
        });
}

ParallelItems::~ParallelItems() {
    stop();
}

void ParallelItems::await(int i) {
    State& s = *state_;
    {
        std::unique_lock lock(s.mutex);
        if (const int limit = std::min(s.count, i + ahead_); s.limit < limit) {
            s.limit = limit;
            s.changed.notify_all();
        }
        while (!s.made[size_t(i)])
            if (!s.makeNext(lock))
                s.changed.wait(lock);
    }
    if (s.errors[size_t(i)])
        std::rethrow_exception(s.errors[size_t(i)]);
}

int ParallelItems::stop() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return s.helpers == 0; });
    return s.next;
}

void RunParallel(const ParallelLoop& loop) {
    ParallelItems items(loop.count, loop.threads, loop.ahead, loop.make);
    int at = 0;
    // What was made beyond the last item handed over goes.
    const auto stop = [&] {
        const int started = items.stop();
        if (loop.drop)
            for (int j = at + 1; j < started; ++j)
                loop.drop(j);
    };
    for (; at < loop.count; ++at) {
        bool go = false;
        try {
            items.await(at);
            go = !loop.take || loop.take(at);
        } catch (...) {
            stop();
            throw;
        }
        if (!go)
            break;
    }
    stop();
}

void RunBeside(const std::function<void()>& aside, const std::function<void()>& here) {
    // Item 1 stands for `here`, so that the loop has a second thread for `aside`.
    ParallelItems items(2, 2, 2, [&](int i) {
        if (i == 0)
            aside();
    });
    here();
    items.await(0);
}

void StartOnWorker(std::function<void()> work, std::function<void(std::exception_ptr)> finished) {
    Workers().start([work = std::move(work), finished = std::move(finished)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        finished(error);
    });
}
