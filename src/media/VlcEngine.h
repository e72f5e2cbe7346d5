// The libVLC engine, on the user-interface side: it keeps the state the
// windows read and decides what happens next; its PlayerWorker makes every
// libVLC call that can block; libVLC's callbacks only post what happened,
// tagged with the generation of the address it belongs to, so that events
// of a replaced address are dropped. A broadcast that drops is reopened on
// the schedule of VlcOptions; a file on demand never starts over.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <memory>

#include "media/EngineLink.h"
#include "media/MediaEngine.h"
#include "media/ReconnectSchedule.h"
#include "media/VlcOptions.h"

class PlayerWorker;
class SerialWorker;
class VlcRuntime;

// How long an attempt must play without the sound output failing again to
// count as having it back.
inline constexpr int kSoundOutputCheckMs = 1500;

class VlcEngine : public MediaEngine {
    Q_OBJECT
public:
    // `owner` keeps the player's threads from being ended while this engine lives.
    VlcEngine(VlcRuntime& runtime, const VlcOptions& options, const PlayerSettings& settings,
              std::shared_ptr<void> owner);
    ~VlcEngine() override;

    void setUrl(const QString& url) override;
    QString url() const override { return url_; }
    void stop() override;
    PlayState playState() const override { return status_.playState; }
    void setEnabled(bool enabled) override;
    void play() override;
    void pause() override;
    void seek(long long timeMs) override;
    void setVolume(int volume) override;
    void setMuted(bool muted) override;
    PlaybackStatus status() const override { return status_; }

    // What the worker and libVLC's callbacks posted; called through the link.
    Q_INVOKABLE void takeEvents();

private:
    // One handler per kind of event; each says whether the display changed.
    bool onEvent(const VlcEvent& event);
    void onItemStarted(const VlcEvent& event);
    void onExhausted();
    bool onBuffering(int percent);
    bool onPlaying();
    bool onPaused();
    bool onAudioFound();
    bool onTime(long long timeMs);
    bool onEnded(bool error);
    bool onNowPlaying(const VlcEvent& event);
    void onAudioOutputLost();

    void open(long long startAtMs = 0);  // the address again, under a new generation
    void halt();          // silence, forget the attempt, stop the worker's player
    void fail(PlaybackFailure failure);
    void settle();        // playing or buffering once libVLC plays and audio was found
    void newGeneration();
    void setState(PlayState state) { status_.playState = state; }
    void changed() { Q_EMIT statusChanged(); }
    void restartWatchdog();
    void onWatchdog();
    void progressed();
    bool isBroadcast() const;
    void beginReconnecting();
    void waitBeforeAttempt(PlaybackFailure failure);
    void reconnectNow();
    void endReconnecting();
    void readRawTitle();
    void retrySoundOutput();
    void soundOutputBack();
    void endSoundOutputWait();
    long long nowMs() const { return clock_.elapsed(); }

    VlcRuntime& runtime_;
    VlcOptions options_;
    std::shared_ptr<void> owner_;
    std::shared_ptr<EngineLink> link_;
    std::shared_ptr<PlayerWorker> side_;
    std::unique_ptr<SerialWorker> worker_;
    QElapsedTimer clock_;
    QTimer watchdog_;
    QString url_;
    PlaybackStatus status_;
    uint64_t generation_ = 0;
    uint64_t attempt_ = 0;            // the attempt whose events count
    QString attemptLocation_;
    bool attemptIsBroadcast_ = false;      // by its scheme: mms
    bool attemptIsPlaylistEntry_ = false;
    bool enabled_ = true;
    bool itemHasAudio_ = false;        // the current attempt decoded audio
    bool addressHadAudio_ = false;     // some attempt of this address did
    bool vlcPlaying_ = false;
    PlaybackFailure lastFailure_ = PlaybackFailure::None;

    // Reopening a broadcast that dropped.
    bool reconnecting_ = false;
    ReconnectSchedule schedule_;
    QTimer reconnectPause_;
    PlaybackFailure reconnectFailure_ = PlaybackFailure::None;  // of the latest attempt

    // Waiting for the sound output to come back (a restarted sound server).
    bool soundOutputLost_ = false;
    long long soundOutputLostAtMs_ = 0;
    long long resumeAtMs_ = 0;  // where a file goes on
    QTimer soundOutputRetry_;
    QTimer soundOutputCheck_;   // an attempt that plays this long without a new loss got it back

    // Reading a title libVLC could not pass on from the server.
    QTimer titleWait_;
    QTimer titleReread_;
    std::shared_ptr<std::atomic<bool>> titleReadBusy_ = std::make_shared<std::atomic<bool>>(false);
    long long titleReadAtMs_ = -1;
};
