#include "media/ReconnectSchedule.h"

#include <algorithm>

namespace {
constexpr int kPauseWithoutTableMs = 15000;
}

ReconnectSchedule::ReconnectSchedule(std::vector<int> pausesMs, int limitMs)
    : pausesMs_(std::move(pausesMs)), limitMs_(limitMs)
{
}

void ReconnectSchedule::start(long long nowMs)
{
    droppedAtMs_ = nowMs;
    attempts_ = 0;
}

std::optional<int> ReconnectSchedule::nextPause(long long nowMs)
{
    const long long left = limitMs_ - (nowMs - droppedAtMs_);
    if (left <= 0)
        return std::nullopt;
    const int pause = pausesMs_.empty()
                          ? kPauseWithoutTableMs
                          : pausesMs_[std::min<size_t>(static_cast<size_t>(attempts_), pausesMs_.size() - 1)];
    ++attempts_;
    return static_cast<int>(std::min<long long>(pause, left));
}
