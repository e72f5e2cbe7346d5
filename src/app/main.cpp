// Program start: the splash first, then the event loop until an exit button.
#include <QApplication>

#include "app/Forms.h"
#include "app/ProgramContext.h"
#include "desktop/MediaControls.h"
#include "windows/WelcomeForm.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication();

    int exitCode = 0;
    AppContext context = programContext(exitCode);
    Forms forms(context);
    // The desktop's media controls, when there is a session bus; before the first window.
    const auto mediaControls = MediaControls::onSessionBus(forms);
    forms.run([&] { forms.start(); });
    if (forms.ended())  // failed before the event loop started
        return exitCode;
    releasePlayersAfterFirstPaint(&forms.welcome());
    QApplication::exec();
    return exitCode;
}
