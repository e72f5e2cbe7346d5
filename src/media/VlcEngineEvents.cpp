// The engine's handling of what libVLC reports: one handler per kind of
// event, each on the user-interface thread, in the order libVLC posted them.
#include "media/VlcEngine.h"

#include "media/PlayerWorker.h"
#include "media/SerialWorker.h"
#include "media/StreamAddress.h"
#include "media/VlcRuntime.h"


void VlcEngine::takeEvents()
{
    bool displayChanged = false;
    for (const VlcEvent& event : link_->take()) {
        if (event.generation == generation_)  // else of a replaced, stopped or given-up address
            displayChanged |= onEvent(event);
    }
    if (displayChanged)
        changed();
}

bool VlcEngine::onEvent(const VlcEvent& event)
{
    switch (event.kind) {
    case VlcEvent::ItemStarted: onItemStarted(event); return false;
    case VlcEvent::Exhausted: onExhausted(); return false;
    case VlcEvent::AudioOutputLost: onAudioOutputLost(); return false;
    default: break;
    }
    if (event.item != attempt_)
        return false;  // an attempt that already ended
    switch (event.kind) {
    case VlcEvent::Opening: progressed(); return true;
    case VlcEvent::Buffering: return onBuffering(static_cast<int>(event.number));
    case VlcEvent::Playing: return onPlaying();
    case VlcEvent::Paused: return onPaused();
    case VlcEvent::AudioTrack: return onAudioFound();
    case VlcEvent::Time: return onTime(event.value);
    case VlcEvent::Length: status_.lengthMs = event.value; return true;
    case VlcEvent::Seekable: status_.seekable = event.value != 0; return true;
    case VlcEvent::MetaChanged:
        worker_->post([side = side_, generation = generation_, attempt = attempt_] {
            side->fetchTitles(generation, attempt);
        });
        return false;
    case VlcEvent::Title:
        if (!event.text.isEmpty())
            status_.title = event.text;
        return true;
    case VlcEvent::NowPlaying: return onNowPlaying(event);
    case VlcEvent::Error: return onEnded(true);
    case VlcEvent::EndReached: return onEnded(false);
    default: return false;
    }
}

void VlcEngine::onItemStarted(const VlcEvent& event)
{
    attempt_ = event.item;
    attemptLocation_ = event.text;
    attemptIsPlaylistEntry_ = event.value != 0;
    attemptIsBroadcast_ = StreamAddress::isBroadcastScheme(event.text);
    itemHasAudio_ = false;
    vlcPlaying_ = false;
    status_.bufferingPercent = 0;
    status_.lengthMs = 0;  // a playlist's entry tells its own
}

void VlcEngine::onExhausted()
{
    if (reconnecting_) {
        waitBeforeAttempt(lastFailure_);
    } else if (addressHadAudio_) {
        endSoundOutputWait();
        halt();
        setState(PlayState::Stopped);  // played to its end
        changed();
    } else {
        fail(lastFailure_ == PlaybackFailure::None ? PlaybackFailure::NotPlayable : lastFailure_);
    }
}

bool VlcEngine::onBuffering(int percent)
{
    if (percent != status_.bufferingPercent)
        progressed();
    status_.bufferingPercent = percent;
    settle();
    return true;
}

bool VlcEngine::onPlaying()
{
    vlcPlaying_ = true;
    progressed();
    settle();
    return true;
}

bool VlcEngine::onPaused()
{
    if (status_.playState != PlayState::Paused) {
        setState(PlayState::Paused);
        watchdog_.stop();
    }
    return true;
}

bool VlcEngine::onAudioFound()
{
    itemHasAudio_ = addressHadAudio_ = true;
    progressed();
    settle();
    return true;
}

bool VlcEngine::onTime(long long timeMs)
{
    if (timeMs != status_.timeMs)
        progressed();
    // The display shows whole seconds: a time within the same second, with
    // the state unchanged, is no news for it.
    const bool sameSecond = timeMs / 1000 == status_.timeMs / 1000;
    const PlayState stateBefore = status_.playState;
    status_.timeMs = timeMs;
    if (timeMs > 0)
        itemHasAudio_ = addressHadAudio_ = true;
    settle();
    return !sameSecond || status_.playState != stateBefore;
}

void VlcEngine::settle()
{
    // Playing only once libVLC plays and audio has been found; until then
    // the address is still transitioning (a playlist "plays" too).
    if (!vlcPlaying_ || !itemHasAudio_)
        return;
    if (soundOutputLost_) {
        if (!soundOutputCheck_.isActive())
            soundOutputCheck_.start();
        return;
    }
    if (status_.playState == PlayState::Paused)
        return;
    const bool filled = status_.bufferingPercent >= 100;
    if (reconnecting_) {
        if (!filled)
            return;  // still reconnecting until the stream sounds again
        endReconnecting();
    }
    const bool startsPlaying = status_.playState != PlayState::Playing && filled;
    setState(filled ? PlayState::Playing : PlayState::Buffering);
    if (startsPlaying && status_.nowPlaying.isEmpty() && isBroadcast())
        titleWait_.start();
}

bool VlcEngine::onEnded(bool error)
{
    const AttemptLog::Findings findings = runtime_.attempts().findings(attempt_);
    if (error && findings.failure != PlaybackFailure::None && lastFailure_ != PlaybackFailure::NotFound)
        lastFailure_ = findings.failure;
    const bool paused = status_.playState == PlayState::Paused;
    if (!reconnecting_ && enabled_ && itemHasAudio_ && isBroadcast() && !paused) {
        beginReconnecting();  // the broadcast's connection ended
        return false;
    }
    if (itemHasAudio_ && !isBroadcast() && findings.rangeRefused) {
        // A file cut short that could not be resumed where it stopped: never
        // heard again from its start.
        fail(PlaybackFailure::NoAnswer);
        return false;
    }
    const bool played = itemHasAudio_;
    worker_->post([side = side_, generation = generation_, attempt = attempt_, played] {
        side->advance(generation, attempt, played);
    });
    attempt_ = 0;  // later events of this attempt are of no interest
    return true;
}

bool VlcEngine::onNowPlaying(const VlcEvent& event)
{
    if (event.text.isEmpty()) {
        // libVLC had a title it could not pass on (it clears the title
        // twice as a media opens: not before it plays).
        if (vlcPlaying_ && isBroadcast())
            readRawTitle();
        return false;
    }
    status_.nowPlaying = event.text;
    return true;
}
