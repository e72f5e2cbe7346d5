// What libVLC's log says about each attempt at an address: why it failed
// (libVLC's events only say that it did), for the message the display
// shows, and whether the station sends titles inside its stream, for
// reading one libVLC could not pass on. Never whether to go on: that is
// the policy's, from what the window says it plays. Each attempt has a
// number of its own, so that two players, or two attempts at one address,
// never take each other's answers. Thread-safe: the log arrives on
// libVLC's threads.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "media/MediaEngine.h"

class AttemptLog {
public:
    struct Findings {
        PlaybackFailure failure = PlaybackFailure::None;
        bool carriesTitles = false;  // the server sent icy-metaint: titles come inside the stream
    };

    // A new attempt at `location` (as libVLC will name it); returns its number.
    uint64_t begin(const std::string& location);
    // libVLC's player stopped the attempt: no access object of a later one
    // is taken for it. Its findings stay readable.
    void end(uint64_t attempt);
    Findings findings(uint64_t attempt) const;

    // libVLC's log callback hands every message here.
    void logged(int level, uint64_t objectId, const char* format, va_list args);

private:
    struct Attempt {
        uint64_t number = 0;
        std::string location;
        Findings findings;
        bool bound = false;            // an access object of libVLC's is known to be this attempt's
        bool ended = false;            // libVLC opens nothing more for it
    };
    Attempt* attemptOf(uint64_t objectId);
    void bind(uint64_t objectId, const std::string& location);
    void note(Attempt& attempt, const char* text);

    mutable std::mutex mutex_;
    uint64_t counter_ = 0;
    std::deque<Attempt> attempts_;                        // the latest ones, oldest first
    std::unordered_map<uint64_t, uint64_t> accessObjects_;  // libVLC object -> attempt
};
