#include "media/PlaybackPolicy.h"

#include <algorithm>

PlaybackPolicy::PlaybackPolicy(PlayerContent content, PlaybackTiming timing)
    : content_(content), timing_(std::move(timing)),
      schedule_(content == PlayerContent::LiveStation ? timing_.stationPlan : timing_.filePlan),
      soundOutput_(timing_.soundOutputRetryMs, timing_.soundOutputCheckMs, timing_.soundOutputForMs)
{
}

std::vector<PlaybackCommand> PlaybackPolicy::takeCommands()
{
    std::vector<PlaybackCommand> taken;
    taken.swap(commands_);
    return taken;
}

// ---- the listener and the window ---------------------------------------------

void PlaybackPolicy::open(long long now)
{
    soundOutput_.end();
    nextAttemptAt_.reset();
    attemptInFlight_ = false;
    failure_ = PlaybackFailure::None;
    seen_ = PlaybackFailure::None;
    failedAtMs_ = 0;
    addressHadAudio_ = false;
    bySource_ = sourceComplete_ = sourceBroken_ = false;
    goneWhilePaused_ = false;
    timeMs_ = 0;
    beginAttempts(now);
    phase_ = Phase::Opening;
    shown_ = PlayState::Transitioning;
    command(PlaybackCommand::Open);
}

void PlaybackPolicy::beginAttempts(long long now)
{
    lastLifeAt_ = now;
    vlcPlaying_ = itemHasAudio_ = false;
    bufferingPercent_ = 0;
    itemLengthMs_ = 0;
}

void PlaybackPolicy::stop()
{
    // A stop right after a failure keeps its reason on the display.
    const PlaybackFailure reason = shown_ == PlayState::Ready ? failure_ : PlaybackFailure::None;
    soundOutput_.end();
    nextAttemptAt_.reset();
    attemptInFlight_ = false;
    phase_ = Phase::Idle;
    shown_ = PlayState::Stopped;
    failure_ = reason;
    command(PlaybackCommand::Halt);
}

void PlaybackPolicy::pause(long long now)
{
    // A file that is being asked for again still sounds from its buffer.
    const bool sounding = phase_ == Phase::Sounding || (phase_ == Phase::Reconnecting && isFileBySource());
    if (soundOutput_.waiting() || !sounding)
        return;  // nothing sounds (a wait goes on by itself)
    nextAttemptAt_.reset();
    attemptInFlight_ = false;
    phase_ = Phase::Paused;
    shown_ = PlayState::Paused;
    pausedAt_ = now;
    goneWhilePaused_ = false;
    command(PlaybackCommand::Pause);
}

void PlaybackPolicy::play(long long now)
{
    if (soundOutput_.waiting()) {
        soundOutput_.retryNow(now);
        command(PlaybackCommand::Halt);
        return;
    }
    if (phase_ == Phase::Paused) {
        if (isStation() && (goneWhilePaused_ || now - pausedAt_ > timing_.liveResumeWithinMs)) {
            // What the buffer held is long past: join the broadcast where it is now.
            open(now);
            return;
        }
        phase_ = Phase::Sounding;
        shown_ = PlayState::Playing;
        lastLifeAt_ = now;
        command(PlaybackCommand::Resume);
        // A file whose connection broke meanwhile goes on from its buffer
        // while the rest is asked for.
        if (isFileBySource() && sourceBroken_)
            beginReconnecting(now);
        return;
    }
    if (phase_ == Phase::Idle && shown_ != PlayState::Undefined)
        open(now);
}

void PlaybackPolicy::setEnabled(bool enabled)
{
    enabled_ = enabled;
    // A disabled player no longer reopens anything by itself.
    if (!enabled && phase_ == Phase::Reconnecting)
        stop();
}

// ---- the current attempt --------------------------------------------------------

void PlaybackPolicy::attemptStarted(long long now)
{
    beginAttempts(now);
}

