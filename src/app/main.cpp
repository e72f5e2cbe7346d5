// Program start: the splash first, then the event loop until an exit button.
#include <QApplication>

#include "app/Forms.h"
#include "app/ProgramContext.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication();

    int exitCode = 0;
    AppContext context = programContext(exitCode);
    Forms forms(context);
    forms.run([&] { forms.start(); });
    if (forms.ended())  // failed before the event loop started
        return exitCode;
    QApplication::exec();
    return exitCode;
}
