// When to try again after a connection dropped: at once, then every few
// seconds for a while (a server restarting is usually back within seconds),
// then after each pause of a table in turn (the last one repeating), for as
// long as a limit allows. Pure: the caller says what time it is, so that
// tests need not wait.
#pragma once

#include <optional>
#include <vector>

struct ReconnectPlan {
    int quickPauseMs = 2000;      // between attempts during the first quickForMs
    int quickForMs = 30000;
    std::vector<int> pausesMs;    // afterwards, in turn; the last one repeats
    int limitMs = 5 * 60 * 1000;  // since the drop; then no attempt any more
};

class ReconnectSchedule {
public:
    explicit ReconnectSchedule(ReconnectPlan plan);

    // The connection dropped at `nowMs`: the schedule starts over.
    void start(long long nowMs);
    // The pause before the next attempt, counting it as made: 0 for the
    // first; shortened to what the limit leaves. Nothing once the limit is
    // reached.
    std::optional<int> nextPause(long long nowMs);
    bool expired(long long nowMs) const { return nowMs - droppedAtMs_ >= plan_.limitMs; }
    int attemptsMade() const { return attempts_; }
    long long droppedAtMs() const { return droppedAtMs_; }

private:
    ReconnectPlan plan_;
    long long droppedAtMs_ = 0;
    int attempts_ = 0;
    int slowAttempts_ = 0;  // made after the quick phase
};
