// The splash: its picture and credit line, the start sound's address, the
// one tick that moves on to main in five ordered steps, and no reaction to
// the user.
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "catalogue/Brand.h"
#include "fixtures/TestContext.h"
#include "frame/AppContext.h"
#include "frame/Forms.h"
#include "player/PlayerWidget.h"
#include "windows/MainForm.h"
#include "windows/WelcomeForm.h"

namespace {

const QString presents = QStringLiteral("يــقـــدم");

// Adds "shown:<window>" / "hidden:<window>" to a call log when the program
// shows or hides welcome or main, and notes whether welcome's timer was
// still on when main was shown.
class MoveLog : public QObject {
public:
    // Installs itself as a filter on the whole application, so Show and Hide events of every form
    // pass through it. The log and the welcome form are held by reference and must outlive this
    // object.
    MoveLog(QStringList& log, WelcomeForm& welcome) : log_(log), welcome_(welcome)
    {
        // An application-wide filter also sees events sent to forms other than welcome, which is
        // why eventFilter names those "other" rather than ignoring them.
        qApp->installEventFilter(this);
    }
    // Removing the filter here keeps the application from calling eventFilter after the referenced
    // log and form are gone.
    ~MoveLog() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // qobject_cast gives null for anything that is not a Form, such as the labels and the
        // player, so their events are passed on untouched.
        auto* form = qobject_cast<Form*>(watched);
        // Spontaneous events come from the window system rather than from the program's own show()
        // and hide() calls. Skipping them leaves only the moves the program itself makes.
        if (!form || event->spontaneous() || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
            return false;
        const QString name = form->id() == FormId::welcome ? QStringLiteral("welcome")
                             : form->id() == FormId::main  ? QStringLiteral("main")
                                                           : QStringLiteral("other");
        // In tickInFiveSteps this list is the fake player's own call list, so player calls and
        // window moves end up interleaved in the order they really happened.
        log_ << (event->type() == QEvent::Show ? QStringLiteral("shown:") : QStringLiteral("hidden:")) + name;
        // The timer is read at the very moment main's Show event arrives. If the timer were
        // switched off before main was shown, this would record false.
        if (form->id() == FormId::main && event->type() == QEvent::Show)
            timerOnWhenMainShown = welcome_.Timer1->isActive();
        // Always false, so every event still reaches its form and the filter only observes.
        return false;
    }
    // Stays false when main is never shown while the log is installed.
    bool timerOnWhenMainShown = false;

private:
    QStringList& log_;
    WelcomeForm& welcome_;
};

// Starts the program through forms->run, as the tests do for every program step, and hands back
// the welcome form that start has shown.
WelcomeForm& startProgram(TestApp& app)
{
    app.forms->run([&] { app.forms->start(); });
    return app.forms->welcome();
}

// The tick without waiting nine seconds: the same timer, fired sooner.
void tickSoon(WelcomeForm& welcome) { welcome.Timer1->setInterval(1); }

}  // namespace

// Each slot builds its own TestApp, so no test sees windows, timers or player calls left over by
// another.
class TestSplash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void creditLine();
    void hiddenPlayer();
    void timerRunsFromCreation();
    void startSoundAddress_data();
    void startSoundAddress();
    void tickInFiveSteps();
    void tickAfterNineSeconds();
    void neverShownAgain();
    void shownAgainAfterItsMemoryWentBack();
    void userInputDoesNothing_data();
    void userInputDoesNothing();
    void looksRight();
};

void TestSplash::layout()
{
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    QVERIFY(welcome.isVisible());
    QCOMPARE(welcome.windowTitle(), QStringLiteral("Zelmiran"));
    // The window is 5 pixels wider and 20 taller than the 407 by 395 picture. That leaves the
    // strips at the right and bottom that looksRight samples at (410, 200) and (200, 410).
    QCOMPARE(welcome.size(), QSize(412, 415));
    QVERIFY(welcome.windowFlags() & Qt::FramelessWindowHint);

    QCOMPARE(welcome.Image1->geometry(), QRect(0, 0, 407, 395));
    // A pixmap of exactly the label's size means the picture is shown unscaled.
    QCOMPARE(welcome.Image1->pixmap().size(), QSize(407, 395));
    // The picture's own pixels: the shown copy is the JPEG as decoded (made
    // with it by tools/make-splash.sh), so the two cannot drift apart.
    const QImage jpeg(QStringLiteral(SPLASH_JPEG), "JPEG");
    // A missing or undecodable file gives a null image; checking here reports that cause rather
    // than a pixel mismatch.
    QVERIFY(!jpeg.isNull());
    // Both sides are converted to RGB32 so that only the pixels are compared, not the formats the
    // two images happen to be stored in.
    QCOMPARE(welcome.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             jpeg.convertToFormat(QImage::Format_RGB32));
    // Lowest in the drawing order: the first child widget.
    const QList<QWidget*> children = welcome.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Exactly three direct children; a fourth widget could sit between the picture and the credit
    // line in the stacking order.
    QCOMPARE(children.size(), 3);
    QCOMPARE(children.first(), welcome.Image1);
    // A later sibling is drawn above an earlier one, so Label1 after Image1 puts the text over the
    // picture.
    QVERIFY(children.indexOf(welcome.Label1) > 0);
    // childAt returns the topmost child at a point, confirming that the label and not the picture
    // covers its own centre.
    QCOMPARE(welcome.childAt(welcome.Label1->geometry().center()), welcome.Label1);
}

