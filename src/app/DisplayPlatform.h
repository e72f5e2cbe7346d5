// Which of Qt's window platforms the program runs on, chosen from the
// environment before the application object exists. The windows' frames
// (centred on their first showing, kept in place, some without a taskbar
// button) hold only on X11; Wayland leaves placement to the compositor.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

struct PlatformChoice {
    QByteArray platform;  // for QT_QPA_PLATFORM; empty: Qt's own choice
    QString notice;       // said once on standard error; empty: nothing to say
};

// The listener's own choice (QT_QPA_PLATFORM) stands; on Wayland with X11
// beside it (XWayland) the program runs on X11; on Wayland alone it runs
// there and says what cannot hold.
PlatformChoice choosePlatform(const QProcessEnvironment& environment);

// Applies the choice for this process: sets QT_QPA_PLATFORM, prints the notice.
void applyPlatformChoice(const PlatformChoice& choice);
