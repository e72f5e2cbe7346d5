// The libVLC engine. The user-interface side keeps the state the windows
// read and decides; a worker thread makes every libVLC call that can block;
// libVLC's callbacks only post what happened, tagged with the generation of
// the address it belongs to, so that events of a replaced address are lost.
// A live stream that drops is reopened by the user-interface side on the
// schedule of VlcOptions, under a new generation for every attempt.
#include "media/VlcEngine.h"

#include <vlc/vlc.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "media/IcyTitleReader.h"
#include "media/SerialWorker.h"
#include "media/StationText.h"
#include "media/VlcRuntime.h"

namespace {

// What a libVLC callback or the worker tells the user-interface side.
struct VlcEvent {
    enum Kind {
        ItemStarted,   // the worker started one candidate of the address
        Opening,
        Buffering,     // number: percent
        Playing,
        Paused,
        EndReached,
        Error,         // failure: what the log said
        Time,          // value: ms
        Length,        // value: ms
        Seekable,      // value: 0 or 1
        AudioTrack,    // an audio stream was found
        MetaChanged,   // value: 1 when the now-playing title changed
        Title,         // text: the media's title
        NowPlaying,    // text: the stream's now-playing title
        Exhausted,     // no candidate left to try
    };
    quint64 generation = 0;
    quint64 item = 0;
    Kind kind = ItemStarted;
    double number = 0;
    long long value = 0;
    PlaybackFailure failure = PlaybackFailure::None;
    QString text;
};

VlcEvent eventOf(quint64 generation, quint64 item, VlcEvent::Kind kind)
{
    VlcEvent event;
    event.generation = generation;
    event.item = item;
    event.kind = kind;
    return event;
}

bool isLocation(const QString& url)
{
    // "C:/x" is a path, "mms://x" a location.
    const int colon = url.indexOf(QLatin1String("://"));
    return colon > 1;
}

QString titleOf(const QString& url)
{
    if (!isLocation(url))
        return QFileInfo(url).fileName();
    const QUrl parsed(url);
    QString name = parsed.fileName(QUrl::FullyDecoded);
    if (name.isEmpty())
        name = parsed.host();
    return name.isEmpty() ? url : name;
}

}  // namespace

class VlcEngine;

// Shared by the engine, its worker and libVLC's callbacks; outlives the
// engine until the worker has released the player.
struct EngineLink {
    std::mutex mutex;
    VlcEngine* engine = nullptr;  // null once the engine is gone
    std::atomic<quint64> generation{0};  // the address the windows want now
    std::atomic<bool> silenced{true};    // drop decoded audio at once (stop)
    std::shared_ptr<DecodedAudioSink> sink;
    const MediaEngine* key = nullptr;

    void post(const VlcEvent& event);
};

// One candidate of an address: the address itself, its mmsh:// variant, or
// an entry of a playlist. Candidates of one group are alternatives of the
// same stream: once one has played, the others are not tried.
struct Candidate {
    libvlc_media_t* media = nullptr;
    int group = 0;
};

// libVLC's callbacks get this as their data; lives until they are detached.
struct ItemContext {
    std::shared_ptr<EngineLink> link;
    quint64 generation = 0;
    quint64 item = 0;
    std::string location;
};

// Everything the worker thread touches; only the worker thread uses it.
struct WorkerSide {
    VlcRuntime* runtime = nullptr;
    std::shared_ptr<EngineLink> link;
    int networkCachingMs = 400;
    libvlc_media_player_t* player = nullptr;
    quint64 generation = 0;
    quint64 itemCounter = 0;
    libvlc_media_t* current = nullptr;
    int currentGroup = 0;
    int groupCounter = 0;
    std::unique_ptr<ItemContext> context;
    std::deque<Candidate> pending;
    int volume = 100;
    bool muted = false;
    // Reading the now-playing title from the server (see IcyTitleReader.h).
    int rawTitleRereadMs = 30000;
    std::shared_ptr<std::atomic<bool>> rawTitleBusy = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::chrono::steady_clock::time_point> rawTitleReadAt;  // for the current item
    int titlesDropped = 0;  // changes of the current item's title to nothing

