#include "media/SerialWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct SerialWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool finishing = false;
};

SerialWorker::SerialWorker(std::function<void()> onExit) : queue_(std::make_shared<Queue>())
{
    // Detached: the thread owns its queue and ends when told to finish and
    // drained, so the owner never joins (a libVLC call may take a while).
    std::thread([queue = queue_, onExit = std::move(onExit)] {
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
        if (onExit)
            onExit();
    }).detach();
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
