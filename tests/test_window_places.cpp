// Where each window is, as a screen reader is told it (the accessible's
// extents) and as Qt holds it, against where the X server has it, on every
// showing. Runs on the xcb platform under an X server of its own with a
// window manager that frames and places windows (window_places.sh).
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <optional>
#include <QAbstractNativeEventFilter>
#include <xcb/xcb.h>
struct TraceFilter : QAbstractNativeEventFilter {
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        auto* e = static_cast<xcb_generic_event_t*>(message);
        const int type = e->response_type & 0x7f; const bool synth = e->response_type & 0x80;
        if (type == XCB_CONFIGURE_NOTIFY) { auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            qInfo("TRACE ConfigureNotify%s win=0x%x ev=0x%x %d,%d %dx%d", synth?" (synthetic)":"", c->window, c->event, c->x, c->y, c->width, c->height); }
        else if (type == XCB_REPARENT_NOTIFY) { auto* c = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
            qInfo("TRACE ReparentNotify%s win=0x%x parent=0x%x %d,%d", synth?" (synthetic)":"", c->window, c->parent, c->x, c->y); }
        else if (type == XCB_MAP_NOTIFY) { auto* c = reinterpret_cast<xcb_map_notify_event_t*>(e); qInfo("TRACE MapNotify win=0x%x", c->window); }
        else if (type == XCB_UNMAP_NOTIFY) { auto* c = reinterpret_cast<xcb_unmap_notify_event_t*>(e); qInfo("TRACE UnmapNotify%s win=0x%x", synth?" (synthetic)":"", c->window); }
        return false;
    }
};

#include "app/Form.h"
#include "app/Forms.h"
#include "fixtures/TestContext.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

namespace {

// The client window's place as the X server has it, read by another client
// (xwininfo), so that nothing of Qt's stands between.
std::optional<QRect> serverRect(WId window)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!xwininfo.waitForFinished(5000) || xwininfo.exitCode() != 0)
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    auto field = [&text](const char* name) -> std::optional<int> {
        const QRegularExpression re(QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        return m.captured(1).toInt();
    };
    const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y");
    const auto w = field("Width"), h = field("Height");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the three tellers say about one window at one moment.
struct Places {
    QRect server;      // the X server
    QRect accessible;  // QAccessibleInterface::rect(), the extents the bridge hands on
    QRect widget;      // QWidget::geometry()
    QRect window;      // QWindow::geometry()
    bool agree() const { return accessible == server && widget == server && window == server; }
    QString describe() const
    {
        return QStringLiteral("X server %1, accessible %2, widget %3, QWindow %4")
            .arg(text(server), text(accessible), text(widget), text(window));
    }
};

Places placesOf(Form& form)
{
    Places p;
    p.server = serverRect(form.winId()).value_or(QRect());
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&form))
        p.accessible = iface->rect();
    p.widget = form.geometry();
    if (const QWindow* handle = form.windowHandle())
        p.window = handle->geometry();
    return p;
}

// The window manager is done with a window it manages once it has set
// WM_STATE on it; until then the window may still be reparented and moved.
bool managed(WId window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0)
        return false;
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).contains(QLatin1String("Normal"));
}

// Runs the event loop until `done` holds or `ms` have passed.
template <class F> bool within(int ms, F done)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

}  // namespace

class WindowPlaces : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyShowingTellsTheTruePlace();
};

void WindowPlaces::initTestCase()
{
    // On any other platform there is no window manager and no X server to ask.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void WindowPlaces::everyShowingTellsTheTruePlace()
{
    static TraceFilter trace; qApp->installNativeEventFilter(&trace);
    TestApp app;
    Forms& forms = *app.forms;
    forms.start();
    // The splash's own move to main would come in between; here the moves
    // are the test's.
    forms.welcome().findChild<QTimer*>(QStringLiteral("Timer1"))->stop();

    auto formNamed = [&forms](const QString& name) -> Form& {
        if (name == QLatin1String("welcome")) return forms.welcome();
        if (name == QLatin1String("main")) return forms.main();
        if (name == QLatin1String("change")) return forms.change();
        if (name == QLatin1String("Rec")) return forms.Rec();
        return forms.abt();
    };

    // The program's moves (welcome→main→change→Rec→change→…, main→abt→main),
    // with the splash brought back in between, so that each window is shown
    // three times with others shown and hidden between its showings.
    const QStringList moves = {
        QStringLiteral("welcome"), QStringLiteral("main"),    QStringLiteral("change"),
        QStringLiteral("Rec"),     QStringLiteral("change"),  QStringLiteral("Rec"),
        QStringLiteral("main"),    QStringLiteral("abt"),     QStringLiteral("main"),
        QStringLiteral("abt"),     QStringLiteral("welcome"), QStringLiteral("change"),
        QStringLiteral("Rec"),     QStringLiteral("abt"),     QStringLiteral("welcome"),
    };
    QHash<QString, int> showings;
    QStringList wrong;
    Form* previous = nullptr;
    for (const QString& name : moves) {
        Form& form = formNamed(name);
        qInfo("TRACE --- %s", qPrintable(name));
        if (previous)
            forms.hide(*previous);
        if (&form != previous || !form.isVisible())
            forms.show(form);
        qInfo("TRACE shown 0x%llx qt=%s", (unsigned long long)form.winId(), qPrintable(text(form.windowHandle()->geometry())));
        previous = &form;
        const int showing = ++showings[name];

        QVERIFY2(QTest::qWaitForWindowExposed(&form, 5000), qPrintable(name + QStringLiteral(" was never mapped")));
        QVERIFY2(within(5000, [&form] { return managed(form.winId()); }),
                 qPrintable(name + QStringLiteral(" was never managed")));
        // The window manager may still move it after it manages it: give
        // every teller a bounded time to agree with the server.
        within(3000, [&form] { return placesOf(form).agree(); });
        const Places p = placesOf(form);
        const QString line =
            QStringLiteral("%1, showing %2: %3").arg(name).arg(showing).arg(p.describe());
        qInfo("%s", qPrintable(line));
        if (!p.agree() || p.server.isNull())
            wrong << line;
    }
    for (const QString& name : showings.keys())
        QCOMPARE(showings.value(name), 3);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
}

QTEST_MAIN(WindowPlaces)
#include "test_window_places.moc"
