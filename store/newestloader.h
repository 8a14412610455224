#pragma once

#include "store/error.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The text of a failed load: AppError's own, or the library's words.
QString LoadFailureText(const std::exception_ptr& error);

// Loads what a window asks for on worker threads, the newest request first: a
// request goes ahead of every one still waiting, and beyond `waiting` requests
// the oldest waiting ones are dropped. Results come back on the thread that
// made the loader, through `done`; those of requests forgotten meanwhile never
// come. The loader waits for the loads under way when it goes (so that `load`
// may use its owner's members: make it its owner's last member), and whatever
// they bring is dropped.
template <class Key, class Value> class NewestLoader {
public:
    using Load = std::function<Value(const Key&)>;
    // `error` is empty when the value was loaded.
    using Done = std::function<void(const Key&, const Value&, const QString& error)>;
    struct Limits {
        int threads = 1;
        int waiting = 1; // 0: no limit
    };

    NewestLoader(Limits limits, Load load, Done done)
        : limits_(limits), load_(std::move(load)), done_(std::move(done)),
          receiver_(std::make_unique<QObject>()) {
        pool_.setMaxThreadCount(limits_.threads);
    }
    ~NewestLoader() {
        {
            const std::lock_guard lock(mutex_);
            waiting_.clear();
            ++generation_;
        }
        pool_.waitForDone();
    }
    NewestLoader(const NewestLoader&) = delete;
    NewestLoader& operator=(const NewestLoader&) = delete;

    // Asks for `keys`, the first most urgent, ahead of every request still
    // waiting. A key already waiting moves up; one loading is not asked again.
    void request(const std::vector<Key>& keys) {
        int start = 0;
        {
            const std::lock_guard lock(mutex_);
            for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
                if (std::find(loading_.begin(), loading_.end(), *key) != loading_.end())
                    continue;
                std::erase(waiting_, *key);
                waiting_.push_front(*key);
            }
            if (limits_.waiting > 0)
                while (int(waiting_.size()) > limits_.waiting)
                    waiting_.pop_back();
            start = std::min(limits_.threads - running_, int(waiting_.size()));
            running_ += start;
        }
        for (int i = 0; i < start; ++i)
            pool_.start([this] { work(); });
    }
    void request(const Key& key) { request(std::vector<Key>{key}); }

    // Drops every waiting request; what the loads under way bring is dropped too.
    void forget() {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        ++generation_;
        loading_.clear();
    }

    // Whether the key waits or loads, and its result is still to come.
    bool pending(const Key& key) const {
        const std::lock_guard lock(mutex_);
        return std::find(loading_.begin(), loading_.end(), key) != loading_.end() ||
               std::find(waiting_.begin(), waiting_.end(), key) != waiting_.end();
    }

private:
    // A worker: loads the newest waiting request until none waits.
    void work() {
        for (;;) {
            Key key;
            unsigned generation;
            {
                const std::lock_guard lock(mutex_);
                if (waiting_.empty()) {
                    --running_;
                    return;
                }
                key = waiting_.front();
                waiting_.pop_front();
                generation = generation_;
                loading_.push_back(key);
            }
            Value value{};
            QString error;
            try {
                value = load_(key);
            } catch (...) {
                error = LoadFailureText(std::current_exception());
            }
            // The receiver goes with the loader, and with it every result not yet
            // delivered.
            QMetaObject::invokeMethod(
                receiver_.get(),
                [this, key, generation, value = std::move(value), error] {
                    deliver(key, generation, value, error);
                },
                Qt::QueuedConnection);
        }
    }

    void deliver(const Key& key, unsigned generation, const Value& value, const QString& error) {
        {
            const std::lock_guard lock(mutex_);
            if (generation != generation_)
                return;
            if (const auto at = std::find(loading_.begin(), loading_.end(), key);
                at != loading_.end())
                loading_.erase(at);
        }
        done_(key, value, error);
    }

    Limits limits_;
    Load load_;
    Done done_;
    // Shared with the workers, under the mutex.
    mutable std::mutex mutex_;
    std::deque<Key> waiting_;
    std::vector<Key> loading_;
    int running_ = 0;
    unsigned generation_ = 0;
    std::unique_ptr<QObject> receiver_;
    QThreadPool pool_;
};
