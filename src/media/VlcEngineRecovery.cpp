// The engine's recovery: telling a broadcast from a file, noticing that
// nothing arrives any more, reopening a broadcast on its schedule, and
// reading a now-playing title that libVLC could not pass on.
#include "media/VlcEngine.h"

#include "media/IcyTitleReader.h"
#include "media/StationText.h"
#include "media/StreamAddress.h"
#include "media/VlcRuntime.h"

// ---- failure detection and reconnecting --------------------------------------

bool VlcEngine::isBroadcast() const
{
    // Evidence only: the address's kind, or what the server answered. An
    // unknown length alone is no evidence: files come without one too.
    // A playlist's entry is a station's stream, unless it has a length:
    // then it is a file the playlist names, and its end is its end.
    if (attempt_ == 0)
        return false;
    if (attemptIsPlaylistEntry_ && status_.lengthMs <= 0)
        return true;
    return attemptIsBroadcast_ || runtime_.attempts().findings(attempt_).broadcast;
}

void VlcEngine::progressed()
{
    const PlayState state = status_.playState;
    if (state == PlayState::Transitioning || state == PlayState::Buffering || state == PlayState::Playing ||
        state == PlayState::Reconnecting)
        restartWatchdog();
}

void VlcEngine::restartWatchdog()
{
    const bool stallOfBroadcast = !reconnecting_ && itemHasAudio_ && isBroadcast() &&
                                  (status_.playState == PlayState::Playing ||
                                   status_.playState == PlayState::Buffering);
    watchdog_.start(stallOfBroadcast ? options_.liveStallTimeoutMs : options_.noProgressTimeoutMs);
}

void VlcEngine::onWatchdog()
{
    const PlayState state = status_.playState;
    if (reconnecting_) {
        if (state == PlayState::Reconnecting)
            waitBeforeAttempt(PlaybackFailure::NoAnswer);  // an attempt that hangs
        return;
    }
    if (state != PlayState::Transitioning && state != PlayState::Buffering && state != PlayState::Playing)
        return;
    if (enabled_ && itemHasAudio_ && isBroadcast())
        beginReconnecting();  // nothing arrived for a while: the broadcast stalled
    else
        fail(PlaybackFailure::NoAnswer);
}

void VlcEngine::beginReconnecting()
{
    reconnecting_ = true;
    reconnectFailure_ = PlaybackFailure::None;
    schedule_.start(nowMs());
    halt();
    waitBeforeAttempt(PlaybackFailure::None);
}

// Waits for the next attempt, or gives up once the time is over.
void VlcEngine::waitBeforeAttempt(PlaybackFailure failure)
{
    if (failure != PlaybackFailure::None)
        reconnectFailure_ = failure;
    if (schedule_.attemptsMade() > 0)
        halt();
    const std::optional<int> pause = schedule_.nextPause(nowMs());
    if (!pause) {
        // A server that refused or answered with an error is unreachable;
        // one that accepted and sent nothing did not answer.
        const bool refused = reconnectFailure_ == PlaybackFailure::Unreachable ||
                             reconnectFailure_ == PlaybackFailure::NotFound;
        fail(refused ? PlaybackFailure::Unreachable : PlaybackFailure::NoAnswer);
        return;
    }
    setState(PlayState::Reconnecting);
    reconnectPause_.start(*pause);
    changed();
}

void VlcEngine::reconnectNow()
{
    if (!reconnecting_)
        return;
    if (schedule_.expired(nowMs())) {
        waitBeforeAttempt(PlaybackFailure::None);
        return;
    }
    open();
}

void VlcEngine::endReconnecting()
{
    reconnecting_ = false;
    reconnectPause_.stop();
}

// ---- the sound output going away ---------------------------------------------

void VlcEngine::onAudioOutputLost()
{
    if (soundOutputLost_) {
        // An attempt made while it is still away: try again a while after
        // the last sign of it.
        soundOutputCheck_.stop();
        halt();
        soundOutputRetry_.start();
        return;
    }
    if (status_.playState != PlayState::Playing && status_.playState != PlayState::Buffering)
        return;  // nothing was sounding
    // libVLC's player goes on "playing" into the dead server: the display
    // says so at once, and the address is opened again until the sound has
    // somewhere to go, a broadcast where it now is, a file where it was.
    const bool broadcast = isBroadcast();
    resumeAtMs_ = broadcast ? 0 : status_.timeMs;
    endReconnecting();
    halt();
    soundOutputLost_ = true;
    soundOutputLostAtMs_ = nowMs();
    status_.soundOutputLost = true;
    setState(broadcast ? PlayState::Reconnecting : PlayState::Paused);
    soundOutputRetry_.start();
    changed();
}

void VlcEngine::retrySoundOutput()
{
    soundOutputRetry_.stop();
    if (!soundOutputLost_)
        return;
    if (nowMs() - soundOutputLostAtMs_ >= options_.reconnectForMs) {
        fail(PlaybackFailure::NoSoundOutput);
        return;
    }
    const PlayState shown = status_.playState;
    open(resumeAtMs_);
    setState(shown);  // still waiting, until the attempt sounds for a while
}

void VlcEngine::soundOutputBack()
{
    if (!soundOutputLost_)
        return;
    endSoundOutputWait();
    setState(PlayState::Playing);
    restartWatchdog();
    changed();
}

void VlcEngine::endSoundOutputWait()
{
    soundOutputLost_ = false;
    status_.soundOutputLost = false;
    soundOutputRetry_.stop();
    soundOutputCheck_.stop();
}

// ---- a title libVLC could not pass on ----------------------------------------

void VlcEngine::readRawTitle()
{
    // Only a broadcast that carries titles in its stream, over plain http,
    // at most once per interval.
    if (!runtime_.attempts().findings(attempt_).carriesTitles || !StreamAddress::isPlainHttp(attemptLocation_))
        return;
    const long long sinceRead = nowMs() - titleReadAtMs_;
    if (titleReadAtMs_ >= 0 && sinceRead < options_.rawTitleRereadMs) {
        // Too soon: read once the interval is over, so that a title that
        // changed meanwhile is not missed (libVLC may not say so again).
        if (!titleReread_.isActive())
            titleReread_.start(static_cast<int>(options_.rawTitleRereadMs - sinceRead));
        return;
    }
    if (titleReadBusy_->exchange(true))
        return;
    titleReadAtMs_ = nowMs();
    runtime_.threads().start([link = link_, busy = titleReadBusy_, generation = generation_, attempt = attempt_,
                              location = attemptLocation_](const std::atomic<bool>& stop) {
        const std::optional<QByteArray> title =
            readIcyStreamTitle(location, 4000, [&stop] { return stop.load(std::memory_order_acquire); });
        if (title && !title->isEmpty()) {
            VlcEvent event = VlcEvent::of(generation, attempt, VlcEvent::NowPlaying);
            event.text = decodeStationText(*title);
            link->post(std::move(event));
        }
        busy->store(false);
    });
}