void PlaybackPolicy::noteLife(long long now)
{
    // A station that got nothing for longer than it may is past saving
    // whatever comes now (stale bytes after the process was stopped).
    if (stalled(now)) {
        beginReconnecting(now);
        return;
    }
    if (phase_ == Phase::Opening || phase_ == Phase::Sounding || phase_ == Phase::Reconnecting)
        lastLifeAt_ = now;
}

bool PlaybackPolicy::stalled(long long now) const
{
    return isStation() && enabled_ && phase_ == Phase::Sounding && !soundOutput_.waiting() &&
           now - lastLifeAt_ >= timing_.liveStallMs;
}

void PlaybackPolicy::progressed(long long now)
{
    noteLife(now);
}

void PlaybackPolicy::buffering(long long now, int percent)
{
    if (percent != bufferingPercent_)
        noteLife(now);
    bufferingPercent_ = percent;
    settle(now);
}

void PlaybackPolicy::vlcPlaying(long long now)
{
    vlcPlaying_ = true;
    noteLife(now);
    settle(now);
}

void PlaybackPolicy::audioFound(long long now)
{
    itemHasAudio_ = addressHadAudio_ = true;
    noteLife(now);
    settle(now);
}

void PlaybackPolicy::time(long long now, long long ms)
{
    if (ms != timeMs_)
        noteLife(now);
    timeMs_ = ms;
    if (ms > 0)
        itemHasAudio_ = addressHadAudio_ = true;
    settle(now);
}

void PlaybackPolicy::length(long long ms)
{
    itemLengthMs_ = ms;
}

void PlaybackPolicy::settle(long long now)
{
    // Sounding only once libVLC plays and audio was found: until then the
    // address is still opening (a playlist "plays" too).
    if (!vlcPlaying_ || !itemHasAudio_)
        return;
    if (soundOutput_.waiting()) {
        soundOutput_.attemptSounds(now);
        return;
    }
    if (phase_ == Phase::Paused || phase_ == Phase::Idle)
        return;
    const bool filled = bufferingPercent_ >= 100;
    if (phase_ == Phase::Reconnecting) {
        if (isFileBySource() || !filled)
            return;  // a file is back when its bytes are; a station when it sounds again
        nextAttemptAt_.reset();
        attemptInFlight_ = false;
    }
    phase_ = Phase::Sounding;
    shown_ = filled ? PlayState::Playing : PlayState::Buffering;
}

void PlaybackPolicy::attemptEnded(long long now)
{
    if (phase_ == Phase::Idle)
        return;
    const bool sounded = itemHasAudio_;
    const bool endIsTheEnd = !isStation() || itemLengthMs_ > 0 || !enabled_;
    if (phase_ == Phase::Paused && isStation() && sounded) {
        goneWhilePaused_ = true;  // the server closed the idle connection
        command(PlaybackCommand::Halt);
        return;
    }
    if (phase_ == Phase::Sounding && sounded && !endIsTheEnd) {
        beginReconnecting(now);  // the broadcast's connection ended
        return;
    }
    if (phase_ == Phase::Sounding && sounded && isFileBySource() && !sourceComplete_) {
        // Never the end of a file whose bytes have not all come.
        fail(PlaybackFailure::ConnectionLost, timeMs_);
        return;
    }
    vlcPlaying_ = itemHasAudio_ = false;
    command(PlaybackCommand::Advance);
}

void PlaybackPolicy::exhausted(long long now)
{
    if (phase_ == Phase::Reconnecting) {
        attemptInFlight_ = false;
        scheduleNextAttempt(now);
    } else if (phase_ == Phase::Idle) {
        return;
    } else if (addressHadAudio_) {
        finish();  // played to its end
    } else {
        fail(seen_ == PlaybackFailure::None ? PlaybackFailure::NotPlayable : seen_);
    }
}

void PlaybackPolicy::failureSeen(PlaybackFailure why)
{
    // "Not found" is the most telling: a second module repeats the error in other words.
    if (why != PlaybackFailure::None && seen_ != PlaybackFailure::NotFound)
        seen_ = why;
}

