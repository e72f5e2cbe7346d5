// What a player does next, decided in one place: events come in (what
// libVLC, the byte source and the sound output said, the listener's
// commands, the clock), commands go out (open, try the next candidate, ask
// the source again, halt, pause, resume) together with the state the
// display shows and the time the policy wants to be asked again. No libVLC,
// no Qt timers, no threads: the engine carries the commands out, and tests
// feed it events against a clock of their own.
//
// What is played decides what a drop means (PlayerContent): a station is
// joined again where it now is; a file on demand read by byte is asked for
// again from where it broke and ends only at its end; a local sound ends.
#pragma once

#include <optional>
#include <vector>

#include "media/MediaEngine.h"
#include "media/EngineSettings.h"
#include "media/ReconnectSchedule.h"
#include "media/SoundOutputWait.h"

struct PlaybackTiming {
    // Nothing new while opening for this long: the address failed.
    int noProgressMs = 12000;
    // A station that sounded and then got nothing for this long stalled
    // (also what a machine that slept or a stopped process looks like).
    int liveStallMs = 15000;
    // A station's attempt to come back that shows nothing new for this
    // long is given up for the next one.
    int reconnectAttemptMs = 4000;
    // A station is tried every second at first: a restarted server answers
    // before its source is back, and a listener should hear it within
    // moments of its return.
    ReconnectPlan stationPlan{1000, 30000, {4000, 8000, 15000}, 5 * 60 * 1000};
    ReconnectPlan filePlan{2000, 30000, {10000}, 2 * 60 * 1000};
    // A station paused for longer than this is joined again live on Play,
    // rather than played on from stale sound.
    int liveResumeWithinMs = 10000;
    // The sound output that went away is tried again this long after its
    // last sign, and counts as back once an attempt sounded this long.
    int soundOutputRetryMs = 2000;
    int soundOutputCheckMs = 1500;
    int soundOutputForMs = 5 * 60 * 1000;
};

struct PlaybackCommand {
    enum Kind {
        Open,          // the address from its start (a file: from `atMs`), under a new attempt
        Advance,       // the attempt ended: try its playlist's entries or the next candidate
        ResumeSource,  // ask the file's byte source again from where it broke
        Halt,          // silence; forget the attempt
        Pause,
        Resume,
    };
    Kind kind = Open;
    long long atMs = 0;
    bool operator==(const PlaybackCommand&) const = default;
};

class PlaybackPolicy {
public:
    PlaybackPolicy(PlayerContent content, PlaybackTiming timing);

    // The listener and the window.
    void open(long long now);   // an address was set: from its start
    void stop();
    void pause(long long now);
    void play(long long now);   // after pause, or the address again after a stop or a failure
    void setEnabled(bool enabled);

    // The current attempt (one candidate of the address).
    void attemptStarted(long long now);
    void progressed(long long now);  // any sign of life: opening, bytes, buffering, time
    void buffering(long long now, int percent);
    void vlcPlaying(long long now);  // libVLC says it plays
    void audioFound(long long now);  // decoded audio, or a time past 0
    void time(long long now, long long ms);
    void length(long long ms);
    void attemptEnded(long long now);  // libVLC's input ended, at its end or in error
    void exhausted(long long now);     // no candidate left to try
    void failureSeen(PlaybackFailure why);  // what the log or the source says went wrong

    // A file's byte source.
    void sourceAnswered(long long now);
    void sourceBroke(long long now, long long offset);  // offset: the next byte wanted
    void sourceResumed(long long now);
    void sourceComplete();
    void sourceFailed(long long now, PlaybackFailure why);

    void soundOutputLost(long long now);
    // The clock jumped (the machine slept): what was connected may be gone.
    void clockGap(long long now);
    // The time the policy asked for (wakeAt()) came, or any later time.
    void tick(long long now);

    // What follows each call.
    std::vector<PlaybackCommand> takeCommands();
    PlayState state() const { return shown_; }
    PlaybackFailure failure() const { return failure_; }
    long long failedAtMs() const { return failedAtMs_; }  // where a file stopped, for the message
    bool soundOutputLost() const { return soundOutput_.waiting(); }
    std::optional<long long> wakeAt() const;

private:
    enum class Phase { Idle, Opening, Sounding, Paused, Reconnecting };

    bool isStation() const { return content_ == PlayerContent::LiveStation; }
    bool isFileBySource() const { return content_ == PlayerContent::FileOnDemand && bySource_; }
    void command(PlaybackCommand::Kind kind, long long atMs = 0) { commands_.push_back({kind, atMs}); }
    void beginAttempts(long long now);
    void settle(long long now);
    void noteLife(long long now);
    bool stalled(long long now) const;
    void beginReconnecting(long long now);
    void scheduleNextAttempt(long long now);
    void attemptNow(long long now);
    void fail(PlaybackFailure why, long long atMs = 0);
    void finish();

    PlayerContent content_;
    PlaybackTiming timing_;
    std::vector<PlaybackCommand> commands_;
    Phase phase_ = Phase::Idle;
    PlayState shown_ = PlayState::Undefined;
    PlaybackFailure failure_ = PlaybackFailure::None;
    PlaybackFailure seen_ = PlaybackFailure::None;  // of the attempts since the address was set
    long long failedAtMs_ = 0;
    bool enabled_ = true;

    long long lastLifeAt_ = 0;
    bool vlcPlaying_ = false;
    bool itemHasAudio_ = false;     // the current attempt decoded audio
    bool addressHadAudio_ = false;  // some attempt of this address did
    int bufferingPercent_ = 0;
    long long timeMs_ = 0;
    long long itemLengthMs_ = 0;

    bool bySource_ = false;         // the file is read through a byte source
    bool sourceComplete_ = false;
    bool sourceBroken_ = false;
    long long pausedAt_ = 0;
    bool goneWhilePaused_ = false;  // a station's connection ended, or the clock jumped, while paused

    ReconnectSchedule schedule_;
    std::optional<long long> nextAttemptAt_;  // while reconnecting and waiting
    bool attemptInFlight_ = false;

    SoundOutputWait soundOutput_;
    long long resumeAtMs_ = 0;  // where the address is opened again once the sound output is back
};
