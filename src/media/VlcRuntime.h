// What every engine of the process shares: the threads the player starts,
// the libVLC instance, its log and what that says of each attempt, and the
// watch on the sound output. Made by the first factory and never destroyed;
// shutdown() joins the threads, which main() calls once the windows are gone
// (and the last factory's owner does too).
#pragma once

#include <QString>
#include <chrono>

#include "media/AttemptLog.h"
#include "media/SoundOutputWatch.h"
#include "media/ThreadSet.h"
#include "media/VlcInstance.h"
#include "media/VlcLog.h"

class VlcRuntime {
public:
    // The runtime of the process, its instance started; the first call's
    // audio output decides.
    static VlcRuntime& get(const QString& audioOutput);
    // Null until some factory asked for the runtime.
    static VlcRuntime* existing();

    ThreadSet& threads() { return threads_; }
    VlcInstance& vlc() { return vlc_; }
    AttemptLog& attempts() { return attempts_; }
    SoundOutputWatch& soundOutput() { return soundOutput_; }

    // Joins every thread of the players within `bound`.
    void shutdown(std::chrono::milliseconds bound);

private:
    explicit VlcRuntime(const QString& audioOutput);

    // In the order they depend on each other.
    ThreadSet threads_;
    AttemptLog attempts_;
    SoundOutputWatch soundOutput_;
    VlcLog log_{attempts_, soundOutput_};
    VlcInstance vlc_;
};
