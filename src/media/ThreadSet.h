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
    // A thread's body; `stop` is set when the set is being joined, and
    // stays set for a thread left behind: long waits (a title read) give up.
    using Body = std::function<void(const std::atomic<bool>& stop)>;

    ThreadSet() = default;
    ~ThreadSet() { joinAll(std::chrono::seconds(5)); }
    ThreadSet(const ThreadSet&) = delete;
    ThreadSet& operator=(const ThreadSet&) = delete;

    // Runs `body` on a new thread. Threads that already ended are joined
    // here, so that a long run does not collect them.
    void start(Body body);

    // Waits up to `bound` for every thread to end and joins them. Returns
    // how many did not end in time; those are left to the end of the process.
    int joinAll(std::chrono::milliseconds bound);

    int running() const;

private:
    // Reached by the threads themselves, so that one left behind never
    // touches a set that is gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
    };
    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done;  // guarded by the shared mutex
        std::shared_ptr<std::atomic<bool>> stop;
    };
    void joinDone(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::list<Entry> entries_;  // guarded by the shared mutex
};
