#include "desktop/MediaControls.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>

#include "desktop/MprisAdaptors.h"
#include "player/NowPlaying.h"
#include "frame/AppContext.h"
#include "frame/Form.h"
#include "frame/Forms.h"
#include "media/PlayState.h"
#include "player/PlayerWidget.h"
#include "windows/RecForm.h"

const QString MediaControls::serviceName = QStringLiteral("org.mpris.MediaPlayer2.zelmiran");
const QString MediaControls::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MediaControls::desktopEntry = QStringLiteral("org.zelmiran.Zelmiran");

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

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
    connect(engine, &QObject::destroyed, this, [this, engine] { engines_.remove(engine); });
    engineChanged(engine);
}

void MediaControls::engineChanged(MediaEngine* engine)
{
    EngineSeen& seen = engines_[engine];
    const PlayState state = engine->status().playState;
    const QString url = engine->url();
    // Started: it became active, or plays another address than before.
    if (active(state) && (!active(seen.playState) || url != seen.url))
        seen.startedAt = ++starts_;
    seen.playState = state;
    seen.url = url;
    announceChanges();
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
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(noTrack))}};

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
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(now->trackId)));
    map.insert(QStringLiteral("xesam:title"), now->title);
    if (!now->artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{now->artist});
    map.insert(QStringLiteral("xesam:url"), url);
    const long long lengthMs = player->engine().status().lengthMs;
    if (lengthMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(lengthMs * 1000));
    return map;
}

// Play resumes a paused player and nothing else: the desktop never starts
// a player the windows stopped (a station left for the recordings, say).
bool MediaControls::canPlay() const
{
    const PlayerWidget* player = controlledPlayer();
    return player && player->isEnabled() && stateOf(player) == PlayState::Paused;
}

bool MediaControls::canPause() const
{
    const PlayerWidget* player = controlledPlayer();
    return player && player->isEnabled() && pausable(stateOf(player));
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
        if (canPlay())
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

void MediaControls::raise()
{
    if (Form* form = forms_.visibleForm()) {
        form->raise();
        form->activateWindow();
    }
}

void MediaControls::announceChanges()
{
    QVariantMap now;
    now.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    now.insert(QStringLiteral("Metadata"), metadata());
    now.insert(QStringLiteral("CanPlay"), canPlay());
    now.insert(QStringLiteral("CanPause"), canPause());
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
