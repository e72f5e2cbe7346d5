// The process's one libVLC instance and what goes with it: the threads the
// players start, and the log that tells why an attempt failed. The instance
// is created on a thread of its own the first time a factory asks for it (so
// the splash never waits for libVLC), and made anew on renewWhenUnused().
// The runtime is never destroyed; its threads are joined by shutdown(),
// which main() calls once the windows are gone (and the last factory's
// owner does too).
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "media/AttemptLog.h"
#include "media/EngineLink.h"
#include "media/ThreadSet.h"

struct libvlc_instance_t;
struct libvlc_media_player_t;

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

    // libVLC's players, made and released through the runtime, which counts
    // them: the instance is renewed only while none is left. newPlayer()
    // waits for the instance, as instance() does; null if libVLC failed.
    libvlc_media_player_t* newPlayer();
    void releasePlayer(libvlc_media_player_t* player);

    // Once no player is left, releases the instance, so that libVLC unloads
    // every plugin it loaded for what played (a local file's readers, tag
    // and disc probes), and makes a new one on a thread of its own. Players
    // asked for meanwhile wait for it.
    void renewWhenUnused();
    int instancesMade() const;
    int playersAlive() const;

    ThreadSet& threads() { return threads_; }
    AttemptLog& attempts() { return attempts_; }

    // Engines hear through their link when the sound output went away
    // (libVLC's players go on "playing" into a dead sound server).
    void watchSoundOutput(std::weak_ptr<EngineLink> link);
    // For the log callback.
    void logged(int level, const char* objectName, uint64_t objectId, const char* format, va_list args);

    // Joins every thread of the players within `bound`.
    void shutdown(std::chrono::milliseconds bound);

    double instanceCreationSeconds() const { return creationSeconds_.load(); }

private:
    explicit VlcRuntime(const QString& audioOutput);
    void create(const std::string& audioOutput);
    void startCreating();
    void renewIfUnused(std::unique_lock<std::mutex>& lock);

    struct Shared;
    Shared* shared_;
    std::string audioOutput_;
    std::atomic<double> creationSeconds_{0};
    void soundOutputFailed();

    ThreadSet threads_;
    AttemptLog attempts_;
    std::mutex outputMutex_;
    std::vector<std::weak_ptr<EngineLink>> outputWatchers_;
    std::chrono::steady_clock::time_point outputFailureSentAt_;
};
