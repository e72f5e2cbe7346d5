// The process's one libVLC instance and what goes with it: the threads the
// players start, and the log that tells why an attempt failed. The instance
// is created on a thread of its own the first time a factory asks for it (so
// the splash never waits for libVLC). The runtime is never destroyed; its
// threads are joined by shutdown(), which main() calls once the windows are
// gone (and the last factory's owner does too).
#pragma once

#include <QString>
#include <atomic>
#include <chrono>

#include "media/AttemptLog.h"
#include "media/ThreadSet.h"

struct libvlc_instance_t;

class VlcRuntime {
public:
    // The runtime of the process; the first call's audio output decides.
    static VlcRuntime& get(const QString& audioOutput);
    // Null until some factory asked for the runtime.
    static VlcRuntime* existing();

    // While held, the instance is not made (for at most kVlcStartHoldMs).
    static void holdStart();
    static void releaseStart();

    // Waits for the instance; only for worker threads. Null if libVLC failed.
    libvlc_instance_t* instance();

    ThreadSet& threads() { return threads_; }
    AttemptLog& attempts() { return attempts_; }

    // Joins every thread of the players within `bound`.
    void shutdown(std::chrono::milliseconds bound);

    double instanceCreationSeconds() const { return creationSeconds_.load(); }

private:
    explicit VlcRuntime(const QString& audioOutput);
    void create(const std::string& audioOutput);
    void startCreating();

    struct Shared;
    Shared* shared_;
    std::string audioOutput_;
    std::atomic<double> creationSeconds_{0};
    ThreadSet threads_;
    AttemptLog attempts_;
};
