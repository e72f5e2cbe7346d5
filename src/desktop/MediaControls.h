// The desktop's media controls and media keys (MPRIS 2 on the session bus):
// they follow the player that is audible now — main's player or Rec's
// RecPlayer — show its state and what it plays, and Play, Pause, PlayPause
// and Stop do what the player's own controls do.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "frame/Forms.h"
#include "media/PlayState.h"

class MediaEngine;
class PlayerWidget;

class MediaControls : public QObject {
    Q_OBJECT
public:
    static const QString serviceName;  // org.mpris.MediaPlayer2.zelmiran
    static const QString objectPath;   // /org/mpris/MediaPlayer2
    static const QString desktopEntry; // the .desktop file's name, without .desktop

    // On the desktop's session bus. Nothing, at once and without a word, when
    // there is no session bus: the program then runs as it always has.
    // It follows the players the windows have made and every one they make
    // from then on.
    static std::unique_ptr<MediaControls> onSessionBus(Forms& forms);
    // On a given connection (a private bus in the tests); nothing when the
    // connection is not up.
    static std::unique_ptr<MediaControls> onBus(Forms& forms, const QDBusConnection& bus);

    ~MediaControls() override;

    // The name taken on the bus (serviceName, or an instance name of it when
    // another copy of the program holds that one).
    QString busName() const { return busName_; }

    // What the Player interface exports, read fresh.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    bool canPlay() const;
    bool canPause() const;
    double volume() const;
    qlonglong positionUs() const;

    // The Player interface's methods.
    void play();
    void pause();
    void playPause();
    void stop();
    // The root interface's Raise.
    void raise();

    // What the controls act on and show: the player of the window on
    // screen; behind a window without a player, audiblePlayer().
    PlayerWidget* controlledPlayer() const;
    // The one whose engine is playing or paused, the one started last when
    // both are; otherwise the one started last.
    PlayerWidget* audiblePlayer() const;

private:
    MediaControls(Forms& forms, QDBusConnection bus);
    bool publish();
    void follow(FormId form, PlayerWidget* player);
    void engineChanged(MediaEngine* engine);
    void announceChanges();
    // The player of a window the listener plays from (main's stations,
    // Rec's surahs); nothing for the others or before the window is made.
    PlayerWidget* listenerPlayer(FormId form) const;

    struct EngineSeen {
        PlayState playState = PlayState::Undefined;
        QString url;
        quint64 startedAt = 0;  // 0: never started
    };

    Forms& forms_;
    QDBusConnection bus_;
    QString busName_;
    QHash<const MediaEngine*, EngineSeen> engines_;
    quint64 starts_ = 0;
    QVariantMap announced_;  // the Player properties as last announced
};