void TestSplash::creditLine()
{
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    QLabel* label = welcome.Label1;
    // The text is the community name, one space, then the word in presents.
    QCOMPARE(label->text(), Brand::communityName + QLatin1Char(' ') + presents);
    // A space and the word with its letters drawn out: nine characters.
    QCOMPARE(label->text().size(), Brand::communityName.size() + 1 + 9);
    // At y 0 the label's top-left lies on the picture's top edge, which the containment check
    // below relies on.
    QCOMPARE(label->pos(), QPoint(120, 0));
    QCOMPARE(label->size(), label->sizeHint());  // sized to fit its text
    // The family is compared with whatever Frame::font resolves for Tahoma. The check therefore
    // still holds where font substitution picks a different family.
    QCOMPARE(label->font().family(), Frame::font(QStringLiteral("Tahoma"), 9.75, true).family());
    QCOMPARE(label->font().pointSizeF(), 9.75);
    QVERIFY(label->font().bold());
    // Pure magenta ink; looksRight finds it again in the screenshot as red and blue above 180 with
    // green below 90.
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    // Without a filled background the picture shows between the letters.
    QVERIFY(!label->autoFillBackground());
    // Over the top edge of the picture.
    QVERIFY(welcome.Image1->geometry().contains(label->geometry().topLeft()));
}

void TestSplash::hiddenPlayer()
{
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    // The player reaches to x 580 and y 432, past the 412 by 415 window. Only its top-left part
    // lies over the splash, and it is never drawn on screen anyway.
    QCOMPARE(welcome.player->geometry(), QRect(280, 232, 300, 200));
    QCOMPARE(welcome.player->settings().uiMode, UiMode::Invisible);
    QCOMPARE(welcome.player->settings().enableContextMenu, true);
    // fakeOf reaches the fake engine behind the widget; its settings say a local sound is loaded,
    // not a stream.
    QCOMPARE(fakeOf(*welcome.player).settings.content, PlayerContent::LocalSound);
    QVERIFY(welcome.player->testAttribute(Qt::WA_DontShowOnScreen));
}

void TestSplash::timerRunsFromCreation()
{
    TestApp app;
    // forms->welcome() builds the form without start, so the timer checks below measure creation
    // alone.
    WelcomeForm& welcome = app.forms->welcome();  // created, not shown
    QVERIFY(welcome.Timer1->isActive());
    QCOMPARE(welcome.Timer1->interval(), 9000);
    // More than 8000 of the 9000 ms left shows the timer began within the last second, that is,
    // when the form was created.
    QVERIFY(welcome.Timer1->remainingTime() > 8000);
    // The timer runs even though nothing has shown the window yet.
    QVERIFY(!welcome.isVisible());
}

void TestSplash::startSoundAddress_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("url");
    QTest::newRow("installed") << "/usr/lib/zelmiran" << "/usr/lib/zelmiran/start.wav";
    // The address is the directory text plus "/start.wav" with no normalising. "/" therefore gives
    // "//start.wav" and "C:\" gives "C:\/start.wav".
    QTest::newRow("root") << "/" << "//start.wav";
    QTest::newRow("drive root") << "C:\\" << "C:\\/start.wav";
    QTest::newRow("spaces and Arabic") << QStringLiteral("/home/زيد/my programs")
                                       << QStringLiteral("/home/زيد/my programs/start.wav");
    // "..", "." and, in the row above, spaces and non-Latin letters pass through unchanged.
    QTest::newRow("dots kept") << "/opt/z/../z/." << "/opt/z/../z/./start.wav";
}

