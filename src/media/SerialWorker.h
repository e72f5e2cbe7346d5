// A thread that runs tasks one after another, in the order they were posted.
// Posting never waits; finish() lets the thread run what is queued and end by
// itself, so that whoever owns the worker can go away at once. The thread
// belongs to a ThreadSet, which joins it.
#pragma once

#include <functional>
#include <memory>

class ThreadSet;

class SerialWorker {
public:
    explicit SerialWorker(ThreadSet& threads);
    ~SerialWorker();  // same as finish()
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> task);
    void finish();

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};
