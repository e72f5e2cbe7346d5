// The libVLC engine, on the user-interface side: it keeps the state the
// windows read, turns what libVLC, the byte source and the sound output
// report into events of its PlaybackPolicy, and carries out the policy's
// commands. Its PlayerWorker makes every libVLC call that can block;
// libVLC's callbacks only post what happened, tagged with the generation of
// the address it belongs to, so that events of a replaced address are
// dropped.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <memory>

#include "media/EngineLink.h"
#include "media/MediaEngine.h"
#include "media/PlaybackPolicy.h"
#include "media/VlcOptions.h"

class PlayerWorker;
class RuntimeLease;
class SerialWorker;
class VlcRuntime;

class VlcEngine : public MediaEngine {
    Q_OBJECT
public:
    // The runtime's threads are not ended while the engine holds its lease.
    VlcEngine(VlcRuntime& runtime, const VlcOptions& options, const EngineSettings& settings,
              std::shared_ptr<RuntimeLease> lease);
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
    // Each says whether the display changed.
    bool onEvent(const VlcEvent& event);
    bool onAttemptEvent(const VlcEvent& event);
    void onItemStarted(const VlcEvent& event);
    bool onNowPlaying(const VlcEvent& event);

    // Carries out what the policy decided, shows its state, and sets the
    // one timer for when it wants to be asked again.
    void follow();
    void open(long long startAtMs);  // the address again, under a new generation
    void halt();                     // silence, forget the attempt, stop the worker's player
    void newGeneration();
    void onWake();
    void checkClock();
    void changed() { Q_EMIT statusChanged(); }
    long long nowMs() const { return clock_.elapsed(); }
    bool isStation() const { return content_ == PlayerContent::LiveStation; }

    void startTitleWait();
    void readRawTitle();

    VlcRuntime& runtime_;
    VlcOptions options_;
    PlayerContent content_;
    std::shared_ptr<RuntimeLease> lease_;
    std::shared_ptr<EngineLink> link_;
    std::shared_ptr<PlayerWorker> playerWorker_;  // used on the worker thread only
    std::unique_ptr<SerialWorker> workerThread_;
    PlaybackPolicy policy_;
    QElapsedTimer clock_;
    QTimer wake_;        // when the policy wants to be asked again
    QTimer clockCheck_;  // while a station is on and no events come: did the machine sleep?
    long long sleptMs_ = 0;  // the machine's time asleep so far, as last read
    QString url_;
    PlaybackStatus status_;
    uint64_t generation_ = 0;
    // The attempt whose events count (number 0: none).
    struct Attempt {
        uint64_t number = 0;  // as the worker and the attempt log know it
        QString location;     // the candidate address libVLC opened
        bool sounded = false;
    };
    Attempt attempt_;

    // Reading a title libVLC could not pass on from the server.
    QTimer titleWait_;
    QTimer titleReread_;
    std::shared_ptr<std::atomic<bool>> titleReadBusy_ = std::make_shared<std::atomic<bool>>(false);
    long long titleReadAtMs_ = -1;
};
