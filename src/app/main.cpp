// Program start: the real players, the desktop's opener, and the splash.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "app/AppContext.h"
#include "app/Forms.h"
#include "app/Frame.h"
#include "media/VlcEngine.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmiran"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    QApplication::setFont(Frame::defaultFont());

    AppContext context;
    context.hosts = Hosts::builtIn();
    context.makeEngine = vlcEngineFactory();
    context.starter = std::make_shared<DesktopOpener>();
    context.programDir = QCoreApplication::applicationDirPath();
    int exitCode = 0;
    context.quit = [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    };
    context.showFailure = [](const QString& what) {
        QMessageBox::critical(nullptr, QStringLiteral("Zelmiran"), what);
    };
    context.showNotice = [](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zelmiran"), text);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();  // does not wait: the handler that asked goes on
    };

    Forms forms(context);
    forms.run([&] { forms.start(); });
    if (forms.ended())  // failed before the event loop started
        return exitCode;
    return QApplication::exec();
}
