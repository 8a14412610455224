/*
 * Tests the helpers that spread work over threads. MakeInParallel builds a vector of results by
 * index and reports progress. RunParallel makes items on worker threads and hands them to a take
 * callback in index order within a window; items made past a stop are given to a drop callback.
 * RunBeside runs one function beside the caller while the caller runs another. The tests check
 * that results and progress match a one-at-a-time run, that work really overlaps, and that stops
 * and exceptions drop the right items and reach the caller.
 */
#include "store/error.h"
#include "store/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

TEST(ParallelLoop, GivesWhatOneAtATimeGivesInOrder) {
    // Zero threads is among the settings checked and gives the same results. Progress reports the
    // count finished so far, 1 through 50, in order.
    for (const int threads : {1, 2, 3, 0}) {
        std::vector<int> progress;
        const std::vector<int> squares = MakeInParallel<int>(
            50, threads, [](int i) { return i * i; }, [&](int p) { progress.push_back(p); });
        ASSERT_EQ(squares.size(), 50u) << threads;
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(squares[size_t(i)], i * i) << threads;
            EXPECT_EQ(progress[size_t(i)], i + 1) << threads;
        }
    }
    // No items give an empty vector.
    EXPECT_TRUE(MakeInParallel<int>(0, 0, [](int i) { return i; }).empty());
}

TEST(ParallelLoop, RunsItemsAtOnce) {
    // Each of the first two items waits for the other to start: only two threads
    // at once get past it.
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::set<std::thread::id> threads;
    // With two items and two threads, each item blocks until both have started. The call returns
    // only if the items ran at once on two distinct threads; one after another, it would never
    // return.
    MakeInParallel<int>(2, 2, [&](int) {
        std::unique_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return started == 2; });
        return 0;
    });
    EXPECT_EQ(threads.size(), 2u);
}

// A stop by take and a failure of make: what was handed over is what one at a
// time gives up to there, nothing starts past the window, and everything made
// beyond the stop is dropped.
TEST(ParallelLoop, StopsAndFailuresDropWhatWasMadeBeyond) {
    struct Case {
        int stopAt;
        bool byThrow;
    };
    for (const Case c :
         {Case{0, false}, Case{7, false}, Case{7, true}, Case{0, true}, Case{29, true}}) {
        for (const int threads : {1, 3}) {
            const int ahead = 4;
            // furthest records, over all makes, how far an item's index was past the last index
            // taken when its make began.
            std::atomic<int> lastTaken = -1, made = 0, furthest = 0;
            std::vector<int> taken, dropped;
            const auto run = [&] {
                // take stops the loop by returning false at stopAt. In the throwing cases take
                // never stops the loop, and make throws at stopAt instead.
                RunParallel({30, threads, ahead,
                             [&](int i) {
                                 furthest = std::max(furthest.load(), i - lastTaken.load());
                                 ++made;
                                 if (c.byThrow && i == c.stopAt)
                                     throw AppError(QStringLiteral("坏了"));
                             },
                             [&](int i) {
                                 taken.push_back(i);
                                 lastTaken = i;
                                 return c.byThrow || i != c.stopAt;
                             },
                             [&](int i) {
                                 dropped.push_back(i);
                             }});
            };
            if (c.byThrow)
                EXPECT_THROW(run(), AppError);
            else
                run();
            // A stop by take hands over stopAt itself, and a throw does not. For stopAt 7, taken
            // is 0 to 7 (eight items) after a stop and 0 to 6 (seven items) after a throw.
            const int handed = c.byThrow ? c.stopAt : c.stopAt + 1;
            ASSERT_EQ(int(taken.size()), handed) << c.stopAt << " " << threads;
            for (int i = 0; i < handed; ++i)
                EXPECT_EQ(taken[size_t(i)], i);
            // Every make counts, including the one that threw. Each item made past stopAt goes to
            // drop, in index order from stopAt + 1.
            EXPECT_EQ(made.load(), c.stopAt + 1 + int(dropped.size()));
            for (size_t k = 0; k < dropped.size(); ++k)
                EXPECT_EQ(dropped[k], c.stopAt + 1 + int(k));
            EXPECT_LE(furthest.load(), ahead) << "started past the window";
        }
    }
}

TEST(ParallelLoop, RunsBesideTheCallingThread) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asideRunning = false, hereRunning = false;
    const auto meet = [&](bool& mine, const bool& other) {
        std::unique_lock lock(mutex);
        mine = true;
        changed.notify_all();
        changed.wait(lock, [&] { return other; });
    };
    // Each side sets its own flag and then waits for the other's, so the call returns only if the
    // two run at the same time.
    RunBeside([&] { meet(asideRunning, hereRunning); }, [&] { meet(hereRunning, asideRunning); });
    EXPECT_TRUE(asideRunning && hereRunning);

    // An exception from either function reaches the caller.
    EXPECT_THROW(RunBeside([] { throw AppError(QStringLiteral("旁边")); }, [] {}), AppError);
    EXPECT_THROW(RunBeside([] {}, [] { throw AppError(QStringLiteral("这里")); }), AppError);
}

} // namespace
