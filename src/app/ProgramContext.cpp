#include "app/ProgramContext.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <malloc.h>

#include "BuildSettings.h"
#include "catalogue/Brand.h"
#include "frame/Frame.h"
#include "media/VlcFactory.h"

void setUpApplication()
{
    QApplication::setApplicationName(Brand::productName);
    QApplication::setApplicationVersion(QStringLiteral(ZELMIRAN_VERSION));
    // Lets docks match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zelmiran.Zelmiran"));
    // Windows are hidden, never closed; only the exit buttons end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(Frame::defaultFont());
}

AppContext programContext(int& exitCode)
{
    AppContext context;
    context.hosts = Hosts::builtIn();
    holdVlcStart();
    context.makeEngine = vlcEngineFactory();
    context.starter = std::make_shared<DesktopOpener>();
    context.programDir = QCoreApplication::applicationDirPath();
    context.quit = [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    };
    context.showFailure = [](const QString& what) {
        QMessageBox::critical(nullptr, Brand::productName, what);
    };
    context.showNotice = [](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, Brand::productName, text);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();  // does not wait: the handler that asked goes on
    };
    return context;
}

namespace {

// Runs a task, `delayMs` after the first event of one type that a window
// receives (0: once that event has been handled).
class FirstEventWatch : public QObject {
public:
    FirstEventWatch(QWidget* window, QEvent::Type type, int delayMs, std::function<void()> task)
        : QObject(window), type_(type), delayMs_(delayMs), task_(std::move(task))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(delayMs_, watched, task_);
            deleteLater();
        }
        return false;
    }

private:
    QEvent::Type type_;
    int delayMs_;
    std::function<void()> task_;
};

// Once the next window has been drawn, its own memory taken.
constexpr int returnMemoryDelayMs = 500;

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> task)
{
    if (!window || !window->isVisible()) {
        task();
        return;
    }
    // After this paint has been drawn and sent to the screen.
    new FirstEventWatch(window, QEvent::Paint, 0, std::move(task));
}

void returnMemoryAfterSplash(QWidget* splash)
{
    // Asked for before the next window can take a click: a station pressed
    // at once would otherwise make its player on the old instance, which
    // then lives for as long as the station plays.
    new FirstEventWatch(splash, QEvent::Hide, 0, [] { renewVlcWhenUnused(); });
    new FirstEventWatch(splash, QEvent::Hide, returnMemoryDelayMs, [] { malloc_trim(0); });
}
