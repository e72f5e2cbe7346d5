/*
 * Chooses Qt's window platform from the environment, before the application object exists. A
 * QT_QPA_PLATFORM the user set is left alone. A Wayland session that also has DISPLAY set is sent
 * to xcb. Wayland alone keeps Qt's own choice and gets a notice.
 */
#include "app/DisplayPlatform.h"

#include <cstdio>

namespace {

bool isSet(const QProcessEnvironment& environment, const char* name)
{
    return !environment.value(QString::fromLatin1(name)).isEmpty();
}

}  // namespace

PlatformChoice choosePlatform(const QProcessEnvironment& environment)
{
    if (isSet(environment, "QT_QPA_PLATFORM"))
        return {};
    // Either test marks a Wayland session: WAYLAND_DISPLAY counts when it is non-empty, the
    // session type only when it is exactly "wayland".
    const bool wayland = isSet(environment, "WAYLAND_DISPLAY") ||
                         environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    if (!wayland)
        return {};
    if (isSet(environment, "DISPLAY"))
        return {"xcb", {}};
    return {{},
            QStringLiteral("zelmiran: running on Wayland without X11: the windows are placed by the "
                           "compositor (not centred on their first showing, not kept where they were), "
                           "and every window may get a taskbar button.")};
}

void applyPlatformChoice(const PlatformChoice& choice)
{
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    if (!choice.notice.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(choice.notice));
}
