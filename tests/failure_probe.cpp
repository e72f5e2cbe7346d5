// A program that fails inside an event handler, with the program's own
// failure report: the handler references the main window, whose player
// cannot be made. It answers the report's message box itself and prints
// what the box said, so a test can read it.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/ProgramContext.h"
#include "windows/Windows.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    int exitCode = 0;
    AppContext context = programContext(exitCode);
    // No player can be made, so creating a window with one fails.
    context.makeEngine = [](const EngineSettings&) { return std::unique_ptr<MediaEngine>(); };
    Windows forms(context);

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("%s|%s|%d\n", qPrintable(box->windowTitle()), qPrintable(box->text()),
                        int(box->icon()));
            std::fflush(stdout);
            box->accept();
        }
    });
    answer.start(10);

    bool handlerWentOn = false;
    QTimer::singleShot(0, [&] {
        forms.run([&] {
            forms.main();
            // Reached only if the failure let the handler go on.
            handlerWentOn = true;
        });
        // A later handler must not run once the program is failing.
        forms.run([&] { handlerWentOn = true; });
    });
    QApplication::exec();
    if (handlerWentOn)
        return 99;
    return exitCode;
}