void TestSplash::startSoundAddress()
{
    QFETCH(QString, programDir);
    QFETCH(QString, url);
    TestApp app;
    // Set before start, because the address is built from programDir when the splash starts.
    app.context.programDir = programDir;
    WelcomeForm& welcome = startProgram(app);
    // Exactly one call on the fake: the address is set and nothing else, such as a play request,
    // is recorded by start.
    QCOMPARE(fakeOf(*welcome.player).calls, QStringList{QStringLiteral("URL=") + url});
    QCOMPARE(welcome.player->URL(), url);
}

void TestSplash::tickInFiveSteps()
{
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    FakeEngine& fake = fakeOf(*welcome.player);
    // Clearing drops the URL= call made at start, so the list holds only what the tick does.
    fake.calls.clear();
    // MoveLog writes into the fake's list, merging window moves with player calls in one ordered
    // record.
    MoveLog moves(fake.calls, welcome);
    tickSoon(welcome);
    // QTRY_VERIFY polls while the event loop runs, up to its default timeout, so the 1 ms timer
    // can fire and the tick can complete.
    QTRY_VERIFY(app.forms->find(FormId::main) && app.forms->find(FormId::main)->isVisible());
    // The order is: stop the sound, disable the player, hide welcome, show main.
    QCOMPARE(fake.calls, (QStringList{"stop", "enabled=false", "hidden:welcome", "shown:main"}));
    // The fifth step, stopping the timer, comes after main is shown: the timer was still active
    // when main appeared but is off now.
    QVERIFY(moves.timerOnWhenMainShown);  // switched off last
    QVERIFY(!welcome.Timer1->isActive());
    QVERIFY(!welcome.isVisible());
    QVERIFY(!welcome.player->isEnabled());
    // visibleForm is main, so the program's own notion of the current window moved as well.
    QCOMPARE(app.forms->visibleForm(), app.forms->find(FormId::main));
    QVERIFY(app.failures.isEmpty());
    // What only the splash needed is given back: its picture, its window.
    QVERIFY(welcome.Image1->pixmap().isNull());
    QVERIFY(!welcome.testAttribute(Qt::WA_WState_Created));
    QVERIFY(!welcome.windowHandle());
}

void TestSplash::shownAgainAfterItsMemoryWentBack()
{
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    tickSoon(welcome);
    QTRY_VERIFY(app.forms->find(FormId::main) && app.forms->find(FormId::main)->isVisible());
    // The pixmap is already released at this point, so the size check after the show proves it was
    // loaded again.
    QVERIFY(welcome.Image1->pixmap().isNull());
    // Shown through the same forms->show path the program uses, not QWidget::show.
    app.forms->run([&] { app.forms->show(welcome); });
    // Waiting for exposure lets the show complete before the pixmap is examined.
    QVERIFY(QTest::qWaitForWindowExposed(&welcome));
    // The picture comes back at its full 407 by 395 size, so releasing it on the tick does not
    // break a later show.
    QCOMPARE(welcome.Image1->pixmap().size(), QSize(407, 395));
    QVERIFY(welcome.isVisible());
}

void TestSplash::tickAfterNineSeconds()
{
    QElapsedTimer clock;
    // The clock starts before the program is built, so the elapsed time can only be longer than
    // the timer's own run.
    clock.start();
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    // The real 9000 ms timer, with a 15 s upper bound for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!welcome.isVisible(), 15000);
    // 8900 leaves 100 ms of slack for timer coarseness. On failure the measured milliseconds are
    // the message.
    QVERIFY2(clock.elapsed() >= 8900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(app.forms->find(FormId::main)->isVisible());
    QVERIFY(!welcome.Timer1->isActive());
}

void TestSplash::neverShownAgain()
{
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    QStringList moves;
    // Installed after start, so the initial show of welcome is not logged; only later moves are.
    MoveLog log(moves, welcome);
    tickSoon(welcome);
    QTRY_VERIFY(app.forms->find(FormId::main) && app.forms->find(FormId::main)->isVisible());
    // The player calls right after the tick; nothing done in main afterwards may add to them.
    const QStringList playerCalls = fakeOf(*welcome.player).calls;

    MainForm& main = app.forms->main();
    QTest::mouseClick(main.Command7, Qt::LeftButton);  // about
    // Hiding about and showing main happen in one program step, the way leaving that window goes
    // back.
    app.forms->run([&] {
        app.forms->hide(*app.forms->find(FormId::abt));
        app.forms->show(main);
    });
    QTest::mouseClick(main.Command5, Qt::LeftButton);  // recordings
    // Going to about and back, then to the recordings, never brings the splash back.
    QVERIFY(!moves.contains(QStringLiteral("shown:welcome")));
    QVERIFY(!welcome.isVisible());
    QVERIFY(!welcome.Timer1->isActive());
    // The splash player stays silent: not a single call was added after the tick.
    QCOMPARE(fakeOf(*welcome.player).calls, playerCalls);
    // Exactly one hide was logged, the tick's own.
    QCOMPARE(moves.count(QStringLiteral("hidden:welcome")), 1);
}

void TestSplash::userInputDoesNothing_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("click picture") << "clickImage";
    QTest::newRow("double click picture") << "doubleClickImage";
    QTest::newRow("click credit line") << "clickLabel";
    QTest::newRow("right click window") << "rightClick";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Return") << "Return";
    QTest::newRow("Space") << "Space";
    QTest::newRow("close request") << "close";
}