    void ensurePlayer();
    void halt();
    void clearPending();
    void open(quint64 generation, const QString& url);
    void startNext(quint64 generation);
    void advance(quint64 generation, quint64 item, bool played);
    void fetchTitle(quint64 generation, quint64 item, bool nowPlayingChanged);
    void readRawTitle(quint64 generation, quint64 item);
    void release();
};

class VlcEngine : public MediaEngine {
public:
    VlcEngine(const VlcOptions& options, const PlayerSettings& settings);
    ~VlcEngine() override;

    void setUrl(const QString& url) override;
    QString url() const override { return url_; }
    void stop() override;
    int playState() const override { return status_.playState; }
    void setEnabled(bool enabled) override;
    void play() override;
    void pause() override;
    void seek(long long timeMs) override;
    void setVolume(int volume) override;
    void setMuted(bool muted) override;
    PlaybackStatus status() const override { return status_; }

    void onEvent(const VlcEvent& event);

private:
    void newGeneration();
    void setState(int state);
    void progressed();
    void fail(PlaybackFailure failure);
    void silence();
    void changed() { Q_EMIT statusChanged(); }
    void restartWatchdog();
    void onWatchdog();
    bool playsLive() const;
    void halt();
    void beginReconnecting();
    void attemptFailed(PlaybackFailure failure);
    void reconnectNow();
    void endReconnecting();

    VlcOptions options_;
    std::shared_ptr<EngineLink> link_;
    std::shared_ptr<WorkerSide> side_;
    std::unique_ptr<SerialWorker> worker_;
    QTimer watchdog_;
    QString url_;
    PlaybackStatus status_;
    quint64 generation_ = 0;
    quint64 item_ = 0;
    bool enabled_ = true;
    bool itemHasAudio_ = false;   // the current candidate decoded audio
    bool addressHadAudio_ = false;  // some candidate of this address did
    bool vlcPlaying_ = false;
    PlaybackFailure lastFailure_ = PlaybackFailure::None;

    // Reopening a live stream that dropped.
    bool reconnecting_ = false;
    int reconnectAttempts_ = 0;  // made since the drop
    QElapsedTimer sinceDrop_;
    QTimer reconnectPause_;
    PlaybackFailure reconnectFailure_ = PlaybackFailure::None;  // of the latest attempt
};

// ---- libVLC's side ---------------------------------------------------------

void EngineLink::post(const VlcEvent& event)
{
    std::lock_guard lock(mutex);
    if (!engine)
        return;
    VlcEngine* target = engine;
    QMetaObject::invokeMethod(
        target, [target, event] { target->onEvent(event); }, Qt::QueuedConnection);
}

