/*
 * Tests NewestLoader, which runs a load function away from the calling thread for requested keys.
 * It hands each result, or the error text of a failed load, to a done callback that runs while
 * events are processed. GatedLoads makes every load block until openGate. That lets a test pile up
 * requests while one load is running, then see which are served, in what order, and which are
 * dropped, forgotten or never delivered once the loader is gone.
 */
#include "store/error.h"
#include "store/newestloader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Loads hold until the test opens the gate; the results come in order.
struct GatedLoads {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<QString> started;
    std::vector<QString> results;

    // Records the key as started and wakes waiters before blocking, so waitStarted can tell that a
    // load is under way. The key bad fails with an AppError once the gate opens.
    QString load(const QString& key) {
        std::unique_lock lock(mutex);
        started.push_back(key);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        if (key == QStringLiteral("bad"))
            throw AppError(QStringLiteral("读不出来"));
        return key + QStringLiteral("!");
    }
    void waitStarted(size_t n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started.size() >= n; });
    }
    void openGate() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Results come only while events are processed, so this pumps the event loop until n have
    // arrived.
    void receive(size_t n) {
        while (results.size() < n)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    NewestLoader<QString, QString>::Done done() {
        return [this](const QString& key, const QString& value, const QString& error) {
            // A failure arrives as key:error, and a success as the value alone.
            results.push_back(error.isEmpty() ? value : key + QStringLiteral(":") + error);
        };
    }
};

TEST(NewestLoader, NewestFirstAndTheOldestBeyondTheLimitDropped) {
    GatedLoads loads;
    NewestLoader<QString, QString> loader(
        {1, 2}, [&](const QString& k) { return loads.load(k); }, loads.done());
    loader.request(QStringLiteral("a"));
    loads.waitStarted(1);
    // With settings {1, 2} and a running, only the two newest waiting keys are expected to be
    // kept. Of b, c, bad and a, a is already loading, bad and c wait, and b is dropped.
    for (const char* key : {"b", "c", "bad", "a"})
        loader.request(QString::fromLatin1(key));
    EXPECT_TRUE(loader.pending(QStringLiteral("bad")));
    EXPECT_FALSE(loader.pending(QStringLiteral("b"))) << "dropped beyond the limit";
    loads.openGate();
    loads.receive(3);
    // Waiting keys are served newest first, so bad comes before c.
    EXPECT_EQ(loads.results, (std::vector<QString>{"a!", "bad:读不出来", "c!"}))
        << "\"a\" loading is not asked again";
    EXPECT_FALSE(loader.pending(QStringLiteral("c")));

    // A batch: its first key most urgent, and what passes the limit dropped.
    loads.results.clear();
    // In a batch the first key counts as the newest. So z, third past a limit of two, is dropped,
    // and x is served before y.
    loader.request(std::vector<QString>{"x", "y", "z"});
    EXPECT_FALSE(loader.pending(QStringLiteral("z")));
    loads.receive(2);
    EXPECT_EQ(loads.results, (std::vector<QString>{"x!", "y!"}));
}

TEST(NewestLoader, ForgottenAndOrphanedResultsNeverArrive) {
    GatedLoads loads;
    {
        NewestLoader<QString, QString> loader(
            {1, 0}, [&](const QString& k) { return loads.load(k); }, loads.done());
        loader.request(QStringLiteral("old"));
        loads.waitStarted(1);
        loader.request(QStringLiteral("waiting"));
        // forget drops the waiting key and old's undelivered result; old still finishes loading,
        // but its result never arrives.
        loader.forget();
        loader.request(QStringLiteral("new"));
        loads.openGate();
        loads.receive(1);
        EXPECT_EQ(loads.results, std::vector<QString>{"new!"});

        // Loaded but not yet delivered when the loader goes.
        loader.request(QStringLiteral("late"));
        loads.waitStarted(3);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(loads.results, std::vector<QString>{"new!"});
    // waiting never started, and late, though loaded, is not delivered once the loader is gone.
    EXPECT_EQ(loads.started, (std::vector<QString>{"old", "new", "late"}));
}

TEST(NewestLoader, GoesWhileALoadRuns) {
    GatedLoads loads;
    std::thread opener;
    {
        NewestLoader<QString, QString> loader(
            {2, 0}, [&](const QString& k) { return loads.load(k); }, loads.done());
        loader.request(std::vector<QString>{"a", "b", "c"});
        loads.waitStarted(1);
        // Opens the gate while, or before, the loader goes.
        opener = std::thread([&] { loads.openGate(); });
    }
    opener.join();
    QCoreApplication::processEvents();
    // Destroying the loader must finish however the gate opening falls around it, and no result
    // for a, b or c arrives afterwards.
    EXPECT_TRUE(loads.results.empty());
}

} // namespace