// Each input must leave everything as the splash had it. It stays shown, its timer runs, main is
// not created, the player gets no calls, and the program does not quit.
void TestSplash::userInputDoesNothing()
{
    QFETCH(QString, input);
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    // Input only reaches a window that is really on screen; without this wait a click could go
    // nowhere and pass for the wrong reason.
    QVERIFY(QTest::qWaitForWindowExposed(&welcome));
    // Calls made by start, recorded before the input so that only what the input adds is compared.
    const QStringList calls = fakeOf(*welcome.player).calls;

    // Each row's name picks which input is sent; any name not matched before the key branch is
    // sent as a key press.
    if (input == QLatin1String("clickImage"))
        QTest::mouseClick(welcome.Image1, Qt::LeftButton);
    else if (input == QLatin1String("doubleClickImage"))
        QTest::mouseDClick(welcome.Image1, Qt::LeftButton);
    else if (input == QLatin1String("clickLabel"))
        QTest::mouseClick(welcome.Label1, Qt::LeftButton);
    else if (input == QLatin1String("rightClick"))
        QTest::mouseClick(&welcome, Qt::RightButton, {}, QPoint(408, 410));
    else if (input == QLatin1String("close"))
        QVERIFY(!welcome.close());
    else
        QTest::keyClick(&welcome, input == QLatin1String("Escape") ? Qt::Key_Escape
                                  : input == QLatin1String("Return") ? Qt::Key_Return
                                                                     : Qt::Key_Space);
    QVERIFY(welcome.isVisible());
    QVERIFY(welcome.Timer1->isActive());
    QVERIFY(!app.forms->find(FormId::main));
    QCOMPARE(fakeOf(*welcome.player).calls, calls);
    // The quit code stays at -1: no input ended the program.
    QCOMPARE(app.quitCode, -1);
}

void TestSplash::looksRight()
{
    TestApp app;
    WelcomeForm& welcome = startProgram(app);
    // grab renders the widget into a pixmap, so this works on a platform that shows nothing.
    const QImage shot = welcome.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The navy strips beside and below the picture.
    QCOMPARE(QColor(shot.pixel(410, 200)), Frame::fromBgr(Frame::navyBgr));
    QCOMPARE(QColor(shot.pixel(200, 410)), Frame::fromBgr(Frame::navyBgr));
    // The picture is dark: its mean lightness is low, and it has bright detail.
    int dark = 0, bright = 0;
    // Every third pixel from row 20 gives 125 rows by 136 columns, 17000 samples. More than 10000
    // dark ones is about three in five.
    for (int y = 20; y < 395; y += 3)
        for (int x = 0; x < 407; x += 3) {
            const int l = QColor(shot.pixel(x, y)).lightness();
            // Lightness below 80 counts as dark and above 170 as bright; pixels in between count
            // as neither.
            dark += l < 80;
            bright += l > 170;
        }
    QVERIFY(dark > 10000);
    QVERIFY(bright > 100);
    // Magenta ink of the credit line over the top of the picture.
    int magenta = 0;
    const QRect credit = welcome.Label1->geometry();
    // QRect's right() and bottom() are the last pixels inside the rectangle, hence the inclusive
    // bounds.
    for (int y = credit.top(); y <= credit.bottom(); ++y)
        for (int x = credit.left(); x <= credit.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            // Loose thresholds let anti-aliased edges of the letters count as magenta.
            magenta += c.red() > 180 && c.blue() > 180 && c.green() < 90;
        }
    QVERIFY(magenta > 20);
    // Setting this variable keeps a copy of the screenshot so a person can look at it; when it is
    // unset nothing is written.
    const QByteArray dir = qgetenv("ZELMIRAN_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/welcome.png")));
}

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
