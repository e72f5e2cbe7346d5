// The media player component that welcome, main and Rec each embed: the
// operations the windows call, over an engine, and the player's own display
// and controls when its interface is "full".
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "catalogue/Hosts.h"
#include "media/MediaEngine.h"
#include "player/Announcer.h"
#include "player/PlayerSettings.h"

class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class PlayerPicture;
class SpokenNotice;

class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    PlayerWidget(std::unique_ptr<MediaEngine> engine, const PlayerSettings& settings,
                 QWidget* parent = nullptr);
    ~PlayerWidget() override;

    // The four operations the windows use.
    void setURL(const QString& url);
    QString URL() const;
    void stop();             // controls.stop
    PlayState playState() const;
    void setPlayerEnabled(bool enabled);  // once false, nothing enables it again

    const PlayerSettings& settings() const { return settings_; }
    MediaEngine& engine() const { return *engine_; }

    // Names what plays by the station or the surah and reciter of its
    // address (the windows' hosts), on the display and in what is spoken.
    void nameAddressesWith(const Hosts& hosts);

    // What the display shows now (empty when the interface is invisible).
    QString titleLine() const;
    QString statusLine() const;
    // What a screen reader was last told of the player's state, with the
    // focus left where it is (empty before the first).
    QString lastAnnouncement() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildFullInterface();
    void refresh();
    bool answersUser() const;
    // The name of what plays, by the rule of NowPlaying; empty when no rule knows it.
    QString whatPlays() const;
    void announceDue();
    void describeSliders(bool followingPlayback = false);

    PlayerSettings settings_;
    std::unique_ptr<MediaEngine> engine_;
    bool disabledForGood_ = false;

    PlayerPicture* picture_ = nullptr;
    QSlider* seekBar_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    QToolButton* muteButton_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    SpokenNotice* notice_ = nullptr;

    std::optional<Hosts> hosts_;
    Announcer announcer_;
    QElapsedTimer clock_;
    QTimer* announceTimer_ = nullptr;
    // Play was pressed from the keyboard: the focus moves on to Pause, which
    // undoes it, once Pause can be pressed.
    bool focusToPause_ = false;
};
