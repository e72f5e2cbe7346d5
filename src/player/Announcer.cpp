/*
 * Turns each status the display reports into a Heard value (phase, failure, name, title). When
 * that value differs from the current one, it opens or extends a pending change, and once the
 * change has settled it gives one sentence built from the display's own status texts. observe()
 * must run for take() and dueAt() to have anything. take() clears what is pending even when it
 * says nothing, and said_ keeps the last Heard so that a repeat stays silent.
 */
#include "player/Announcer.h"

#include <algorithm>

#include "player/PlayerTexts.h"

namespace {

const QString comma = QStringLiteral("، ");

// The display's own text for a state, so that what is heard is what is shown.
QString displayText(PlayState state, PlaybackFailure failure = PlaybackFailure::None, long long failedAtMs = 0,
                    bool soundOutputLost = false)
{
    PlaybackStatus status;
    status.playState = state;
    status.failure = failure;
    status.failedAtMs = failedAtMs;
    status.soundOutputLost = soundOutputLost;
    return playerStatusText(status);
}

// An empty side is skipped so that no dangling separator is spoken; two empty sides give an empty
// string.
QString joined(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + comma + second;
}

}  // namespace

void Announcer::restart()
{
    // With said_ cleared, the next phase is news even if it equals what was said before; with the
    // old position cleared, the old file's end is not taken as this one's.
    said_.reset();
    titleSaidAt_.reset();
    lastTimeMs_ = 0;
    lastLengthMs_ = 0;
}

Announcer::Heard Announcer::heardFrom(const PlaybackStatus& status, const QString& whatPlays) const
{
    Heard heard;
    heard.what = whatPlays;
    const bool waiting = status.playState == PlayState::Paused || status.playState == PlayState::Reconnecting;
    // Same rule as the display: a lost output is said only while paused or reconnecting.
    if (status.soundOutputLost && waiting) {
        heard.phase = Phase::SoundLost;
        return heard;
    }
    switch (status.playState) {
    case PlayState::Playing:
        heard.phase = Phase::Playing;
        heard.title = status.nowPlaying;
        break;
    case PlayState::Paused: heard.phase = Phase::Paused; break;
    case PlayState::Reconnecting: heard.phase = Phase::Reconnecting; break;
    case PlayState::Stopped:
        // A failure wins over the end check; otherwise a stop seen at 178500 ms of a 180000 ms
        // file (within 2000 ms of its length) counts as Ended.
        if (status.failure != PlaybackFailure::None) {
            heard.phase = Phase::Failed;
            heard.failure = status.failure;
        } else if (lastLengthMs_ > 0 && lastTimeMs_ >= lastLengthMs_ - 2000) {
            heard.phase = Phase::Ended;  // stopped within the last seconds of a file: its end
        } else {
            heard.phase = Phase::Stopped;
        }
        break;
    // status.failure may be None here, which gives the display's generic failure text.
    case PlayState::Ready:
        heard.phase = Phase::Failed;
        heard.failure = status.failure;
        break;
    default:
        // Connecting, buffering, nothing set: passing states, said by what follows.
        heard.phase = Phase::Silent;
        break;
    }
    return heard;
}

void Announcer::observe(const PlaybackStatus& status, const QString& whatPlays, long long nowMs)
{
    // A file's position is kept while it plays. A live stream (no length) clears the length, so
    // its stop is never heard as an end.
    if (status.playState == PlayState::Playing && status.lengthMs > 0) {
        lastTimeMs_ = status.timeMs;
        lastLengthMs_ = status.lengthMs;
    } else if (status.playState == PlayState::Playing) {
        lastLengthMs_ = 0;
    }
    const Heard heard = heardFrom(status, whatPlays);
    // Taken on every report, changed or not, so a failure sentence carries the latest time.
    failedAtMs_ = status.failedAtMs;
    if (heard == current_)
        return;
    current_ = heard;
    // The first change of a run fixes pendingSince_; later ones only move lastChange_.
    if (!pending_) {
        pending_ = true;
        pendingSince_ = nowMs;
    }
    lastChange_ = nowMs;
}

std::optional<long long> Announcer::dueAt() const
{
    if (!pending_)
        return std::nullopt;
    // A run opened at 0 with changes at 800 and 1500 is due at min(2500, 3000) = 2500; changes
    // every 900 ms are said at 3000.
    long long due = std::min(lastChange_ + settleMs, pendingSince_ + longestWaitMs);
    const bool onlyTheTitle = said_ && samePhase(*said_, current_) && said_->title != current_.title;
    // A new title under the same phase also waits titleEveryMs after the last title was said: a
    // title said at 10000 holds the next one until 70000.
    if (onlyTheTitle && titleSaidAt_)
        due = std::max(due, *titleSaidAt_ + titleEveryMs);
    return due;
}

std::optional<QString> Announcer::take(long long nowMs)
{
    const std::optional<long long> due = dueAt();
    if (!due || nowMs < *due)
        return std::nullopt;
    // Cleared before the checks, so a silent or repeated state ends the run without a sentence.
    pending_ = false;
    if (current_.phase == Phase::Silent || (said_ && *said_ == current_))
        return std::nullopt;
    const bool onlyTheTitle = said_ && samePhase(*said_, current_);
    if (onlyTheTitle && current_.title.isEmpty()) {
        // The station stopped saying a title: nothing new to hear.
        said_ = current_;
        return std::nullopt;
    }
    const QString text = sentence(current_, onlyTheTitle);
    // Only a sentence that carries a title restarts the title interval.
    if (!current_.title.isEmpty())
        titleSaidAt_ = nowMs;
    said_ = current_;
    return text;
}

QString Announcer::sentence(const Heard& heard, bool titleOnly) const
{
    switch (heard.phase) {
    case Phase::Playing: {
        if (titleOnly)
            return joined(heard.what, heard.title);
        // After a reconnection or a lost output, playing is said as a return instead of the plain
        // status text.
        const bool back = said_ && (said_->phase == Phase::Reconnecting || said_->phase == Phase::SoundLost);
        const QString state = back ? QStringLiteral("عاد التشغيل") : displayText(PlayState::Playing);
        return joined(joined(state, heard.what), heard.title);
    }
    case Phase::Paused: return joined(displayText(PlayState::Paused), heard.what);
    case Phase::Reconnecting: return displayText(PlayState::Reconnecting);
    case Phase::SoundLost: return displayText(PlayState::Reconnecting, PlaybackFailure::None, 0, true);
    case Phase::Stopped: return displayText(PlayState::Stopped);
    case Phase::Ended:
        return heard.what.isEmpty() ? QStringLiteral("انتهى التشغيل") : QStringLiteral("انتهت ") + heard.what;
    case Phase::Failed:
        return joined(displayText(PlayState::Ready, heard.failure, failedAtMs_), heard.what);
    case Phase::Silent: break;
    }
    return {};
}