namespace {

void onPlayerEvent(const libvlc_event_t* e, void* data)
{
    auto* context = static_cast<ItemContext*>(data);
    VlcEvent event;
    event.generation = context->generation;
    event.item = context->item;
    switch (e->type) {
    case libvlc_MediaPlayerOpening: event.kind = VlcEvent::Opening; break;
    case libvlc_MediaPlayerBuffering:
        event.kind = VlcEvent::Buffering;
        event.number = e->u.media_player_buffering.new_cache;
        break;
    case libvlc_MediaPlayerPlaying: event.kind = VlcEvent::Playing; break;
    case libvlc_MediaPlayerPaused: event.kind = VlcEvent::Paused; break;
    case libvlc_MediaPlayerEndReached: event.kind = VlcEvent::EndReached; break;
    case libvlc_MediaPlayerEncounteredError:
        // libVLC's state reads "ended" a moment later: this event is the
        // only sign of the failure. The log said why, just before.
        event.kind = VlcEvent::Error;
        event.failure = VlcRuntime::get({}).takeFailure(context->location);
        break;
    case libvlc_MediaPlayerTimeChanged:
        event.kind = VlcEvent::Time;
        event.value = e->u.media_player_time_changed.new_time;
        break;
    case libvlc_MediaPlayerLengthChanged:
        event.kind = VlcEvent::Length;
        event.value = e->u.media_player_length_changed.new_length;
        break;
    case libvlc_MediaPlayerSeekableChanged:
        event.kind = VlcEvent::Seekable;
        event.value = e->u.media_player_seekable_changed.new_seekable;
        break;
    case libvlc_MediaPlayerESAdded:
        if (e->u.media_player_es_changed.i_type != libvlc_track_audio)
            return;
        event.kind = VlcEvent::AudioTrack;
        break;
    case libvlc_MediaMetaChanged:
        if (e->u.media_meta_changed.meta_type != libvlc_meta_NowPlaying &&
            e->u.media_meta_changed.meta_type != libvlc_meta_Title)
            return;
        event.kind = VlcEvent::MetaChanged;
        event.value = e->u.media_meta_changed.meta_type == libvlc_meta_NowPlaying;
        break;
    default: return;
    }
    context->link->post(event);
}

constexpr libvlc_event_type_t playerEvents[] = {
    libvlc_MediaPlayerOpening,      libvlc_MediaPlayerBuffering,     libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,       libvlc_MediaPlayerEndReached,    libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerTimeChanged,  libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerSeekableChanged,
    libvlc_MediaPlayerESAdded,
};

void onAudio(void* data, const void* samples, unsigned count, int64_t)
{
    auto* link = static_cast<EngineLink*>(data);
    if (link->silenced.load(std::memory_order_acquire) || !link->sink)
        return;
    link->sink->audioDecoded(link->key, static_cast<const int16_t*>(samples),
                             static_cast<int>(count) * 2, 2, 44100);
}

}  // namespace

// ---- the worker's side -----------------------------------------------------

void WorkerSide::ensurePlayer()
{
    if (player)
        return;
    libvlc_instance_t* vlc = runtime->instance();
    if (!vlc)
        return;
    player = libvlc_media_player_new(vlc);
    if (!player)
        return;
    if (link->sink) {
        // No device: the decoded samples go to the sink, paced by libVLC.
        libvlc_audio_set_callbacks(player, onAudio, nullptr, nullptr, nullptr, nullptr, link.get());
        libvlc_audio_set_format(player, "S16N", 44100, 2);
    }
}

void WorkerSide::halt()
{
    if (!player)
        return;
    if (context) {
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
        for (auto type : playerEvents)
            libvlc_event_detach(events, type, onPlayerEvent, context.get());
        if (current)
            libvlc_event_detach(libvlc_media_event_manager(current), libvlc_MediaMetaChanged,
                                onPlayerEvent, context.get());
    }
    libvlc_media_player_stop(player);  // closes the connection
    context.reset();
    if (current) {
        libvlc_media_release(current);
        current = nullptr;
    }
}

void WorkerSide::clearPending()
{
    for (auto& candidate : pending)
        libvlc_media_release(candidate.media);
    pending.clear();
}

void WorkerSide::open(quint64 wanted, const QString& url)
{
    if (link->generation.load() != wanted)
        return;  // replaced or stopped before its turn came
    halt();
    clearPending();
    generation = wanted;
    ensurePlayer();
    libvlc_instance_t* vlc = runtime->instance();
    if (!player || !vlc) {
        link->post(eventOf(wanted, 0, VlcEvent::Exhausted));
        return;
    }
    QStringList locations;
    if (!isLocation(url)) {
        // A bare path must go to libVLC as a path: as a location it reaches
        // the wrong module and stays opening.
        if (libvlc_media_t* media = libvlc_media_new_path(vlc, QFile::encodeName(url).constData()))
            pending.push_back({media, ++groupCounter});
    } else {
        // libVLC's mms access tries the binary protocol for some 20 s before
        // MMS over HTTP; most servers speak the latter, so it goes first.
        if (url.startsWith(QLatin1String("mms://"), Qt::CaseInsensitive))
            locations << QStringLiteral("mmsh://") + url.mid(6);
        locations << url;
        const int group = ++groupCounter;
        for (const QString& location : locations) {
            if (libvlc_media_t* media = libvlc_media_new_location(vlc, location.toUtf8().constData()))
                pending.push_back({media, group});
        }
    }
    startNext(wanted);
}

