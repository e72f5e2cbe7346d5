// The desktop's media controls and media keys (MPRIS 2 on the session bus):
// they follow the player that is audible now — main's player or Rec's
// RecPlayer — show its state and what it plays, and Play, Pause, PlayPause
// and Stop do what the player's own controls do. Seek and SetPosition move
// within a surah as the player's seek bar does; Next and Previous go to the
// next or previous surah of Rec's list, or station of main, as the listener
// would with the window on screen.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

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
    bool canSeek() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    double volume() const;
    qlonglong positionUs() const;

    // The Player interface's methods.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qlonglong offsetUs);
    void setPosition(const QString& trackId, qlonglong positionUs);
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
    void formCreated(FormId form);
    void engineChanged(MediaEngine* engine);
    void engineSeeked(const MediaEngine* engine, long long timeMs);
    void announceChanges();
    // Once the handler that moved a window or the list has finished: a move
    // hides one window before it shows the next.
    void announceSoon();
    // The player of a window the listener plays from (main's stations,
    // Rec's surahs); nothing for the others or before the window is made.
    PlayerWidget* listenerPlayer(FormId form) const;

    // What Next (+1) or Previous (-1) does now, if anything: in the window
    // on screen, the surah or station to go to, and whether it is played.
    struct Step {
        FormId form;
        int to;  // Rec: a list position; main: a station number
        bool play;
    };
    std::optional<Step> step(int direction) const;
    void go(int direction);
    // Play's own rule: a paused player, which it resumes.
    bool resumable() const;
    // The length the desktop is told of the controlled player's track, in ms; 0 unknown.
    long long lengthMs() const;

    struct EngineSeen {
        PlayState playState = PlayState::Undefined;
        QString url;
        quint64 startedAt = 0;  // 0: never started
        // The length told to the desktop. libVLC's estimate of a file's
        // length moves by some milliseconds as it reads on: a change of
        // less than a second is no news for the desktop.
        long long lengthMs = 0;
    };

    Forms& forms_;
    QDBusConnection bus_;
    QString busName_;
    QHash<const MediaEngine*, EngineSeen> engines_;
    quint64 starts_ = 0;
    QVariantMap announced_;  // the Player properties as last announced
    bool announceQueued_ = false;
};
