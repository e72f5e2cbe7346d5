#include "desktop/MediaControls.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "catalogue/Stations.h"
#include "desktop/MprisAdaptors.h"
#include "player/NowPlaying.h"
#include "frame/AppContext.h"
#include "frame/Form.h"
#include "frame/Forms.h"
#include "media/PlayState.h"
#include "player/PlayerWidget.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"

const QString MediaControls::serviceName = QStringLiteral("org.mpris.MediaPlayer2.zelmiran");
const QString MediaControls::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MediaControls::desktopEntry = QStringLiteral("org.zelmiran.Zelmiran");

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
const QString trackIdKey = QStringLiteral("mpris:trackid");

// The windows a listener plays from; the start sound of the splash is not
// the listener's to control.
bool playsForListener(FormId form)
{
    return form == FormId::main || form == FormId::Rec;
}

// A player that makes, or is about to make, or holds sound.
bool active(PlayState playState)
{
    switch (playState) {
    case PlayState::Playing:
    case PlayState::Paused:
    case PlayState::Buffering:
    case PlayState::Transitioning:
    case PlayState::Reconnecting:
        return true;
    default:
        return false;
    }
}

// Sound, or on its way: neither paused nor stopped. Next and Previous play
// what they go to only from these states.
bool sounding(PlayState playState)
{
    return active(playState) && playState != PlayState::Paused;
}

// The pause button of the player's own controls answers in these states only.
bool pausable(PlayState playState)
{
    return playState == PlayState::Playing || playState == PlayState::Buffering;
}

PlayState stateOf(const PlayerWidget* player)
{
    return player ? player->engine().status().playState : PlayState::Undefined;
}

// libdbus would otherwise "autolaunch" a bus of its own: a delay, and a
// daemon process the program never had. Only a bus that is already there
// is used: its address in the environment, or the user's bus socket.
bool sessionBusIsThere()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

}  // namespace

std::unique_ptr<MediaControls> MediaControls::onSessionBus(Forms& forms)
{
    if (!sessionBusIsThere())
        return nullptr;
    return onBus(forms, QDBusConnection::sessionBus());
}

std::unique_ptr<MediaControls> MediaControls::onBus(Forms& forms, const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<MediaControls> controls(new MediaControls(forms, bus));
    if (!controls->publish())
        return nullptr;
    // The players made so far, and every one made from now on, each from
    // its first status.
    for (const WindowPlayer& made : forms.players())
        controls->follow(made.form, made.player);
    connect(&forms, &Forms::playerCreated, controls.get(), &MediaControls::follow);
    // Next and Previous depend on the window on screen and Rec's selection.
    if (forms.find(FormId::Rec))
        controls->formCreated(FormId::Rec);
    connect(&forms, &Forms::formCreated, controls.get(), &MediaControls::formCreated);
    connect(&forms, &Forms::visibilityChanged, controls.get(), &MediaControls::announceSoon);
    return controls;
}

MediaControls::MediaControls(Forms& forms, QDBusConnection bus)
    : forms_(forms), bus_(std::move(bus))
{
}

MediaControls::~MediaControls()
{
    bus_.unregisterObject(objectPath);
    if (!busName_.isEmpty())
        bus_.unregisterService(busName_);
}

bool MediaControls::publish()
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    // A second copy of the program takes an instance name, as MPRIS allows.
    const QString instanceName =
        serviceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    for (const QString& name : {serviceName, instanceName}) {
        if (bus_.registerService(name)) {
            busName_ = name;
            break;
        }
    }
    if (busName_.isEmpty()) {
        bus_.unregisterObject(objectPath);
        return false;
    }
    announceChanges();
    return true;
}

PlayerWidget* MediaControls::listenerPlayer(FormId form) const
{
    if (!playsForListener(form))
        return nullptr;
    const Form* window = forms_.find(form);
    return window ? window->mediaPlayer() : nullptr;
}