void WorkerSide::startNext(quint64 wanted)
{
    if (pending.empty()) {
        link->post(eventOf(wanted, 0, VlcEvent::Exhausted));
        return;
    }
    const Candidate next = pending.front();
    pending.pop_front();
    current = next.media;
    currentGroup = next.group;
    const std::string networkCaching = ":network-caching=" + std::to_string(networkCachingMs);
    libvlc_media_add_option(current, networkCaching.c_str());

    context = std::make_unique<ItemContext>();
    context->link = link;
    context->generation = wanted;
    context->item = ++itemCounter;
    rawTitleReadAt.reset();
    titlesDropped = 0;
    if (char* mrl = libvlc_media_get_mrl(current)) {
        context->location = mrl;
        libvlc_free(mrl);
    }
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
    for (auto type : playerEvents)
        libvlc_event_attach(events, type, onPlayerEvent, context.get());
    libvlc_event_attach(libvlc_media_event_manager(current), libvlc_MediaMetaChanged, onPlayerEvent,
                        context.get());
    libvlc_media_player_set_media(player, current);
    libvlc_audio_set_volume(player, volume);
    libvlc_audio_set_mute(player, muted);
    link->post(eventOf(wanted, context->item, VlcEvent::ItemStarted));
    if (link->generation.load() != wanted)
        return;  // stopped meanwhile: the stop task follows
    link->silenced.store(false, std::memory_order_release);
    libvlc_media_player_play(player);
}

void WorkerSide::advance(quint64 wanted, quint64 item, bool played)
{
    if (link->generation.load() != wanted || generation != wanted || !context ||
        context->item != item)
        return;
    // A playlist plays nothing itself: its entries come as sub-items, tried
    // in order before whatever was still pending.
    std::deque<Candidate> entries;
    if (current) {
        if (libvlc_media_list_t* subitems = libvlc_media_subitems(current)) {
            libvlc_media_list_lock(subitems);
            const int count = libvlc_media_list_count(subitems);
            for (int i = 0; i < count; ++i) {
                libvlc_media_t* entry = libvlc_media_list_item_at_index(subitems, i);
                if (!entry)
                    continue;
                const int group = ++groupCounter;
                // An entry on mms:// gets the same HTTP-first treatment as
                // an mms:// address of the window.
                if (char* mrl = libvlc_media_get_mrl(entry)) {
                    const QString location = QString::fromUtf8(mrl);
                    libvlc_free(mrl);
                    if (location.startsWith(QLatin1String("mms://"), Qt::CaseInsensitive)) {
                        const QByteArray overHttp = ("mmsh://" + location.mid(6)).toUtf8();
                        if (libvlc_media_t* variant = libvlc_media_new_location(
                                runtime->instance(), overHttp.constData()))
                            entries.push_back({variant, group});
                    }
                }
                entries.push_back({entry, group});
            }
            libvlc_media_list_unlock(subitems);
            libvlc_media_list_release(subitems);
        }
    }
    const int playedGroup = currentGroup;
    halt();
    if (played) {
        std::erase_if(pending, [&](const Candidate& candidate) {
            if (candidate.group != playedGroup)
                return false;
            libvlc_media_release(candidate.media);
            return true;
        });
    }
    pending.insert(pending.begin(), entries.begin(), entries.end());
    startNext(wanted);
}

