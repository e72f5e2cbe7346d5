#include "frame/Form.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <stdexcept>

#include "frame/AppContext.h"
#include "frame/TaskbarHint.h"
#include "player/PlayerWidget.h"

namespace {

Qt::WindowFlags flagsFor(Frame::Kind kind)
{
    switch (kind) {
    case Frame::Kind::Borderless:
        // A tool window has no taskbar button.
        return Qt::Tool | Qt::FramelessWindowHint;
    case Frame::Kind::ToolWindow:
        return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    case Frame::Kind::SizableFrame:
        return Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
               | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    }
    return Qt::Window;
}

// Calls back each time the window system exposes a window, which it first
// does when it has mapped it.
class MapWatch : public QObject {
public:
    MapWatch(QWindow* window, std::function<void()> exposed)
        : QObject(window), exposed_(std::move(exposed))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            exposed_();
        return false;
    }

private:
    std::function<void()> exposed_;
};

// The stale place that Form::windowMapped mends is one of Qt's X11
// platform; elsewhere the window system keeps Qt's idea (offscreen) or
// tells no places at all (Wayland).
bool placesCanGoStale()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A screen reader says a window's role with its name: the five are windows
// (frames, over AT-SPI), not the "filler" Qt makes of a plain widget.
QAccessibleInterface* windowAccessible(const QString&, QObject* object)
{
    if (auto* form = dynamic_cast<Form*>(object); form && form->isWindow())
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

}  // namespace

Form::Form(Forms& forms, FormId id, Frame::Kind kind, const QString& title, int clientWidthTwips,
           int clientHeightTwips)
    : QWidget(nullptr, flagsFor(kind)), forms_(forms), id_(id), kind_(kind)
{
    static const bool windowsHaveTheirRole = [] {
        QAccessible::installFactory(&windowAccessible);
        return true;
    }();
    Q_UNUSED(windowsHaveTheirRole);
    setWindowTitle(title);
    setFont(Frame::defaultFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Frame::fromBgr(Frame::navyBgr));
    setPalette(pal);
    setAutoFillBackground(true);

    const QSize client(Frame::px(clientWidthTwips), Frame::px(clientHeightTwips));
    if (kind == Frame::Kind::SizableFrame)
        resize(client);  // the user may resize; nothing inside follows
    else
        setFixedSize(client);
}

PlayerWidget* Form::createPlayer(const PlayerSettings& settings)
{
    const EngineFactory& makeEngine = forms_.context().makeEngine;
    std::unique_ptr<MediaEngine> engine = makeEngine ? makeEngine(settings) : nullptr;
    if (!engine)
        throw std::runtime_error("The media player could not be created.");
    player_ = new PlayerWidget(std::move(engine), settings, this);
    player_->nameAddressesWith(forms_.context().hosts);
    Q_EMIT forms_.playerCreated(id_, player_);
    return player_;
}

void Form::showForm()
{
    if (!shownBefore_) {
        shownBefore_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            const QPoint corner = area.center() - QPoint(width() / 2, height() / 2);
            move(corner);  // the frame's corner
            // Without a frame, the frame's corner is the client area's.
            if (windowFlags() & Qt::FramelessWindowHint)
                place_ = corner;
        }
    }
    const bool wasHidden = !isVisible();
    if (wasHidden && !hasTaskbarButton())
        keepOffTaskbar(this);  // before every map: a withdrawn window's state is its own to say
    show();
    if (!wasHidden || !placesCanGoStale())
        return;
    if (!watchingMaps_) {
        watchingMaps_ = true;
        new MapWatch(windowHandle(), [this] { windowMapped(); });
    }
    mapping_ = true;
}

void Form::hideForm()
{
    // Once the map is checked, Qt's idea of the place is the window
    // manager's word: it reports moves with synthetic ConfigureNotify events.
    if (isVisible() && !mapping_)
        place_ = geometry().topLeft();
    mapping_ = false;
    hide();
}

void Form::releaseNativeWindow()
{
    if (isVisible())
        return;
    destroy();
    watchingMaps_ = false;  // the watch went with the window it watched
    mapping_ = false;
}

// Why a window's place is checked once the window system has mapped it.
//
// Qt's X11 platform learns where a top-level window is from ConfigureNotify
// events. One that the window manager sends (a synthetic one) carries the
// place in root coordinates, and Qt takes it as it is. One that the X server
// itself sends is relative to the parent, so Qt drops its coordinates and
// asks the X server instead (TranslateCoordinates), at the moment it handles
// the event, not at the moment the event was made.
//
// Each showing of a Qt::Tool window (the borderless kind and the tool
// window) starts with such a real event: QWidget raises a tool window just
// before it maps it, so the X server reports a restack of the still unmapped
// window. By the time Qt handles that event and asks, the window manager may
// already have taken the map request and put the window into a new frame
// that it has not placed yet (openbox, for one, makes the frame at 0,0 and
// moves it afterwards), so the X server answers 0,0. Moving the frame into
// place sends the window no event of its own. A frame with a title bar
// moves the client area on the root, so the window manager then sends a
// synthetic ConfigureNotify with the true place, which mends Qt's idea. A
// borderless frame leaves the client area where it was on the root, so the
// window manager owes it no such event (ICCCM 4.1.5), and Qt keeps 0,0: the
// geometry that QWidget, QWindow::mapToGlobal and so the accessible's
// extents are read from. It is a race, so any showing may be hit, the first
// as well as a later one; and on the showing after a stale one Qt also hands
// the stale place to the window manager as the window's position hint.
//
// Qt has no public way to ask the X server itself, but events are handled
// in order: once the window is exposed, any such answer has arrived. If Qt
// then holds another place than the window's own, the window is put at its
// place again: Qt takes that place at once, and the window manager, for
// which the window does not move, answers with a synthetic ConfigureNotify
// that tells the true place.
void Form::windowMapped()
{
    if (!mapping_)
        return;
    mapping_ = false;
    if (place_ && geometry().topLeft() != *place_)
        setGeometry(QRect(*place_, size()));
    place_ = geometry().topLeft();
}

void Form::closeEvent(QCloseEvent* event)
{
    // No window is ever destroyed by a close request.
    event->ignore();
    forms_.run([this] { closeRequested(); });
}
