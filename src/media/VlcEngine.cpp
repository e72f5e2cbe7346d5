#include "media/VlcEngine.h"

#include <algorithm>
#include <ctime>

#include "media/DecodedAudioSink.h"
#include "media/PlayerWorker.h"
#include "media/SerialWorker.h"
#include "media/StreamAddress.h"
#include "media/VlcRuntime.h"

namespace {

// While a station plays, how often the engine looks whether the machine
// slept (its monotonic clock, and every timer on it, stood still meanwhile).
constexpr int kClockCheckMs = 2000;
// Time asleep beyond this since the last look counts as a sleep.
constexpr long long kSleepThresholdMs = 1500;

long long millisecondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The time the machine has spent suspended since it started.
long long sleptMs()
{
    return millisecondsOf(CLOCK_BOOTTIME) - millisecondsOf(CLOCK_MONOTONIC);
}

}  // namespace

VlcEngine::VlcEngine(VlcRuntime& runtime, const VlcOptions& options, const EngineSettings& settings,
                     std::shared_ptr<RuntimeLease> lease)
    : runtime_(runtime), options_(options), content_(settings.content), lease_(std::move(lease)),
      link_(std::make_shared<EngineLink>()), policy_(settings.content, options.timing)
{
    link_->sink = options.audioSink;
    link_->key = this;
    link_->attach(this);
    if (link_->sink)
        link_->sink->engineCreated(this);
    playerWorker_ = std::make_shared<PlayerWorker>(runtime, link_, options, settings);
    status_.volume = settings.volume;
    status_.muted = settings.mute;
    clock_.start();
    sleptMs_ = sleptMs();

    workerThread_ = std::make_unique<SerialWorker>(runtime.threads());
    // libVLC's player is made with the first address: until then the engine
    // holds nothing of libVLC (no connection to the sound server), and the
    // instance can be renewed under it.

    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, &VlcEngine::onWake);
    clockCheck_.setInterval(kClockCheckMs);
    connect(&clockCheck_, &QTimer::timeout, this, &VlcEngine::checkClock);
    runtime.soundOutput().watch(link_);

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
    workerThread_->post([worker = playerWorker_] { worker->release(); });
    workerThread_->finish();  // the thread releases the player and ends by itself
}

// ---- the windows' operations -----------------------------------------------

void VlcEngine::setUrl(const QString& url)
{
    url_ = url;
    status_.title = StreamAddress::titleOf(url);
    status_.nowPlaying.clear();
    policy_.open(nowMs());
    follow();
    changed();
}

void VlcEngine::stop()
{
    policy_.stop();
    status_.nowPlaying.clear();
    follow();
    changed();
}

void VlcEngine::setEnabled(bool enabled)
{
    policy_.setEnabled(enabled);
    follow();
    if (enabled)
        return;
    // Nor is it enabled again: if nothing plays, libVLC's player goes (an
    // address set later makes a new one).
    const PlayState state = status_.playState;
    if (state == PlayState::Undefined || state == PlayState::Stopped || state == PlayState::Ready)
        workerThread_->post([worker = playerWorker_] { worker->release(); });
}

void VlcEngine::play()
{
    if (url_.isEmpty())
        return;
    const PlayState before = status_.playState;
    if (before == PlayState::Stopped || before == PlayState::Ready) {
        setUrl(url_);
        return;
    }
    policy_.play(nowMs());
    follow();
    if (status_.playState != before)
        changed();
}

void VlcEngine::pause()
{
    const PlayState before = status_.playState;
    policy_.pause(nowMs());
    follow();
    if (status_.playState != before)
        changed();
}

void VlcEngine::seek(long long timeMs)
{
    if (!status_.seekable)
        return;
    workerThread_->post([worker = playerWorker_, generation = generation_, timeMs] {
        worker->seek(generation, timeMs);
    });
    // The position read now is the new one: libVLC's next time follows it.
    status_.timeMs = timeMs;
    changed();
    Q_EMIT seeked(timeMs);
}

