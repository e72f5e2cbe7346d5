// The wait for a sound output that went away while something sounded: when
// the address is tried again (a while after the last sign of the loss),
// when an attempt that sounds counts as its return, and when to give up.
// Plain times in, no clock of its own: PlaybackPolicy asks it.
#pragma once

#include <optional>

class SoundOutputWait {
public:
    SoundOutputWait(int retryMs, int checkMs, int giveUpAfterMs)
        : retryMs_(retryMs), checkMs_(checkMs), giveUpAfterMs_(giveUpAfterMs) {}

    bool waiting() const { return waiting_; }

    void begin(long long now);         // lost while something sounded
    void lostAgain(long long now);     // another sign of it: try again a while after this one
    void retryNow(long long now);      // the listener pressed Play: try again at once
    void attemptSounds(long long now); // an attempt sounds: back once it has for a while
    void end();

    enum class Due { Nothing, Back, Retry, GiveUp };
    // What is due at `now`; a retry is due once.
    Due due(long long now);
    std::optional<long long> wakeAt() const;

private:
    int retryMs_;
    int checkMs_;
    int giveUpAfterMs_;
    bool waiting_ = false;
    long long lostAt_ = 0;
    std::optional<long long> retryAt_;
    std::optional<long long> backAt_;  // an attempt sounds: the output counts as back then
};
