// What a screen reader should say of the player, and when: one short Arabic
// sentence for each change a listener who cannot see the display wants to
// know of (playing, reconnecting, back, paused, stopped, ended, each failure
// with its reason, a new title), by the names of what plays, never by an
// address. A plain class on an injected clock: the player's display feeds it
// what it shows and asks it what is due.
#pragma once

#include <QString>
#include <optional>

#include "media/MediaEngine.h"

class Announcer {
public:
    // Changes that follow one another within this time are one change: only
    // the last is said, once nothing has changed for this long.
    static constexpr long long settleMs = 1000;
    // However long a run of changes, it is said no later than this after it began.
    static constexpr long long longestWaitMs = 3000;
    // A station that changes its title every few seconds: a new title is
    // said at most this often (the last one, when the time comes).
    static constexpr long long titleEveryMs = 60000;

    // A new address was set: what it does is news, even when it is what
    // was said last.
    void restart();

    // What the player shows now: its status and the name of what it plays
    // (a station's name, or the surah and reciter; empty for nothing).
    void observe(const PlaybackStatus& status, const QString& whatPlays, long long nowMs);

    // The sentence to say now, once per change, when one is due.
    std::optional<QString> take(long long nowMs);

    // When take() has something to give (nullopt: nothing pending).
    std::optional<long long> dueAt() const;

private:
    enum class Phase { Silent, Playing, Paused, Reconnecting, SoundLost, Stopped, Ended, Failed };
    struct Heard {
        Phase phase = Phase::Silent;
        PlaybackFailure failure = PlaybackFailure::None;
        QString what;
        QString title;
        bool operator==(const Heard&) const = default;
    };
    Heard heardFrom(const PlaybackStatus& status, const QString& whatPlays) const;
    QString sentence(const Heard& heard, bool titleOnly) const;
    static bool samePhase(const Heard& a, const Heard& b)
    {
        return a.phase == b.phase && a.failure == b.failure && a.what == b.what;
    }

    Heard current_;           // what the player shows now
    std::optional<Heard> said_;  // what was said last (its phase; its title)
    Phase lastSaidPhase_ = Phase::Silent;
    long long failedAtMs_ = 0;
    bool pending_ = false;
    long long pendingSince_ = 0;
    long long lastChange_ = 0;
    std::optional<long long> titleSaidAt_;
    // Where a file was last seen playing, to tell its end from a stop.
    long long lastTimeMs_ = 0;
    long long lastLengthMs_ = 0;
};
