#include "media/SoundOutputWait.h"

void SoundOutputWait::begin(long long now)
{
    waiting_ = true;
    lostAt_ = now;
    backAt_.reset();
    retryAt_ = now + retryMs_;
}

void SoundOutputWait::lostAgain(long long now)
{
    // An attempt made while it is still away: try again a while after the
    // last sign of it.
    backAt_.reset();
    retryAt_ = now + retryMs_;
}

void SoundOutputWait::retryNow(long long now)
{
    backAt_.reset();
    retryAt_ = now;
}

void SoundOutputWait::attemptSounds(long long now)
{
    if (!backAt_)
        backAt_ = now + checkMs_;
}

void SoundOutputWait::end()
{
    waiting_ = false;
    retryAt_.reset();
    backAt_.reset();
}

SoundOutputWait::Due SoundOutputWait::due(long long now)
{
    if (!waiting_)
        return Due::Nothing;
    // An attempt sounded long enough without a new loss: it is back.
    if (backAt_ && now >= *backAt_)
        return Due::Back;
    if (retryAt_ && now >= *retryAt_) {
        if (now - lostAt_ >= giveUpAfterMs_)
            return Due::GiveUp;
        retryAt_.reset();
        return Due::Retry;
    }
    return Due::Nothing;
}

std::optional<long long> SoundOutputWait::wakeAt() const
{
    std::optional<long long> at = retryAt_;
    if (backAt_ && (!at || *backAt_ < *at))
        at = backAt_;
    return at;
}
