#include "media/VlcEngine.h"

#include <algorithm>

#include "media/IcyTitleReader.h"
#include "media/PlayerWorker.h"
#include "media/SerialWorker.h"
#include "media/StationText.h"
#include "media/StreamAddress.h"
#include "media/VlcRuntime.h"

VlcEngine::VlcEngine(VlcRuntime& runtime, const VlcOptions& options, const PlayerSettings& settings,
                     std::shared_ptr<void> owner)
    : runtime_(runtime), options_(options), owner_(std::move(owner)), link_(std::make_shared<EngineLink>()),
      schedule_(options.reconnectPausesMs, options.reconnectForMs)
{
    link_->sink = options.audioSink;
    link_->key = this;
    link_->attach(this);
    if (link_->sink)
        link_->sink->engineCreated(this);
    side_ = std::make_shared<PlayerWorker>(runtime, link_, options.networkCachingMs, settings.volume,
                                           settings.mute);
    status_.volume = settings.volume;
    status_.muted = settings.mute;
    clock_.start();

    worker_ = std::make_unique<SerialWorker>(runtime.threads());
    // libVLC's player is made with the first address: until then the engine
    // holds nothing of libVLC (no connection to the sound server), and the
    // instance can be renewed under it.

    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &VlcEngine::onWatchdog);
    reconnectPause_.setSingleShot(true);
    connect(&reconnectPause_, &QTimer::timeout, this, &VlcEngine::reconnectNow);
    soundOutputRetry_.setSingleShot(true);
    soundOutputRetry_.setInterval(options.soundOutputRetryMs);
    connect(&soundOutputRetry_, &QTimer::timeout, this, &VlcEngine::retrySoundOutput);
    soundOutputCheck_.setSingleShot(true);
    soundOutputCheck_.setInterval(kSoundOutputCheckMs);
    connect(&soundOutputCheck_, &QTimer::timeout, this, &VlcEngine::soundOutputBack);
    runtime.watchSoundOutput(link_);

    titleReread_.setSingleShot(true);
    connect(&titleReread_, &QTimer::timeout, this, &VlcEngine::readRawTitle);
    titleWait_.setSingleShot(true);
    titleWait_.setInterval(options.rawTitleWaitMs);
    connect(&titleWait_, &QTimer::timeout, this, [this] {
        if (status_.nowPlaying.isEmpty())
            readRawTitle();
    });
}

VlcEngine::~VlcEngine()
{
    link_->detach();
    link_->generation.fetch_add(1);
    link_->audio.close();
    worker_->post([side = side_] { side->release(); });
    worker_->finish();  // the thread releases the player and ends by itself
}

// ---- the windows' operations -----------------------------------------------

void VlcEngine::setUrl(const QString& url)
{
    endReconnecting();
    endSoundOutputWait();
    url_ = url;
    status_.title = StreamAddress::titleOf(url);
    status_.nowPlaying.clear();
    open();
    setState(PlayState::Transitioning);
    changed();
}

void VlcEngine::open(long long startAtMs)
{
    halt();
    restartWatchdog();
    const uint64_t generation = generation_;
    worker_->post([side = side_, generation, url = url_, startAtMs] { side->open(generation, url, startAtMs); });
}

void VlcEngine::stop()
{
    // A stop after a failure keeps its reason on the display: the recitation
    // window stops the player as soon as it sees the failure.
    const PlaybackFailure reason =
        status_.playState == PlayState::Ready ? status_.failure : PlaybackFailure::None;
    endReconnecting();
    endSoundOutputWait();
    halt();
    status_.failure = reason;
    status_.nowPlaying.clear();
    setState(PlayState::Stopped);
    changed();
}

void VlcEngine::halt()
{
    newGeneration();  // before the gate closes: the worker opens it only for the wanted generation
    link_->audio.close();
    watchdog_.stop();
    titleWait_.stop();
    titleReread_.stop();
    worker_->post([side = side_] { side->halt(); });
}

void VlcEngine::newGeneration()
{
    ++generation_;
    link_->generation.store(generation_);
    attempt_ = 0;
    itemHasAudio_ = false;
    addressHadAudio_ = false;
    vlcPlaying_ = false;
    lastFailure_ = PlaybackFailure::None;
    status_.failure = PlaybackFailure::None;
    status_.bufferingPercent = 0;
    status_.timeMs = 0;
    status_.lengthMs = 0;
    status_.seekable = false;
}

void VlcEngine::fail(PlaybackFailure failure)
{
    endReconnecting();
    endSoundOutputWait();
    halt();
    status_.failure = failure;
    status_.nowPlaying.clear();
    setState(PlayState::Ready);
    changed();
}

void VlcEngine::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled)
        return;
    // A disabled player no longer reopens anything by itself.
    if (reconnecting_)
        stop();
    // Nor is it enabled again: if nothing plays, libVLC's player goes (an
    // address set later makes a new one).
    const PlayState state = status_.playState;
    if (state == PlayState::Undefined || state == PlayState::Stopped || state == PlayState::Ready)
        worker_->post([side = side_] { side->release(); });
}

void VlcEngine::play()
{
    if (soundOutputLost_) {
        retrySoundOutput();  // at once, rather than at the next try
        return;
    }
    if (status_.playState == PlayState::Paused) {
        setState(PlayState::Playing);
        restartWatchdog();
        worker_->post([side = side_, generation = generation_] { side->resume(generation); });
        changed();
        return;
    }
    if (!url_.isEmpty() && (status_.playState == PlayState::Stopped || status_.playState == PlayState::Ready))
        setUrl(url_);
}

void VlcEngine::pause()
{
    if (soundOutputLost_)
        return;  // nothing sounds; the wait goes on
    if (status_.playState != PlayState::Playing && status_.playState != PlayState::Buffering)
        return;
    setState(PlayState::Paused);
    watchdog_.stop();
    worker_->post([side = side_, generation = generation_] { side->pause(generation); });
    changed();
}

void VlcEngine::seek(long long timeMs)
{
    if (status_.seekable)
        worker_->post([side = side_, generation = generation_, timeMs] { side->seek(generation, timeMs); });
}

void VlcEngine::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    status_.volume = volume;
    worker_->post([side = side_, volume] { side->setVolume(volume); });
    changed();
}

void VlcEngine::setMuted(bool muted)
{
    status_.muted = muted;
    worker_->post([side = side_, muted] { side->setMuted(muted); });
    changed();
}
