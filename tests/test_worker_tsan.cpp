// The player's worker under ThreadSanitizer: posting from the user-interface
// thread while the worker runs, the owner going away with work still queued,
// and results handed back across threads. Built with -fsanitize=thread and
// nothing of Qt or libVLC, so any report is about our own code.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fixtures/TimeScale.h"
#include "media/SerialWorker.h"
#include "media/ThreadSet.h"

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    (ok ? passed : failed)++;
}

// A one-shot signal with a bounded wait.
class Latch {
public:
    void open()
    {
        // Notified under the lock: the waiter may destroy the latch as soon
        // as it sees it open.
        std::lock_guard lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }
    bool wait(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, bound, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
};

const auto bound = std::chrono::milliseconds(scaled(20000));

void tasksRunInOrder()
{
    std::vector<int> order;  // written only by the worker, read after the latch
    Latch done;
    ThreadSet threads;
    SerialWorker worker(threads);
    for (int i = 0; i < 2000; ++i)
        worker.post([&order, i] { order.push_back(i); });
    worker.post([&done] { done.open(); });
    check(done.wait(bound), "all posted tasks ran");
    bool inOrder = order.size() == 2000;
    for (int i = 0; inOrder && i < 2000; ++i)
        inOrder = order[i] == i;
    check(inOrder, "tasks ran in the order they were posted");
}

void ownerGoesAwayWithWorkQueued()
{
    auto ran = std::make_shared<std::atomic<int>>(0);
    ThreadSet threads;
    {
        SerialWorker worker(threads);
        for (int i = 0; i < 500; ++i)
            worker.post([ran] {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                ran->fetch_add(1);
            });
    }  // the owner is gone at once; the worker drains by itself
    check(threads.joinAll(bound) == 0, "the worker ended by itself after its owner went away");
    check(ran->load() == 500, "queued work still ran after the owner went away");
}

void postAfterFinishIsDropped()
{
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ThreadSet threads;
    SerialWorker worker(threads);
    worker.finish();
    worker.post([ran] { ran->store(true); });
    check(threads.joinAll(bound) == 0, "a finished worker ends");
    check(!ran->load(), "work posted after finish does not run");
}

// The engine's pattern: the worker records results under a lock and a
// generation number tells the owner which of them are stale.
void resultsComeBackWithGenerations()
{
    std::mutex mutex;
    std::vector<std::pair<unsigned, int>> events;  // (generation, value)
    std::atomic<unsigned> generation{0};
    Latch done;
    ThreadSet threads;
    SerialWorker worker(threads);
    for (unsigned g = 1; g <= 50; ++g) {
        generation.store(g);
        worker.post([&, g] {
            for (int v = 0; v < 10; ++v) {
                std::lock_guard lock(mutex);
                events.emplace_back(g, v);
            }
        });
        // The owner reads while the worker writes.
        std::lock_guard lock(mutex);
        (void)events.size();
    }
    worker.post([&done] { done.open(); });
    check(done.wait(bound), "the generation tasks ran");
    std::lock_guard lock(mutex);
    int current = 0;
    for (const auto& [g, v] : events)
        if (g == generation.load())
            ++current;
    check(events.size() == 500 && current == 10, "every event arrived, ten of the current generation");
}

}  // namespace

int main()
{
    tasksRunInOrder();
    ownerGoesAwayWithWorkQueued();
    postAfterFinishIsDropped();
    resultsComeBackWithGenerations();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
