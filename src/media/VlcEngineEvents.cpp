// The engine's handling of what libVLC, the worker and the byte source
// report: each becomes an event of the policy, on the user-interface
// thread, in the order they were posted.
#include "media/VlcEngine.h"

#include "media/PlayerWorker.h"
#include "media/SerialWorker.h"
#include "media/VlcRuntime.h"

void VlcEngine::takeEvents()
{
    checkClock();
    // Checked just now: the timer is for when no events come, and while a
    // station plays they come every second.
    if (clockCheck_.isActive())
        clockCheck_.start();
    const PlaybackStatus before = status_;
    bool displayChanged = false;
    for (const VlcEvent& event : link_->take()) {
        if (event.generation == generation_)  // else of a replaced, stopped or given-up address
            displayChanged |= onEvent(event);
        follow();
    }
    if (displayChanged || status_.playState != before.playState || status_.failure != before.failure)
        changed();
}

bool VlcEngine::onEvent(const VlcEvent& event)
{
    const long long now = nowMs();
    switch (event.kind) {
    case VlcEvent::ItemStarted: onItemStarted(event); return false;
    case VlcEvent::Exhausted: policy_.exhausted(now); return true;
    case VlcEvent::AudioOutputLost: policy_.soundOutputLost(now); return true;
    case VlcEvent::SourceAnswered: policy_.sourceAnswered(now); return false;
    case VlcEvent::SourceBroke: policy_.sourceBroke(now, event.value); return true;
    case VlcEvent::SourceResumed: policy_.sourceResumed(now); return true;
    case VlcEvent::SourceComplete: policy_.sourceComplete(); return false;
    case VlcEvent::SourceFailed:
        policy_.sourceFailed(now, static_cast<PlaybackFailure>(event.value));
        return true;
    default: break;
    }
    if (event.item != attempt_.number)
        return false;  // an attempt that already ended
    return onAttemptEvent(event);
}

bool VlcEngine::onAttemptEvent(const VlcEvent& event)
{
    const long long now = nowMs();
    switch (event.kind) {
    case VlcEvent::Opening: policy_.progressed(now); return true;
    case VlcEvent::Buffering:
        status_.bufferingPercent = static_cast<int>(event.number);
        policy_.buffering(now, status_.bufferingPercent);
        return true;
    case VlcEvent::Playing: policy_.vlcPlaying(now); return true;
    case VlcEvent::Paused: return false;
    case VlcEvent::AudioTrack:
        attempt_.sounded = true;
        policy_.audioFound(now);
        return true;
    case VlcEvent::Time: {
        // The display shows whole seconds: a time within the same second is no news for it.
        const bool sameSecond = event.value / 1000 == status_.timeMs / 1000;
        status_.timeMs = event.value;
        if (event.value > 0)
            attempt_.sounded = true;
        policy_.time(now, event.value);
        return !sameSecond;
    }
    case VlcEvent::Length:
        status_.lengthMs = event.value;
        policy_.length(event.value);
        return true;
    case VlcEvent::Seekable: status_.seekable = event.value != 0; return true;
    case VlcEvent::MetaChanged:
        workerThread_->post([worker = playerWorker_, generation = generation_, attempt = attempt_.number] {
            worker->fetchTitles(generation, attempt);
        });
        return false;
    case VlcEvent::Title:
        if (!event.text.isEmpty())
            status_.title = event.text;
        return true;
    case VlcEvent::NowPlaying: return onNowPlaying(event);
    case VlcEvent::Error:
        // The log says why, for the message; never whether to go on.
        policy_.failureSeen(runtime_.attempts().findings(attempt_.number).failure);
        policy_.attemptEnded(now);
        return true;
    case VlcEvent::EndReached: policy_.attemptEnded(now); return true;
    default: return false;
    }
}

void VlcEngine::onItemStarted(const VlcEvent& event)
{
    attempt_ = {.number = event.item, .location = event.text, .sounded = false};
    status_.bufferingPercent = 0;
    status_.lengthMs = 0;  // a playlist's entry tells its own
    policy_.attemptStarted(nowMs());
}

bool VlcEngine::onNowPlaying(const VlcEvent& event)
{
    if (event.text.isEmpty()) {
        // libVLC had a title it could not pass on (it clears the title
        // twice as a media opens: not before it plays).
        if (status_.playState == PlayState::Playing && isStation())
            readRawTitle();
        return false;
    }
    status_.nowPlaying = event.text;
    return true;
}
