// Program start: the splash first, then the event loop until an exit button.
#include <QApplication>

#include "app/DisplayPlatform.h"
#include "app/ProgramContext.h"
#include "desktop/MediaControls.h"
#include "media/VlcFactory.h"
#include "windows/WelcomeForm.h"
#include "windows/Windows.h"

namespace {

int runWindows(AppContext& context, int& exitCode)
{
    Windows forms(context);
    std::unique_ptr<MediaControls> mediaControls;
    forms.run([&] { forms.start(); });
    if (forms.ended())  // failed before the event loop started
        return exitCode;
    afterFirstPaint(&forms.welcome(), [&] {
        releaseVlcStart();
        // The desktop's media controls, when there is a session bus. They
        // follow the players made before them.
        mediaControls = MediaControls::onSessionBus(forms);
    });
    returnMemoryAfterSplash(&forms.welcome());
    QApplication::exec();
    return exitCode;
}

}  // namespace

int main(int argc, char* argv[])
{
    applyPlatformChoice(choosePlatform(QProcessEnvironment::systemEnvironment()));
    QApplication app(argc, argv);
    setUpApplication();

    int exitCode = 0;
    AppContext context = programContext(exitCode);
    runWindows(context, exitCode);
    // The windows and their players are gone: end the player's threads
    // while Qt is still there.
    shutdownVlc();
    return exitCode;
}