void MediaControls::follow(FormId form, PlayerWidget* player)
{
    MediaEngine* engine = &player->engine();
    if (!playsForListener(form) || engines_.contains(engine))
        return;
    engines_.insert(engine, EngineSeen{});
    connect(engine, &MediaEngine::statusChanged, this, [this, engine] { engineChanged(engine); });
    connect(engine, &MediaEngine::seeked, this, [this, engine](long long timeMs) { engineSeeked(engine, timeMs); });
    connect(engine, &QObject::destroyed, this, [this, engine] { engines_.remove(engine); });
    engineChanged(engine);
}

void MediaControls::formCreated(FormId form)
{
    if (form == FormId::Rec)
        connect(static_cast<RecForm*>(forms_.find(form)), &RecForm::surahSelected, this,
                &MediaControls::announceSoon, Qt::UniqueConnection);
    announceSoon();
}

void MediaControls::engineChanged(MediaEngine* engine)
{
    EngineSeen& seen = engines_[engine];
    const PlaybackStatus status = engine->status();
    const PlayState state = status.playState;
    const QString url = engine->url();
    // Started: it became active, or plays another address than before.
    if (active(state) && (!active(seen.playState) || url != seen.url)) {
        seen.startedAt = ++starts_;
        seen.lengthMs = 0;
    }
    seen.playState = state;
    seen.url = url;
    if (status.lengthMs > 0 && (seen.lengthMs == 0 || std::llabs(status.lengthMs - seen.lengthMs) >= 1000))
        seen.lengthMs = status.lengthMs;
    announceChanges();
}

void MediaControls::engineSeeked(const MediaEngine* engine, long long timeMs)
{
    // The seek bar of the window on screen, or the desktop's own seek.
    const PlayerWidget* player = controlledPlayer();
    if (!player || &player->engine() != engine)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
    signal << qlonglong(timeMs * 1000);
    bus_.send(signal);
}

PlayerWidget* MediaControls::controlledPlayer() const
{
    // The player of the window on screen; behind a window without one (the
    // chooser, the about window), the player heard last.
    const Form* shown = forms_.visibleForm();
    if (shown && playsForListener(shown->id()))
        return listenerPlayer(shown->id());
    return audiblePlayer();
}

PlayerWidget* MediaControls::audiblePlayer() const
{
    PlayerWidget* best = nullptr;
    bool bestActive = false;
    quint64 bestStart = 0;
    for (PlayerWidget* player : {listenerPlayer(FormId::main), listenerPlayer(FormId::Rec)}) {
        if (!player)
            continue;
        const auto seen = engines_.constFind(&player->engine());
        const quint64 started = seen == engines_.cend() ? 0 : seen->startedAt;
        const bool isActive = active(stateOf(player));
        if (started == 0 && !isActive)
            continue;  // never played: nothing to show
        const bool better = !best || (isActive && !bestActive) ||
                            (isActive == bestActive && started > bestStart);
        if (better) {
            best = player;
            bestActive = isActive;
            bestStart = started;
        }
    }
    return best;
}

QString MediaControls::playbackStatus() const
{
    const PlayState state = stateOf(controlledPlayer());
    if (state == PlayState::Paused)
        return QStringLiteral("Paused");
    if (active(state))
        return QStringLiteral("Playing");
    return QStringLiteral("Stopped");
}

