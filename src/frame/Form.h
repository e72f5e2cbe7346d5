// The base of the five windows: frame, title, client size, navy background,
// show and hide, and the close request.
#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>

#include "frame/Forms.h"
#include "frame/Frame.h"
#include "player/PlayerSettings.h"

class PlayerWidget;
class QCloseEvent;

class Form : public QWidget {
    Q_OBJECT
public:
    Form(Forms& forms, FormId id, Frame::Kind kind, const QString& title,
         int clientWidthTwips, int clientHeightTwips);

    FormId id() const { return id_; }
    Frame::Kind frameKind() const { return kind_; }
    bool hasTaskbarButton() const { return kind_ == Frame::Kind::SizableFrame; }
    bool shownBefore() const { return shownBefore_; }

    // Runs once, when the registry creates the window.
    virtual void Form_Load() {}

    // The window's player, once it has made one.
    PlayerWidget* mediaPlayer() const { return player_; }

    // Show and hide as the registry does them.
    void showForm();
    void hideForm();

protected:
    // A close request (close box, system menu, window manager). The window is
    // never destroyed by it; what happens instead is each window's choice.
    virtual void closeRequested() {}

    // Wraps an event handler for connect().
    template <class F> auto handler(F f)
    {
        return [this, f] { forms_.run(f); };
    }

    // Makes the window's player, on an engine from the program's context.
    // A window has at most one.
    PlayerWidget* createPlayer(const PlayerSettings& settings);

    void closeEvent(QCloseEvent* event) override;

    // For a hidden window that is not shown again soon: gives back its
    // native window and the memory its drawing is kept in. Showing it again
    // makes new ones.
    void releaseNativeWindow();

    Forms& forms_;

private:
    // The window system has mapped the window of this showing (Form.cpp
    // says why the window's place is checked then).
    void windowMapped();

    FormId id_;
    Frame::Kind kind_;
    PlayerWidget* player_ = nullptr;
    bool shownBefore_ = false;
    // Where the client area's top left corner belongs on the screen: where
    // a window without a frame was first put, then where the window was
    // when its map was checked and when it was last hidden.
    std::optional<QPoint> place_;
    bool mapping_ = false;  // shown, not yet mapped by the window system
    bool watchingMaps_ = false;
};
