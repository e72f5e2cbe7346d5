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

#include "fixtures/TestContext.h"
#include "frame/Form.h"
#include "windows/Windows.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

namespace {

// What a program prints, or nothing when it fails or takes over 5 s.
std::optional<QString> outputOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The client window's place on the root as the X server has it, read by
// another client (xwininfo), so that nothing of Qt's stands between.
std::optional<QRect> serverRect(WId window)
{
    const auto text = outputOf(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!text)
        return std::nullopt;
    auto field = [&text](const char* name) -> std::optional<int> {
        const QRegularExpression re(QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(*text);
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

// The window manager has taken the window (it sets WM_STATE when it does).
bool managed(WId window)
{
    const auto text = outputOf(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    return text && text->contains(QLatin1String("Normal"));
}

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What each teller says about one window at one moment.
struct Places {
    QRect server;      // the X server
    QRect accessible;  // QAccessibleInterface::rect(): the extents the bridge hands on
    QRect widget;      // QWidget::geometry()
    QRect window;      // QWindow::geometry()
    bool agree() const
    {
        return !server.isNull() && accessible == server && widget == server && window == server;
    }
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
    TestApp app;
    Windows& forms = *app.forms;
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

    // The program's moves (welcome→main→change→Rec→change→Rec→main,
    // main→abt→main), with the splash brought back in between, so that each
    // window is shown three times with others shown and hidden between its
    // showings. Whether Qt's idea of a window's place went stale depends on
    // when the window manager handles the map request, so the moves are
    // walked through three times: nine showings of each window.
    const QStringList moves = {
        QStringLiteral("welcome"), QStringLiteral("main"),    QStringLiteral("change"),
        QStringLiteral("Rec"),     QStringLiteral("change"),  QStringLiteral("Rec"),
        QStringLiteral("main"),    QStringLiteral("abt"),     QStringLiteral("main"),
        QStringLiteral("abt"),     QStringLiteral("welcome"), QStringLiteral("change"),
        QStringLiteral("Rec"),     QStringLiteral("abt"),     QStringLiteral("welcome"),
    };
    constexpr int rounds = 3;
    QHash<QString, int> showings;
    QStringList wrong;
    Form* previous = nullptr;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& name : moves) {
            Form& form = formNamed(name);
            if (previous)
                forms.hide(*previous);
            forms.show(form);
            previous = &form;
            const int showing = ++showings[name];

            QVERIFY2(QTest::qWaitForWindowExposed(&form, 5000),
                     qPrintable(QStringLiteral("%1, showing %2: never mapped").arg(name).arg(showing)));
            QVERIFY2(within(5000, [&form] { return managed(form.winId()); }),
                     qPrintable(QStringLiteral("%1, showing %2: never managed").arg(name).arg(showing)));
            // Qt hears of the window manager's last word a little after the
            // map: give every teller a bounded time to agree with the server.
            within(2000, [&form] { return placesOf(form).agree(); });
            const Places p = placesOf(form);
            qInfo("%s, showing %d: %s", qPrintable(name), showing, qPrintable(p.describe()));
            if (!p.agree())
                wrong << QStringLiteral("%1 %2").arg(name).arg(showing);
        }
    }
    for (const QString& name : showings.keys())
        QCOMPARE(showings.value(name), 3 * rounds);
    // Each showing's places are on its line above.
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 showings tell another place than the X server's: %2")
                                             .arg(wrong.size())
                                             .arg(wrong.join(QStringLiteral(", ")))));
}

QTEST_MAIN(WindowPlaces)
#include "test_window_places.moc"