QVariantMap MediaControls::metadata() const
{
    PlayerWidget* player = controlledPlayer();
    const QString url = player ? player->URL() : QString();
    if (url.isEmpty())
        return {{trackIdKey, QVariant::fromValue(QDBusObjectPath(noTrack))}};

    const Hosts& hosts = forms_.context().hosts;
    std::optional<NowPlaying> now;
    if (player == listenerPlayer(FormId::main)) {
        now = NowPlayingRules::station(url, hosts);
    } else if (player == listenerPlayer(FormId::Rec)) {
        now = NowPlayingRules::surah(url, hosts);
        if (!now) {
            // An address the catalogue cannot read back: the window's own
            // choice of surah and reciter.
            const RecForm::Choice choice = static_cast<const RecForm*>(forms_.find(FormId::Rec))->choice();
            now = NowPlaying{choice.surahName,
                             NowPlayingRules::reciterOfFolder(choice.folderAddress, hosts).value_or(QString()),
                             QString()};
        }
    }
    if (!now)
        now = NowPlaying{};
    if (now->title.isEmpty())
        now->title = NowPlayingRules::fileNameOf(url);
    if (now->trackId.isEmpty()) {
        const auto seen = engines_.constFind(&player->engine());
        now->trackId = QStringLiteral("/org/zelmiran/Zelmiran/track/%1")
                           .arg(seen == engines_.cend() ? 0 : seen->startedAt);
    }

    QVariantMap map;
    map.insert(trackIdKey, QVariant::fromValue(QDBusObjectPath(now->trackId)));
    map.insert(QStringLiteral("xesam:title"), now->title);
    if (!now->artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{now->artist});
    map.insert(QStringLiteral("xesam:url"), url);
    if (const long long length = lengthMs(); length > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(length * 1000));
    return map;
}

long long MediaControls::lengthMs() const
{
    const PlayerWidget* player = controlledPlayer();
    if (!player)
        return 0;
    const auto seen = engines_.constFind(&player->engine());
    return seen == engines_.cend() ? 0 : seen->lengthMs;
}

// Play resumes a paused player and nothing else: the desktop never starts
// a player the windows stopped (a station left for the recordings, say).
// CanPlay says whether there is something to play or resume, so it holds
// while the player plays too, as MPRIS asks (clients such as playerctl show
// metadata and send Stop and PlayPause only when it does).
bool MediaControls::canPlay() const
{
    const PlayerWidget* player = controlledPlayer();
    return player && player->isEnabled() && active(stateOf(player));
}

bool MediaControls::resumable() const
{
    const PlayerWidget* player = controlledPlayer();
    return player && player->isEnabled() && stateOf(player) == PlayState::Paused;
}

bool MediaControls::canPause() const
{
    const PlayerWidget* player = controlledPlayer();
    return player && player->isEnabled() && pausable(stateOf(player));
}

// As the player's own seek bar: a surah of known length, playing or paused.
// A station has no length (and libVLC's buffer is no place to seek in).
bool MediaControls::canSeek() const
{
    const PlayerWidget* player = controlledPlayer();
    if (!player || !player->isEnabled() || player->settings().content != PlayerContent::FileOnDemand)
        return false;
    const PlaybackStatus status = player->engine().status();
    return status.seekable && status.lengthMs > 0 && lengthMs() > 0 &&
           (status.playState == PlayState::Playing || status.playState == PlayState::Paused);
}

bool MediaControls::canGoNext() const { return step(+1).has_value(); }
bool MediaControls::canGoPrevious() const { return step(-1).has_value(); }

// Only in the window on screen: behind the chooser or the about window the
// desktop has no list to move in. In Rec, the neighbouring surah of the
// list, played only if a surah sounds now (paused or stopped, the window
// stays so: the desktop starts nothing the listener stopped). In main, the
// station numbered next to the one that sounds now; none while none does,
// since a station's button starts it.
std::optional<MediaControls::Step> MediaControls::step(int direction) const
{
    const Form* shown = forms_.visibleForm();
    if (!shown)
        return std::nullopt;
    const PlayerWidget* player = shown->mediaPlayer();
    const bool playerSounds = player && player->isEnabled() && sounding(stateOf(player));
    if (shown->id() == FormId::Rec) {
        const auto* rec = static_cast<const RecForm*>(shown);
        const int from = rec->selectedSurah();
        const int to = from + direction;
        if (from < 0 || to < 0 || to >= rec->surahCount())
            return std::nullopt;
        return Step{FormId::Rec, to, playerSounds};
    }
    if (shown->id() == FormId::main) {
        const int from = static_cast<const MainForm*>(shown)->station();
        const int to = from + direction;
        if (!playerSounds || from == 0 || to < 1 || to > Stations::count)
            return std::nullopt;
        return Step{FormId::main, to, true};
    }
    return std::nullopt;
}

