// The threads the player starts (its workers, the libVLC start, title
// reads): each is joinable, and all of them are joined at the end of the
// program within a bound, so that nothing of the player runs while the
// process tears down.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class ThreadSet {
public:
    ThreadSet() = default;
    ~ThreadSet() { joinAll(std::chrono::seconds(5)); }
    ThreadSet(const ThreadSet&) = delete;
    ThreadSet& operator=(const ThreadSet&) = delete;

    // Runs `body` on a new thread. Threads that already ended are joined
    // here, so that a long run does not collect them.
    void start(std::function<void()> body);

    // Set while joinAll() waits: long waits of the threads (a title read)
    // give up at once.
    bool stopping() const { return stopping_.load(std::memory_order_acquire); }

    // Waits up to `bound` for every thread to end and joins them. Returns
    // how many did not end in time; those are left to the end of the process.
    int joinAll(std::chrono::milliseconds bound);

    int running() const;

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done;  // guarded by mutex_
    };
    void joinDone(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::list<Entry> entries_;
    std::atomic<bool> stopping_{false};
};
