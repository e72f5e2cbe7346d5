/*
 * Each started thread gets an entry with done and stop flags held by shared pointers, which the
 * thread captures together with the Shared block. A detached thread therefore writes only to
 * memory that outlives the set. start() and joinAll() reap finished entries through joinDone().
 * joinAll() raises every stop flag, waits until all are done or the bound passes, and detaches
 * whatever is left.
 */
#include "media/ThreadSet.h"

#include <cstdio>
#include <vector>

void ThreadSet::start(Body body)
{
    std::unique_lock lock(shared_->mutex);
    joinDone(lock);
    Entry& entry = entries_.emplace_back();
    entry.done = std::make_shared<bool>(false);
    entry.stop = std::make_shared<std::atomic<bool>>(false);
    entry.thread = std::thread([shared = shared_, done = entry.done, stop = entry.stop, body = std::move(body)] {
        body(*stop);
        {
            // done is set under the mutex and then notified, so the predicate in joinAll() cannot
            // miss it between its check and its wait.
            std::lock_guard ended(shared->mutex);
            *done = true;
        }
        shared->ended.notify_all();
    });
}

void ThreadSet::joinDone(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::thread> finished;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (*it->done) {
            finished.push_back(std::move(it->thread));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    if (finished.empty())
        return;
    // A done thread is past its last touch of the set: joining it is quick.
    lock.unlock();
    // Joins run without the mutex, so threads that are still ending can take it to set their own
    // done flag.
    for (std::thread& thread : finished)
        thread.join();
    lock.lock();
}

int ThreadSet::joinAll(std::chrono::milliseconds bound)
{
    std::unique_lock lock(shared_->mutex);
    for (Entry& entry : entries_)
        entry.stop->store(true, std::memory_order_release);
    shared_->ended.wait_for(lock, bound, [this] {
        for (const Entry& entry : entries_) {
            if (!*entry.done)
                return false;
        }
        return true;
    });
    joinDone(lock);
    const int left = static_cast<int>(entries_.size());
    if (left > 0) {
        // Still inside libVLC past the bound: joining would hang the end of
        // the program. The process ends around them.
        std::fprintf(stderr, "zelmiran: %d player thread(s) did not end in time\n", left);
        for (Entry& entry : entries_)
            entry.thread.detach();
        entries_.clear();
    }
    return left;
}

int ThreadSet::running() const
{
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(entries_.size());
}