// ---- a file's byte source ------------------------------------------------------

void PlaybackPolicy::sourceAnswered(long long now)
{
    bySource_ = true;
    noteLife(now);
}

void PlaybackPolicy::sourceBroke(long long now, long long offset)
{
    bySource_ = true;
    sourceBroken_ = true;
    if (phase_ == Phase::Paused || phase_ == Phase::Idle)
        return;  // asked again when the listener goes on; the buffer holds the rest meanwhile
    if (phase_ == Phase::Reconnecting) {
        attemptInFlight_ = false;
        scheduleNextAttempt(now);
        return;
    }
    if (phase_ == Phase::Opening && offset == 0) {
        // The server answered and then sent nothing at all.
        fail(PlaybackFailure::NoAnswer);
        return;
    }
    beginReconnecting(now);
}

void PlaybackPolicy::sourceResumed(long long now)
{
    sourceBroken_ = false;
    lastLifeAt_ = now;
    if (phase_ == Phase::Reconnecting) {
        nextAttemptAt_.reset();
        attemptInFlight_ = false;
        // Back where it was: sounding, or still opening if nothing was heard yet.
        phase_ = addressHadAudio_ ? Phase::Sounding : Phase::Opening;
        shown_ = addressHadAudio_ ? PlayState::Playing : PlayState::Transitioning;
    }
}

void PlaybackPolicy::sourceComplete()
{
    sourceComplete_ = true;
}

void PlaybackPolicy::sourceFailed(long long now, PlaybackFailure why)
{
    (void)now;
    if (phase_ == Phase::Idle)
        return;
    if (addressHadAudio_) {
        fail(why, timeMs_);
        return;
    }
    failureSeen(why);
    fail(seen_);
}

// ---- reconnecting ------------------------------------------------------------------

void PlaybackPolicy::beginReconnecting(long long now)
{
    phase_ = Phase::Reconnecting;
    shown_ = PlayState::Reconnecting;
    schedule_.start(now);
    attemptInFlight_ = false;
    if (!isFileBySource())
        command(PlaybackCommand::Halt);
    scheduleNextAttempt(now);
}

void PlaybackPolicy::scheduleNextAttempt(long long now)
{
    const std::optional<int> pause = schedule_.nextPause(now);
    if (!pause) {
        if (isFileBySource()) {
            fail(PlaybackFailure::ConnectionLost, timeMs_);
            return;
        }
        // A server that refused or answered with an error is unreachable;
        // one that accepted and sent nothing did not answer.
        const bool refused = seen_ == PlaybackFailure::Unreachable || seen_ == PlaybackFailure::NotFound;
        fail(refused ? PlaybackFailure::Unreachable : PlaybackFailure::NoAnswer);
        return;
    }
    shown_ = PlayState::Reconnecting;
    if (!isFileBySource() && schedule_.attemptsMade() > 1)
        command(PlaybackCommand::Halt);
    if (*pause == 0) {
        attemptNow(now);
        return;
    }
    nextAttemptAt_ = now + *pause;
}

void PlaybackPolicy::attemptNow(long long now)
{
    nextAttemptAt_.reset();
    attemptInFlight_ = true;
    lastLifeAt_ = now;
    if (isFileBySource()) {
        command(PlaybackCommand::ResumeSource);
        return;
    }
    beginAttempts(now);
    command(PlaybackCommand::Open);
}

void PlaybackPolicy::fail(PlaybackFailure why, long long atMs)
{
    soundOutput_.end();
    nextAttemptAt_.reset();
    attemptInFlight_ = false;
    phase_ = Phase::Idle;
    shown_ = PlayState::Ready;
    failure_ = why;
    failedAtMs_ = atMs;
    command(PlaybackCommand::Halt);
}

void PlaybackPolicy::finish()
{
    soundOutput_.end();
    phase_ = Phase::Idle;
    shown_ = PlayState::Stopped;
    command(PlaybackCommand::Halt);
}

