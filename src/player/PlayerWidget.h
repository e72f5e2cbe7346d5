// The media player component that welcome, main and Rec each embed: the
// operations the windows call, over an engine, and the player's own display
// and controls when its interface is "full".
#pragma once

#include <QWidget>
#include <memory>

#include "media/MediaEngine.h"
#include "player/PlayerSettings.h"

class QMenu;
class QSlider;
class QToolButton;
class PlayerPicture;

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

    // What the display shows now (empty when the interface is invisible).
    QString titleLine() const;
    QString statusLine() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildFullInterface();
    void refresh();
    bool answersUser() const;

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
};
