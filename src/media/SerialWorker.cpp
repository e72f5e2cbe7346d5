#include "media/SerialWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "media/ThreadSet.h"

struct SerialWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool finishing = false;
};

SerialWorker::SerialWorker(ThreadSet& threads) : queue_(std::make_shared<Queue>())
{
    // The thread owns its queue and ends when told to finish and drained,
    // so the owner never waits for it (a libVLC call may take a while).
    threads.start([queue = queue_](const std::atomic<bool>&) {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(queue->mutex);
                queue->wake.wait(lock, [&] { return queue->finishing || !queue->tasks.empty(); });
                if (queue->tasks.empty())
                    break;
                task = std::move(queue->tasks.front());
                queue->tasks.pop_front();
            }
            task();
        }
    });
}

SerialWorker::~SerialWorker() { finish(); }

void SerialWorker::post(std::function<void()> task)
{
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->finishing)
            return;
        queue_->tasks.push_back(std::move(task));
    }
    queue_->wake.notify_one();
}

void SerialWorker::finish()
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->finishing = true;
    }
    queue_->wake.notify_one();
}
