// The process's one libVLC instance: created on a thread of its own the first
// time an engine asks for it (so the splash never waits for libVLC), released
// at the end of the process once every engine's worker has finished. Also
// reads libVLC's log to learn why an address failed: libVLC's events only say
// that it did.
#pragma once

#include <QString>
#include <mutex>
#include <string>
#include <unordered_map>

#include "media/MediaEngine.h"

struct libvlc_instance_t;

class VlcRuntime {
public:
    // The runtime of the process; the first call's audio output decides.
    static VlcRuntime& get(const QString& audioOutput);

    // While held, the instance is not made (for at most kVlcStartHoldMs).
    static void holdStart();
    static void releaseStart();

    // Waits for the instance; only for worker threads. Null if libVLC failed.
    libvlc_instance_t* instance();

    // Why the last attempt at this location failed, as far as the log told;
    // None if it told nothing. Forgets the answer.
    PlaybackFailure takeFailure(const std::string& location);

    // Every worker that uses the instance says when it starts and ends, so
    // that the end of the process waits for outstanding work (bounded).
    void workerStarted();
    void workerFinished();

    // For the log callback.
    void logged(int level, const char* module, unsigned long long objectId, const char* format,
                va_list args);

    double instanceCreationSeconds() const { return creationSeconds_; }

private:
    explicit VlcRuntime(const QString& audioOutput);
    void create(const std::string& audioOutput);
    void note(const std::string& location, PlaybackFailure failure);
    friend struct VlcRuntimeCloser;
    void close();

    struct Shared;
    Shared* shared_;
    double creationSeconds_ = 0;
    std::mutex logMutex_;
    std::unordered_map<unsigned long long, std::string> accessLocations_;  // log object -> address
    std::unordered_map<std::string, PlaybackFailure> failures_;
};
