// When to reopen a broadcast that dropped: after each pause of a table in
// turn (the last one repeating), for as long as a limit allows. Pure: the
// caller says what time it is, so that tests need not wait.
#pragma once

#include <optional>
#include <vector>

class ReconnectSchedule {
public:
    ReconnectSchedule(std::vector<int> pausesMs, int limitMs);

    // The stream dropped at `nowMs`: the schedule starts over.
    void start(long long nowMs);
    // The pause before the next attempt, counting it as made; shortened to
    // what the limit leaves. Nothing once the limit is reached.
    std::optional<int> nextPause(long long nowMs);
    bool expired(long long nowMs) const { return nowMs - droppedAtMs_ >= limitMs_; }
    int attemptsMade() const { return attempts_; }

private:
    std::vector<int> pausesMs_;
    int limitMs_;
    long long droppedAtMs_ = 0;
    int attempts_ = 0;
};