// ---- the sound output going away ---------------------------------------------------

void PlaybackPolicy::soundOutputLost(long long now)
{
    if (soundOutput_.waiting()) {
        soundOutput_.lostAgain(now);
        command(PlaybackCommand::Halt);
        return;
    }
    const bool sounding = phase_ == Phase::Sounding || (phase_ == Phase::Reconnecting && isFileBySource());
    if (!sounding)
        return;  // nothing was sounding
    // libVLC's player goes on "playing" into the dead server: the display
    // says so at once, and the address is opened again until the sound has
    // somewhere to go, a station where it now is, a file where it was.
    resumeAtMs_ = isStation() ? 0 : timeMs_;
    nextAttemptAt_.reset();
    attemptInFlight_ = false;
    soundOutput_.begin(now);
    phase_ = Phase::Opening;
    shown_ = isStation() ? PlayState::Reconnecting : PlayState::Paused;
    command(PlaybackCommand::Halt);
}

// ---- the clock -----------------------------------------------------------------------

void PlaybackPolicy::clockGap(long long now)
{
    if (!isStation() || !enabled_)
        return;  // a file's source notices a dead connection by itself, and its buffer bridges it
    if (phase_ == Phase::Paused) {
        goneWhilePaused_ = true;
        return;
    }
    if (phase_ == Phase::Sounding && !soundOutput_.waiting())
        beginReconnecting(now);
}

std::optional<long long> PlaybackPolicy::wakeAt() const
{
    if (soundOutput_.waiting())
        return soundOutput_.wakeAt();
    switch (phase_) {
    case Phase::Opening: return lastLifeAt_ + timing_.noProgressMs;
    case Phase::Sounding:
        if (isStation())
            return lastLifeAt_ + timing_.liveStallMs;
        // A file read by byte: its source tells of a stall.
        return isFileBySource() ? std::nullopt : std::optional<long long>(lastLifeAt_ + timing_.noProgressMs);
    case Phase::Reconnecting:
        if (nextAttemptAt_)
            return nextAttemptAt_;
        if (attemptInFlight_ && !isFileBySource())
            return lastLifeAt_ + timing_.reconnectAttemptMs;
        return std::nullopt;
    case Phase::Idle:
    case Phase::Paused: break;
    }
    return std::nullopt;
}

void PlaybackPolicy::tick(long long now)
{
    if (soundOutput_.waiting()) {
        switch (soundOutput_.due(now)) {
        case SoundOutputWait::Due::Back:
            soundOutput_.end();
            phase_ = Phase::Sounding;
            shown_ = PlayState::Playing;
            lastLifeAt_ = now;
            break;
        case SoundOutputWait::Due::GiveUp: fail(PlaybackFailure::NoSoundOutput); break;
        case SoundOutputWait::Due::Retry: {
            beginAttempts(now);
            const PlayState shown = shown_;
            command(PlaybackCommand::Open, resumeAtMs_);
            shown_ = shown;  // still waiting, until the attempt sounds for a while
            break;
        }
        case SoundOutputWait::Due::Nothing: break;
        }
        return;
    }
    const std::optional<long long> due = wakeAt();
    if (!due || now < *due)
        return;
    switch (phase_) {
    case Phase::Opening: fail(seen_ == PlaybackFailure::None ? PlaybackFailure::NoAnswer : seen_); return;
    case Phase::Sounding:
        if (isStation() && enabled_)
            beginReconnecting(now);  // nothing arrived for a while: the station stalled
        else
            fail(PlaybackFailure::NoAnswer, timeMs_);
        return;
    case Phase::Reconnecting:
        if (nextAttemptAt_) {
            if (schedule_.expired(now)) {
                scheduleNextAttempt(now);  // gives up
                return;
            }
            attemptNow(now);
        } else {
            attemptInFlight_ = false;  // an attempt that hangs
            scheduleNextAttempt(now);
        }
        return;
    case Phase::Idle:
    case Phase::Paused: return;
    }
}
