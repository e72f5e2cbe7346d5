/*
 * A top-level window whose frame flags come from its kind, with a navy background and a client
 * size given in twips. It is centred on the primary screen at its first showing and is otherwise
 * only shown and hidden. A close request becomes its closeRequested handler, run through the
 * registry.
 */
#include "app/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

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

}  // namespace

Form::Form(Forms& forms, FormId id, Frame::Kind kind, const QString& title, int clientWidthTwips,
           int clientHeightTwips)
    : QWidget(nullptr, flagsFor(kind)), forms_(forms), id_(id), kind_(kind)
{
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

void Form::showForm()
{
    // Only the first showing centres the window. For example, an available area of 1920x1040 at
    // 0,0 has its centre at (959,519), so a 400x300 window moves to (759,369); later showings keep
    // wherever the window is.
    if (!shownBefore_) {
        shownBefore_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    show();
}

void Form::hideForm()
{
    hide();
}

void Form::closeEvent(QCloseEvent* event)
{
    // No window is ever destroyed by a close request.
    event->ignore();
    // Going through the registry means a failure in the handler is reported, and a program that
    // has already ended skips it.
    forms_.run([this] { closeRequested(); });
}