void MediaControls::go(int direction)
{
    const std::optional<Step> to = step(direction);
    if (!to)
        return;
    if (to->form == FormId::Rec)
        static_cast<RecForm*>(forms_.find(FormId::Rec))->selectSurah(to->to, to->play);
    else
        static_cast<MainForm*>(forms_.find(FormId::main))->pressStation(to->to);
}

double MediaControls::volume() const
{
    const PlayerWidget* player = controlledPlayer();
    return player ? player->engine().status().volume / 100.0 : 1.0;
}

qlonglong MediaControls::positionUs() const
{
    const PlayerWidget* player = controlledPlayer();
    return player ? qlonglong(player->engine().status().timeMs) * 1000 : 0;
}

// The methods run as the program's own handlers do, so that nothing runs
// once the program is ending.
void MediaControls::play()
{
    forms_.run([this] {
        if (resumable())
            controlledPlayer()->engine().play();
    });
}

void MediaControls::pause()
{
    forms_.run([this] {
        if (canPause())
            controlledPlayer()->engine().pause();
    });
}

void MediaControls::playPause()
{
    if (pausable(stateOf(controlledPlayer())))
        pause();
    else
        play();
}

void MediaControls::stop()
{
    // The player's own stop control: Rec's watch then sees the stop and
    // brings the window back to its Idle state.
    forms_.run([this] {
        PlayerWidget* player = controlledPlayer();
        if (player && player->isEnabled())
            player->stop();
    });
}

void MediaControls::next()
{
    forms_.run([this] { go(+1); });
}

void MediaControls::previous()
{
    forms_.run([this] { go(-1); });
}

// Both seek through the engine call the seek bar makes; the engine then
// says where it went (engineSeeked), and the desktop hears Seeked.
void MediaControls::seek(qlonglong offsetUs)
{
    forms_.run([this, offsetUs] {
        if (!canSeek())
            return;
        MediaEngine& engine = controlledPlayer()->engine();
        const long long toMs = engine.status().timeMs + offsetUs / 1000;
        if (toMs > lengthMs()) {
            go(+1);  // past the end: as Next, as MPRIS asks
            return;
        }
        engine.seek(std::max(0LL, toMs));
    });
}

void MediaControls::setPosition(const QString& trackId, qlonglong positionUs)
{
    forms_.run([this, trackId, positionUs] {
        if (!canSeek() || positionUs < 0 || positionUs > lengthMs() * 1000)
            return;
        // A call meant for a track that is no longer the one played.
        if (trackId != metadata().value(trackIdKey).value<QDBusObjectPath>().path())
            return;
        controlledPlayer()->engine().seek(positionUs / 1000);
    });
}

void MediaControls::raise()
{
    if (Form* form = forms_.visibleForm()) {
        form->raise();
        form->activateWindow();
    }
}

void MediaControls::announceSoon()
{
    if (announceQueued_)
        return;
    announceQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        announceQueued_ = false;
        announceChanges();
    });
}

void MediaControls::announceChanges()
{
    QVariantMap now;
    now.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    now.insert(QStringLiteral("Metadata"), metadata());
    now.insert(QStringLiteral("CanPlay"), canPlay());
    now.insert(QStringLiteral("CanPause"), canPause());
    now.insert(QStringLiteral("CanSeek"), canSeek());
    now.insert(QStringLiteral("CanGoNext"), canGoNext());
    now.insert(QStringLiteral("CanGoPrevious"), canGoPrevious());
    now.insert(QStringLiteral("Volume"), volume());

    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    const bool first = announced_.isEmpty();
    announced_ = now;
    if (first || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << playerInterface << changed << QStringList();
    bus_.send(signal);
}