void WorkerSide::fetchTitle(quint64 wanted, quint64 item, bool nowPlayingChanged)
{
    if (generation != wanted || !context || context->item != item || !current)
        return;
    char* nowPlaying = libvlc_media_get_meta(current, libvlc_meta_NowPlaying);
    if (nowPlaying && *nowPlaying) {
        VlcEvent event = eventOf(wanted, item, VlcEvent::NowPlaying);
        event.text = decodeStationText(QByteArray(nowPlaying));
        link->post(event);
    } else if (nowPlayingChanged && ++titlesDropped >= 4 && player &&
               libvlc_media_player_get_length(player) <= 0) {
        // libVLC clears the title twice as a media starts; a live stream's
        // title that keeps changing to nothing is one libVLC would not take
        // (not UTF-8): it repeats that with every metadata block.
        readRawTitle(wanted, item);
    }
    libvlc_free(nowPlaying);
    if (char* title = libvlc_media_get_meta(current, libvlc_meta_Title)) {
        VlcEvent event = eventOf(wanted, item, VlcEvent::Title);
        event.text = QString::fromUtf8(title);
        libvlc_free(title);
        link->post(event);
    }
}

void WorkerSide::readRawTitle(quint64 wanted, quint64 item)
{
    const QString location = QString::fromStdString(context->location);
    if (!location.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !location.startsWith(QLatin1String("icyx://"), Qt::CaseInsensitive))
        return;
    // libVLC reports such a title again with every metadata block, about
    // once a second: one reading now and then is enough.
    const auto now = std::chrono::steady_clock::now();
    if (rawTitleReadAt && now - *rawTitleReadAt < std::chrono::milliseconds(rawTitleRereadMs))
        return;
    if (rawTitleBusy->exchange(true))
        return;
    rawTitleReadAt = now;
    runtime->workerStarted();  // the end of the process waits for it too
    std::thread([link = link, runtime = runtime, busy = rawTitleBusy, wanted, item, location] {
        const std::optional<QByteArray> title = readIcyStreamTitle(location, 4000);
        if (title && !title->isEmpty() && link->generation.load() == wanted) {
            VlcEvent event = eventOf(wanted, item, VlcEvent::NowPlaying);
            event.text = decodeStationText(*title);
            link->post(event);
        }
        busy->store(false);
        runtime->workerFinished();
    }).detach();
}

void WorkerSide::release()
{
    halt();
    clearPending();
    if (player) {
        libvlc_media_player_release(player);
        player = nullptr;
    }
}

// ---- the user-interface side ------------------------------------------------

VlcEngine::VlcEngine(const VlcOptions& options, const PlayerSettings& settings)
    : options_(options), link_(std::make_shared<EngineLink>()), side_(std::make_shared<WorkerSide>())
{
    link_->engine = this;
    link_->sink = options.audioSink;
    link_->key = this;
    if (link_->sink)
        link_->sink->engineCreated(this);
    VlcRuntime& runtime = VlcRuntime::get(options.audioOutput);
    side_->runtime = &runtime;
    side_->link = link_;
    side_->networkCachingMs = options.networkCachingMs;
    side_->rawTitleRereadMs = options.rawTitleRereadMs;
    side_->volume = settings.volume;
    side_->muted = settings.mute;
    status_.volume = settings.volume;
    status_.muted = settings.mute;

    runtime.workerStarted();
    worker_ = std::make_unique<SerialWorker>([&runtime] { runtime.workerFinished(); });
    // The player is made ahead, on the worker, behind the instance.
    worker_->post([side = side_] { side->ensurePlayer(); });

    watchdog_.setSingleShot(true);
    watchdog_.setInterval(options.noProgressTimeoutMs);
    connect(&watchdog_, &QTimer::timeout, this, &VlcEngine::onWatchdog);
    reconnectPause_.setSingleShot(true);
    connect(&reconnectPause_, &QTimer::timeout, this, &VlcEngine::reconnectNow);
}

VlcEngine::~VlcEngine()
{
    {
        std::lock_guard lock(link_->mutex);
        link_->engine = nullptr;
    }
    link_->generation.fetch_add(1);
    link_->silenced.store(true);
    worker_->post([side = side_] { side->release(); });
    worker_->finish();  // the thread releases the player and ends by itself
}

