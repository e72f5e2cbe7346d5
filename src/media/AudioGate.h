#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// Decoded audio reaches the sink only while the gate is open, and closing
// it waits for a sink call in progress: after close() returns, the sink is
// not called again until the worker opens the gate for a wanted generation.
class AudioGate {
public:
    // Worker: opens only if `generation` is still the one wanted.
    void openFor(uint64_t generation, const std::atomic<uint64_t>& wanted)
    {
        std::lock_guard lock(mutex_);
        if (wanted.load() == generation)
            open_ = true;
    }
    void close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    template <typename Deliver>
    void pass(Deliver&& deliver)
    {
        std::lock_guard lock(mutex_);
        if (open_)
            deliver();
    }

private:
    std::mutex mutex_;
    bool open_ = false;
};
