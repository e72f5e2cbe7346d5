/*
 * Each nextPause() call measures time since start(), returns nothing once the limit is spent, then
 * picks the pause of the current phase and caps it by the time left, so an attempt is never
 * scheduled past the limit.
 */
#include "media/ReconnectSchedule.h"

#include <algorithm>

namespace {
constexpr int kPauseWithoutTableMs = 15000;
}

ReconnectSchedule::ReconnectSchedule(ReconnectPlan plan) : plan_(std::move(plan)) {}

void ReconnectSchedule::start(long long nowMs)
{
    droppedAtMs_ = nowMs;
    attempts_ = 0;
    slowAttempts_ = 0;
}

std::optional<int> ReconnectSchedule::nextPause(long long nowMs)
{
    const long long since = nowMs - droppedAtMs_;
    const long long left = plan_.limitMs - since;
    if (left <= 0)
        return std::nullopt;
    int pause = 0;
    if (attempts_ == 0) {
        pause = 0;
    } else if (since < plan_.quickForMs) {
        pause = plan_.quickPauseMs;
    } else {
        const std::vector<int>& table = plan_.pausesMs;
        pause = table.empty() ? kPauseWithoutTableMs
                              : table[std::min<size_t>(static_cast<size_t>(slowAttempts_), table.size() - 1)];
        ++slowAttempts_;
    }
    ++attempts_;
    return static_cast<int>(std::min<long long>(pause, left));
}