void VlcEngine::newGeneration()
{
    ++generation_;
    link_->generation.store(generation_);
    item_ = 0;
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

void VlcEngine::silence()
{
    link_->silenced.store(true, std::memory_order_release);
}

void VlcEngine::setUrl(const QString& url)
{
    endReconnecting();
    silence();
    newGeneration();
    url_ = url;
    status_.title = titleOf(url);
    status_.nowPlaying.clear();
    setState(PlayState::Transitioning);
    restartWatchdog();
    const quint64 generation = generation_;
    worker_->post([side = side_, generation, url] { side->open(generation, url); });
    changed();
}

void VlcEngine::stop()
{
    // A stop after a failure keeps its reason on the display: the recitation
    // window stops the player as soon as it sees the failure.
    const PlaybackFailure reason =
        status_.playState == PlayState::Ready ? status_.failure : PlaybackFailure::None;
    endReconnecting();
    halt();
    status_.failure = reason;
    status_.nowPlaying.clear();
    setState(PlayState::Stopped);
    changed();
}

void VlcEngine::halt()
{
    silence();
    newGeneration();
    watchdog_.stop();
    worker_->post([side = side_] {
        side->halt();
        side->clearPending();
    });
}

void VlcEngine::setEnabled(bool enabled)
{
    enabled_ = enabled;
    // A disabled player no longer reopens anything by itself.
    if (!enabled && reconnecting_)
        stop();
}

bool VlcEngine::playsLive() const
{
    // A live stream has no length; a file on demand has one, and its end is
    // its end.
    return itemHasAudio_ && status_.lengthMs <= 0;
}

void VlcEngine::restartWatchdog()
{
    const bool stallOfLive = !reconnecting_ && playsLive() &&
                             (status_.playState == PlayState::Playing || status_.playState == PlayState::Buffering);
    watchdog_.start(stallOfLive ? options_.liveStallTimeoutMs : options_.noProgressTimeoutMs);
}

void VlcEngine::onWatchdog()
{
    const int state = status_.playState;
    if (reconnecting_) {
        if (state == PlayState::Reconnecting)
            attemptFailed(PlaybackFailure::NoAnswer);  // an attempt that hangs
        return;
    }
    if (state != PlayState::Transitioning && state != PlayState::Buffering && state != PlayState::Playing)
        return;
    if (enabled_ && playsLive())
        beginReconnecting();  // nothing arrived for a while: the stream stalled
    else
        fail(PlaybackFailure::NoAnswer);
}

void VlcEngine::beginReconnecting()
{
    halt();
    reconnecting_ = true;
    reconnectAttempts_ = 0;
    reconnectFailure_ = PlaybackFailure::None;
    sinceDrop_.start();
    setState(PlayState::Reconnecting);
    attemptFailed(PlaybackFailure::None);
    changed();
}

// Waits for the next attempt, or gives up once the time is over.
void VlcEngine::attemptFailed(PlaybackFailure failure)
{
    if (failure != PlaybackFailure::None)
        reconnectFailure_ = failure;
    if (reconnectAttempts_ > 0)
        halt();
    const qint64 left = options_.reconnectForMs - sinceDrop_.elapsed();
    if (left <= 0) {
        // A server that refused or answered with an error is unreachable;
        // one that accepted and sent nothing did not answer.
        const bool refused = reconnectFailure_ == PlaybackFailure::Unreachable ||
                             reconnectFailure_ == PlaybackFailure::NotFound;
        endReconnecting();
        fail(refused ? PlaybackFailure::Unreachable : PlaybackFailure::NoAnswer);
        return;
    }
    const std::vector<int>& pauses = options_.reconnectPausesMs;
    const int pause = pauses.empty() ? 15000
                                     : pauses[std::min<size_t>(reconnectAttempts_, pauses.size() - 1)];
    setState(PlayState::Reconnecting);
    reconnectPause_.start(static_cast<int>(std::min<qint64>(pause, left)));
    changed();
}

void VlcEngine::reconnectNow()
{
    if (!reconnecting_)
        return;
    if (sinceDrop_.elapsed() >= options_.reconnectForMs) {
        attemptFailed(PlaybackFailure::None);
        return;
    }
    ++reconnectAttempts_;
    silence();
    newGeneration();
    restartWatchdog();
    const quint64 generation = generation_;
    worker_->post([side = side_, generation, url = url_] { side->open(generation, url); });
}

void VlcEngine::endReconnecting()
{
    reconnecting_ = false;
    reconnectPause_.stop();
}

void VlcEngine::fail(PlaybackFailure failure)
{
    endReconnecting();
    silence();
    const QString title = status_.title;
    newGeneration();
    watchdog_.stop();
    status_.failure = failure;
    status_.title = title;
    status_.nowPlaying.clear();
    setState(PlayState::Ready);
    worker_->post([side = side_] {
        side->halt();
        side->clearPending();
    });
    changed();
}

void VlcEngine::play()
{
    if (status_.playState == PlayState::Paused) {
        setState(PlayState::Playing);
        restartWatchdog();
        const quint64 generation = generation_;
        worker_->post([side = side_, generation] {
            if (side->generation == generation && side->player) {
                side->link->silenced.store(false);
                libvlc_media_player_set_pause(side->player, 0);
            }
        });
        changed();
        return;
    }
    if (url_.isEmpty())
        return;
    if (status_.playState == PlayState::Stopped || status_.playState == PlayState::Ready)
        setUrl(url_);
}

void VlcEngine::pause()
{
    if (status_.playState != PlayState::Playing && status_.playState != PlayState::Buffering)
        return;
    setState(PlayState::Paused);
    watchdog_.stop();
    const quint64 generation = generation_;
    worker_->post([side = side_, generation] {
        if (side->generation == generation && side->player)
            libvlc_media_player_set_pause(side->player, 1);
    });
    changed();
}

void VlcEngine::seek(long long timeMs)
{
    if (!status_.seekable)
        return;
    const quint64 generation = generation_;
    worker_->post([side = side_, generation, timeMs] {
        if (side->generation == generation && side->player)
            libvlc_media_player_set_time(side->player, timeMs);
    });
}

void VlcEngine::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    status_.volume = volume;
    worker_->post([side = side_, volume] {
        side->volume = volume;
        if (side->player)
            libvlc_audio_set_volume(side->player, volume);
    });
    changed();
}

