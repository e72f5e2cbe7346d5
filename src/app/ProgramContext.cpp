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

// Runs a task once the window it watches has been painted for the first time.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> task) : QObject(window), task_(std::move(task))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After this paint has been drawn and sent to the screen.
            QTimer::singleShot(0, watched, task_);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> task_;
};

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> task)
{
    if (!window || !window->isVisible()) {
        task();
        return;
    }
    new FirstPaintWatch(window, std::move(task));
}

namespace {

// Gives back to the system what the splash freed, once it is hidden.
class SplashEndWatch : public QObject {
public:
    explicit SplashEndWatch(QWidget* splash) : QObject(splash) { splash->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            // Once the next window has been drawn, its own memory taken.
            QTimer::singleShot(returnDelayMs, [] { malloc_trim(0); });
            deleteLater();
        }
        return false;
    }

private:
    static constexpr int returnDelayMs = 500;
};

}  // namespace

void returnMemoryAfterSplash(QWidget* splash)
{
    new SplashEndWatch(splash);
}