void VlcEngine::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    status_.volume = volume;
    workerThread_->post([worker = playerWorker_, volume] { worker->setVolume(volume); });
    changed();
}

void VlcEngine::setMuted(bool muted)
{
    status_.muted = muted;
    workerThread_->post([worker = playerWorker_, muted] { worker->setMuted(muted); });
    changed();
}

// ---- carrying out the policy's decisions --------------------------------------

void VlcEngine::follow()
{
    for (const PlaybackCommand& command : policy_.takeCommands()) {
        switch (command.kind) {
        case PlaybackCommand::Open: open(command.atMs); break;
        case PlaybackCommand::Advance:
            workerThread_->post([worker = playerWorker_, generation = generation_, attempt = attempt_.number,
                                 played = attempt_.sounded] { worker->advance(generation, attempt, played); });
            attempt_.number = 0;  // later events of this attempt are of no interest
            break;
        case PlaybackCommand::ResumeSource:
            workerThread_->post(
                [worker = playerWorker_, generation = generation_] { worker->resumeSource(generation); });
            break;
        case PlaybackCommand::Halt: halt(); break;
        case PlaybackCommand::Pause:
            titleWait_.stop();
            workerThread_->post([worker = playerWorker_, generation = generation_] { worker->pause(generation); });
            break;
        case PlaybackCommand::Resume:
            workerThread_->post([worker = playerWorker_, generation = generation_] { worker->resume(generation); });
            break;
        }
    }
    const PlayState before = status_.playState;
    status_.playState = policy_.state();
    status_.failure = policy_.failure();
    status_.failedAtMs = policy_.failedAtMs();
    status_.soundOutputLost = policy_.soundOutputLost();
    if (status_.playState == PlayState::Ready || status_.playState == PlayState::Stopped)
        status_.nowPlaying.clear();
    if (before != PlayState::Playing && status_.playState == PlayState::Playing)
        startTitleWait();

    if (const std::optional<long long> at = policy_.wakeAt())
        wake_.start(static_cast<int>(std::clamp<long long>(*at - nowMs(), 0, 24 * 3600 * 1000)));
    else
        wake_.stop();
    const PlayState state = status_.playState;
    const bool stationOn = isStation() && (state == PlayState::Playing || state == PlayState::Buffering ||
                                           state == PlayState::Paused || state == PlayState::Reconnecting);
    if (stationOn && !clockCheck_.isActive()) {
        sleptMs_ = sleptMs();
        clockCheck_.start();
    } else if (!stationOn) {
        clockCheck_.stop();
    }
}

void VlcEngine::open(long long startAtMs)
{
    halt();
    const uint64_t generation = generation_;
    workerThread_->post([worker = playerWorker_, generation, url = url_, startAtMs] {
        worker->open(generation, url, startAtMs);
    });
}

void VlcEngine::halt()
{
    newGeneration();  // before the gate closes: the worker opens it only for the wanted generation
    link_->audio.close();
    titleWait_.stop();
    titleReread_.stop();
    workerThread_->post([worker = playerWorker_] { worker->halt(); });
}

void VlcEngine::newGeneration()
{
    ++generation_;
    link_->generation.store(generation_);
    attempt_ = {};
    status_.bufferingPercent = 0;
    status_.timeMs = 0;
    status_.lengthMs = 0;
    status_.seekable = false;
}

void VlcEngine::onWake()
{
    checkClock();
    policy_.tick(nowMs());
    follow();
    changed();
}

void VlcEngine::checkClock()
{
    // A suspended machine stops the monotonic clock, and every timer with
    // it: only the boot-time clock says how long it slept.
    const long long slept = sleptMs();
    const bool gap = slept - sleptMs_ > kSleepThresholdMs;
    sleptMs_ = slept;
    if (!gap)
        return;
    policy_.clockGap(nowMs());
    follow();
    changed();
}