void VlcEngine::setMuted(bool muted)
{
    status_.muted = muted;
    worker_->post([side = side_, muted] {
        side->muted = muted;
        if (side->player)
            libvlc_audio_set_mute(side->player, muted);
    });
    changed();
}

void VlcEngine::setState(int state)
{
    status_.playState = state;
}

void VlcEngine::progressed()
{
    const int state = status_.playState;
    if (state == PlayState::Transitioning || state == PlayState::Buffering ||
        state == PlayState::Playing || state == PlayState::Reconnecting)
        restartWatchdog();
}

void VlcEngine::onEvent(const VlcEvent& event)
{
    if (event.generation != generation_)
        return;  // of an address that was replaced, stopped or given up
    if (event.kind == VlcEvent::ItemStarted) {
        item_ = event.item;
        itemHasAudio_ = false;
        vlcPlaying_ = false;
        status_.bufferingPercent = 0;
        status_.lengthMs = 0;  // a playlist's entry tells its own
        return;
    }
    if (event.kind == VlcEvent::Exhausted) {
        if (reconnecting_) {
            attemptFailed(lastFailure_);
        } else if (addressHadAudio_) {
            silence();
            newGeneration();
            watchdog_.stop();
            setState(PlayState::Stopped);  // played to its end
            changed();
        } else {
            fail(lastFailure_ == PlaybackFailure::None ? PlaybackFailure::NotPlayable : lastFailure_);
        }
        return;
    }
    if (event.item != item_)
        return;

    const bool paused = status_.playState == PlayState::Paused;
    auto settle = [&] {
        // Playing only once libVLC plays and audio has been found; until
        // then the address is still transitioning (a playlist "plays" too).
        if (paused || !vlcPlaying_ || !itemHasAudio_)
            return;
        const bool filled = status_.bufferingPercent >= 100;
        if (reconnecting_) {
            // Still reconnecting until the stream sounds again.
            if (!filled)
                return;
            endReconnecting();
        }
        setState(filled ? PlayState::Playing : PlayState::Buffering);
    };
    switch (event.kind) {
    case VlcEvent::Opening: progressed(); break;
    case VlcEvent::Buffering: {
        const int percent = static_cast<int>(event.number);
        if (percent != status_.bufferingPercent)
            progressed();
        status_.bufferingPercent = percent;
        settle();
        break;
    }
    case VlcEvent::Playing:
        vlcPlaying_ = true;
        progressed();
        settle();
        break;
    case VlcEvent::Paused:
        if (!paused) {
            setState(PlayState::Paused);
            watchdog_.stop();
        }
        break;
    case VlcEvent::AudioTrack:
        itemHasAudio_ = true;
        addressHadAudio_ = true;
        progressed();
        settle();
        break;
    case VlcEvent::Time: {
        if (event.value != status_.timeMs)
            progressed();
        // The display shows whole seconds: a time within the same second,
        // with the state unchanged, is no news for it.
        const bool sameSecond = event.value / 1000 == status_.timeMs / 1000;
        const int stateBefore = status_.playState;
        status_.timeMs = event.value;
        if (event.value > 0) {
            itemHasAudio_ = true;
            addressHadAudio_ = true;
        }
        settle();
        if (sameSecond && status_.playState == stateBefore)
            return;
        break;
    }
    case VlcEvent::Length: status_.lengthMs = event.value; break;
    case VlcEvent::Seekable: status_.seekable = event.value != 0; break;
    case VlcEvent::MetaChanged: {
        const quint64 generation = generation_;
        const quint64 item = item_;
        const bool nowPlaying = event.value != 0;
        worker_->post([side = side_, generation, item, nowPlaying] {
            side->fetchTitle(generation, item, nowPlaying);
        });
        break;
    }
    case VlcEvent::Title:
        if (!event.text.isEmpty())
            status_.title = event.text;
        break;
    case VlcEvent::NowPlaying:
        if (!event.text.isEmpty())
            status_.nowPlaying = event.text;
        break;
    case VlcEvent::Error:
    case VlcEvent::EndReached: {
        if (event.kind == VlcEvent::Error && event.failure != PlaybackFailure::None &&
            lastFailure_ != PlaybackFailure::NotFound)
            lastFailure_ = event.failure;
        if (!reconnecting_ && enabled_ && playsLive() && !paused) {
            beginReconnecting();  // the live stream's connection ended
            return;
        }
        const bool played = itemHasAudio_;
        const quint64 generation = generation_;
        const quint64 item = item_;
        item_ = 0;  // later events of this candidate are of no interest
        worker_->post([side = side_, generation, item, played] {
            side->advance(generation, item, played);
        });
        break;
    }
    default: break;
    }
    changed();
}

void holdVlcStart()
{
    VlcRuntime::holdStart();
}

void releaseVlcStart()
{
    VlcRuntime::releaseStart();
}

double vlcInstanceCreationSeconds()
{
    return VlcRuntime::get({}).instanceCreationSeconds();
}

EngineFactory vlcEngineFactory(const VlcOptions& options)
{
    // Start libVLC now, on its own thread, so that it is ready by the time
    // the first address comes.
    VlcRuntime::get(options.audioOutput);
    return [options](const PlayerSettings& settings) -> std::unique_ptr<MediaEngine> {
        return std::make_unique<VlcEngine>(options, settings);
    };
}
