// Tells every engine when the sound output went away: libVLC's players go
// on "playing" into a dead sound server and say nothing of it through their
// events; the sound output's errors in the log are the only sign.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

struct EngineLink;

class SoundOutputWatch {
public:
    // Whether a log message says the sound output failed ("cannot write",
    // "connection failure", "module not functional", repeated with every
    // block of sound).
    static bool saysFailed(int level, const char* objectName, const char* format);

    // The engine of `link` hears of each failure, while the link lives.
    void watch(std::weak_ptr<EngineLink> link);
    // Posts AudioOutputLost to every engine watching, a few times a second
    // at most.
    void failed();

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<EngineLink>> watchers_;
    std::chrono::steady_clock::time_point lastSentAt_;
};
