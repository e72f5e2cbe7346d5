// The main window: the station table, the buttons' handlers and their order,
// the way to the about window and back with the player left alone, the exit
// and the close box, and a layout that never moves.
#include <QEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "catalogue/Stations.h"
#include "fixtures/Pixels.h"
#include "fixtures/TestContext.h"
#include "frame/AppContext.h"
#include "frame/Forms.h"
#include "player/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"

namespace {

// Adds "shown:<window>" and "hidden:<window>" to a call log when the
// program's own code shows or hides one of the five windows, so that the
// order of player calls and moves can be read from one list.
class MoveLog : public QObject {
public:
    // The filter goes on the application object, so it sees the events of every object; it stays
    // only while this object lives, which is why a test keeps a MoveLog in a narrow scope.
    explicit MoveLog(QStringList& log) : log_(log) { qApp->installEventFilter(this); }
    ~MoveLog() override { qApp->removeEventFilter(this); }

    // Each show or hide of a Form adds one entry to the same list the fake player engine writes
    // its calls into, so the final list interleaves engine calls and window moves in the order
    // they happened.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* form = qobject_cast<Form*>(watched);
        // Spontaneous events come from the window system, for example on minimizing, and are
        // skipped so that only moves made by the program's own code are logged.
        if (!form || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show)
            log_ << QStringLiteral("shown:") + name(form->id());
        else if (event->type() == QEvent::Hide)
            log_ << QStringLiteral("hidden:") + name(form->id());
        // Always false, so the event still reaches the form and logging never changes behaviour.
        return false;
    }

private:
    // Gives the short names the expected lists use, such as "hidden:main".
    static QString name(FormId id)
    {
        switch (id) {
        case FormId::welcome: return QStringLiteral("welcome");
        case FormId::main: return QStringLiteral("main");
        case FormId::change: return QStringLiteral("change");
        case FormId::Rec: return QStringLiteral("Rec");
        case FormId::abt: return QStringLiteral("abt");
        }
        // An id outside the five cases gives an empty name, so its entry reads just "shown:" or
        // "hidden:".
        return {};
    }
    // A reference: the list must outlive this object, as fake.calls does in
    // recordingsStopsBeforeTheMove.
    QStringList& log_;
};

// Looks only at direct children of the window, the level where layout and frame find the eight
// controls.
QPushButton* buttonNamed(MainForm& main, const QString& name)
{
    auto* b = main.findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
    // A missing button ends the whole run at once, not only the current test.
    if (!b)
        qFatal("no button %s", qPrintable(name));
    return b;
}

// A plain left-button click through QTest, so the button's own clicked handling runs as it would
// for a user.
void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The main window shown, as after the splash.
MainForm& shownMain(TestApp& app)
{
    // The show goes through app.forms->run, as the hide and show in recordingsDoesNotResume do,
    // rather than calling show() on the widget directly.
    app.forms->run([&] { app.forms->show(app.forms->main()); });
    return app.forms->main();
}

}  // namespace

// Each test builds its own TestApp, so no window, form or fake engine state carries over from one
// test to the next; each *_data slot feeds the rows of the test with the same name.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void frame();
    void playerSettings();
    void stationTexts_data();
    void stationTexts();
    void stationCaptionCodePoints();
    void menuButtons_data();
    void menuButtons();
    void stationAddresses_data();
    void stationAddresses();
    void addressesFollowTheHosts();
    void sameStationTwice();
    void anotherStation();
    void aboutAndBackLeavesThePlayerAlone_data();
    void aboutAndBackLeavesThePlayerAlone();
    void recordingsStopsBeforeTheMove();
    void recordingsDoesNotResume();
    void programEnds_data();
    void programEnds();
    void resizeMovesNothing_data();
    void resizeMovesNothing();
    void tabOrder();
    void enterAndEscapeDoNothing();
    void looksRight();
};

// Rectangles are given in twips and converted with Frame::rectFromTwips in layout, so each row
// states the control's position in the form's own units.
void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("player") << "player" << QRect(360, 840, 3735, 3135);
    QTest::newRow("Command1") << "Command1" << QRect(4320, 1440, 2535, 495);
    QTest::newRow("Command2") << "Command2" << QRect(4320, 2880, 2535, 495);
    // By top edge the right-hand column reads Command5 (720), Command1 (1440), Command3 (2160),
    // Command2 (2880), Command4 (3600), not in name order.
    QTest::newRow("Command3") << "Command3" << QRect(4320, 2160, 2535, 495);
    QTest::newRow("Command4") << "Command4" << QRect(4320, 3600, 2535, 495);
    QTest::newRow("Command5") << "Command5" << QRect(4320, 720, 2535, 495);
    // Command6 and Command7 share the bottom row at 4320 and are half the width of the station
    // buttons, 1215 against 2535.
    QTest::newRow("Command6") << "Command6" << QRect(600, 4320, 1215, 495);
    QTest::newRow("Command7") << "Command7" << QRect(2040, 4320, 1215, 495);
}

void TestMainWindow::layout()
{
    QFETCH(QString, control);
    QFETCH(QRect, twips);
    TestApp app;
    MainForm& main = shownMain(app);
    auto* widget = main.findChild<QWidget*>(control, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);
    // Exact equality: any rounding change in the twips conversion or any layout manager moving a
    // control makes this fail.
    QCOMPARE(widget->geometry(), Frame::rectFromTwips(twips.x(), twips.y(), twips.width(), twips.height()));
    QVERIFY(widget->isVisible());
    QVERIFY(widget->isEnabled());
}

void TestMainWindow::frame()
{
    TestApp app;
    MainForm& main = shownMain(app);
    QCOMPARE(main.windowTitle(), QStringLiteral("-Zelmiran-"));
    // The size is the window's client size in pixels, checked again on the grabbed image in
    // looksRight.
    QCOMPARE(main.size(), QSize(508, 335));
    // Eight controls and nothing else.
    QCOMPARE(main.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 8);
    // The player member must be the same object as the child named "player", so code using either
    // reaches the same widget.
    QCOMPARE(main.player, main.findChild<PlayerWidget*>(QStringLiteral("player")));
}

void TestMainWindow::playerSettings()
{
    TestApp app;
    MainForm& main = shownMain(app);
    // fakeOf gives the recording engine behind the player; its settings and call list are what
    // these checks read.
    const FakeEngine& fake = fakeOf(*main.player);
    QCOMPARE(main.player->settings().uiMode, UiMode::Full);
    QCOMPARE(main.player->settings().enableContextMenu, false);
    QCOMPARE(fake.settings.content, PlayerContent::LiveStation);
    QCOMPARE(main.player->contextMenuPolicy(), Qt::NoContextMenu);
    // Nothing to play until a station is chosen.
    QVERIFY(fake.calls.isEmpty());
    // Showing the window alone sets no address, so the player starts empty.
    QVERIFY(main.player->URL().isEmpty());
}

void TestMainWindow::stationTexts_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tooltip");
    // The caption holds two escaped double quotes; stationCaptionCodePoints checks their count and
    // where they sit.
    QTest::newRow("station 1") << 1 << QStringLiteral("اذاعة الـقـرآن الكريم \" مـصـر\"") << QStringLiteral("أستمع إلي بث مباشر لإذاعة القـرآن الكريم من القاهرة");
    QTest::newRow("station 2") << 2 << QStringLiteral("قرآن نابلس") << QStringLiteral("بث مباشر لإذاعة نابلس للقرآن الكريم");
    // This caption keeps a trailing "\r\n", which stationCaptionCodePoints and the fit check in
    // looksRight both rely on.
    QTest::newRow("station 3") << 3 << QStringLiteral("أذاعة القرآن الكريم من السعودية\r\n") << QStringLiteral("إذاعة القـرآن الكريم من السعودية");
    QTest::newRow("station 4") << 4 << QStringLiteral("إذاعة الشيخ الحصري")
                               << QStringLiteral("قرآن وأحاديث الشيخ محمود خليل الحصري");
}

void TestMainWindow::stationTexts()
{
    QFETCH(int, station);
    QFETCH(QString, caption);
    QFETCH(QString, tooltip);
    // The texts are checked in the catalogue first and then on the button, so a failure tells
    // whether the data or the form is at fault.
    QCOMPARE(Stations::station(station, testHosts()).caption, caption);
    QCOMPARE(Stations::station(station, testHosts()).tooltip, tooltip);

    TestApp app;
    MainForm& main = shownMain(app);
    // Station n sits on button Command<n>, so station 3 is Command3.
    QPushButton* button = buttonNamed(main, QStringLiteral("Command%1").arg(station));
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), tooltip);
    QVERIFY(button->shortcut().isEmpty());  // no access key
    QCOMPARE(button->layoutDirection(), Qt::RightToLeft);
    const QFont expected = Frame::font(QStringLiteral("Tahoma"), 8.25, true);
    // Only the family is compared with the Frame::font result; size and weight are checked on
    // their own values below.
    QCOMPARE(button->font().family(), expected.family());
    QCOMPARE(button->font().pointSizeF(), 8.25);
    QVERIFY(button->font().bold());
}

void TestMainWindow::stationCaptionCodePoints()
{
    const Station one = Stations::station(1, testHosts());
    // Thirty UTF-16 units for station 1's caption, with the double quote (0x0022) appearing
    // exactly twice.
    QCOMPARE(one.caption.size(), 30);
    QCOMPARE(one.caption.count(QChar(0x0022)), 2);
    // Indices 21 to 23 hold space, quote, space, the opening quote of the pair; the closing one is
    // the last character.
    QCOMPARE(one.caption.mid(21, 3), QStringLiteral(" \" "));
    QCOMPARE(one.caption.back(), QChar(0x0022));

    const Station three = Stations::station(3, testHosts());
    QVERIFY(three.caption.endsWith(QStringLiteral("\r\n")));
    QCOMPARE(three.caption.count(QLatin1Char('\r')), 1);
    QCOMPARE(three.caption.count(QLatin1Char('\n')), 1);
    // The tooltip opens with another alef and has a tatweel in its second word.
    QCOMPARE(three.caption.front(), QChar(0x0623));
    QCOMPARE(three.tooltip.front(), QChar(0x0625));
    // section with start and end 1 picks the second space-separated word of the tooltip, which
    // must hold the tatweel (0x0640) the caption lacks.
    QVERIFY(three.tooltip.section(QLatin1Char(' '), 1, 1).contains(QChar(0x0640)));
    QVERIFY(!three.caption.contains(QChar(0x0640)));

    // Station numbers are 1-based and run up to Stations::count; no caption may carry an
    // ampersand, which Qt buttons would turn into an access key.
    for (int n = 1; n <= Stations::count; ++n) {
        const Station s = Stations::station(n, testHosts());
        QVERIFY2(!s.caption.contains(QLatin1Char('&')), "no access keys");
        QVERIFY(!s.caption.trimmed().isEmpty());
        QVERIFY(!s.tooltip.isEmpty());
    }
    // 0 and 5 both lie outside the table and must throw out_of_range rather than return an empty
    // station.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Stations::station(0, testHosts()));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Stations::station(5, testHosts()));
}

void TestMainWindow::menuButtons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::newRow("recordings") << "Command5" << QStringLiteral("الدخول إلى التسجيلات");
    QTest::newRow("exit") << "Command6" << QStringLiteral("خروج");
    QTest::newRow("about") << "Command7" << QStringLiteral("عـن المبرمج");
}

void TestMainWindow::menuButtons()
{
    QFETCH(QString, control);
    QFETCH(QString, caption);
    TestApp app;
    MainForm& main = shownMain(app);
    QPushButton* button = buttonNamed(main, control);
    QCOMPARE(button->text(), caption);
    // Unlike the station buttons, these three have no tooltip and keep left-to-right layout and
    // the window's own font.
    QVERIFY(button->toolTip().isEmpty());
    QVERIFY(button->shortcut().isEmpty());
    QCOMPARE(button->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(button->font(), main.font());  // the window's default
    // Neither flag is set, so Return or Enter on the window presses none of them;
    // enterAndEscapeDoNothing checks that for every button.
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
}

void TestMainWindow::stationAddresses_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("address");
    // testHosts(): 192.0.2.77, station2.test, station3.test, station4.test
    QTest::newRow("station 1") << 1 << "mms://192.0.2.77/quran2";
    // Station 2 keeps its own port 8088 after the host name.
    QTest::newRow("station 2") << 2 << "mms://station2.test:8088/QuranRadio";
    QTest::newRow("station 3") << 3 << "http://station3.test/winlive/Quran_Karimb.wvx";
    QTest::newRow("station 4") << 4 << "http://station4.test/halvet_radio.ram";
}

void TestMainWindow::stationAddresses()
{
    QFETCH(int, station);
    QFETCH(QString, address);
    // The catalogue address must already match before the click, so a wrong address in the data
    // fails here and not in the call list.
    QCOMPARE(Stations::station(station, testHosts()).address, address);

    TestApp app;
    MainForm& main = shownMain(app);
    click(buttonNamed(main, QStringLiteral("Command%1").arg(station)));
    // Stop first, then the address; and nothing else.
    QCOMPARE(fakeOf(*main.player).calls, (QStringList{QStringLiteral("stop"), QStringLiteral("URL=") + address}));
    // The player must report the same address the engine was handed.
    QCOMPARE(main.player->URL(), address);
    // Choosing a station leaves the window on screen and reports no failure.
    QVERIFY(main.isVisible());
    QVERIFY(app.failures.isEmpty());
}

void TestMainWindow::addressesFollowTheHosts()
{
    Hosts hosts = Hosts::builtIn();
    // With the built-in hosts, each address is scheme plus host plus a fixed path, so changing a
    // host changes only that part.
    QCOMPARE(Stations::station(1, hosts).address, QStringLiteral("mms://") + hosts.station1 + QStringLiteral("/quran2"));
    QCOMPARE(Stations::station(2, hosts).address,
             QStringLiteral("mms://") + hosts.station2 + QStringLiteral(":8088/QuranRadio"));
    // A host with a port of its own, as a local server's: written unchanged.
    hosts.station3 = QStringLiteral("127.0.0.1:8123");
    hosts.station4 = QStringLiteral("127.0.0.1:8124");
    QCOMPARE(Stations::station(3, hosts).address, QStringLiteral("http://127.0.0.1:8123/winlive/Quran_Karimb.wvx"));
    QCOMPARE(Stations::station(4, hosts).address, QStringLiteral("http://127.0.0.1:8124/halvet_radio.ram"));
    // Stations::all is 0-based, so element n - 1 must equal station(n) for every n.
    const std::array<Station, Stations::count> all = Stations::all(hosts);
    for (int n = 1; n <= Stations::count; ++n)
        QCOMPARE(all[n - 1].address, Stations::station(n, hosts).address);
}

void TestMainWindow::sameStationTwice()
{
    TestApp app;
    MainForm& main = shownMain(app);
    click(main.Command3);
    click(main.Command3);
    const QString url = QStringLiteral("URL=http://station3.test/winlive/Quran_Karimb.wvx");
    // The handler does not skip a repeat: the second click on the same station stops and sets the
    // address again.
    QCOMPARE(fakeOf(*main.player).calls, (QStringList{"stop", url, "stop", url}));
}

void TestMainWindow::anotherStation()
{
    TestApp app;
    MainForm& main = shownMain(app);
    click(main.Command1);
    click(main.Command4);
    // Each station click stops the player before it hands over the new address, even when another
    // station was just set.
    QCOMPARE(fakeOf(*main.player).calls,
             (QStringList{"stop", "URL=mms://192.0.2.77/quran2", "stop", "URL=http://station4.test/halvet_radio.ram"}));
}

void TestMainWindow::aboutAndBackLeavesThePlayerAlone_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("back button") << "back";
    QTest::newRow("link button") << "link";
    QTest::newRow("close box") << "close";
}

void TestMainWindow::aboutAndBackLeavesThePlayerAlone()
{
    QFETCH(QString, way);
    TestApp app;
    MainForm& main = shownMain(app);
    // Command2 plays station 2, giving exactly two engine calls, stop and the address, as the size
    // check confirms.
    click(main.Command2);
    const QStringList playing = fakeOf(*main.player).calls;
    QCOMPARE(playing.size(), 2);

    // Two visits show that the about window is created once and reused: after each return it is
    // still the form find gives.
    for (int visit = 0; visit < 2; ++visit) {
        click(main.Command7);
        AbtForm* abt = qobject_cast<AbtForm*>(app.forms->find(FormId::abt));
        QVERIFY(abt);
        QVERIFY(!main.isVisible());
        QVERIFY(abt->isVisible());
        // Only the about window is visible while it is open; the main window is hidden, not
        // closed.
        QCOMPARE(app.forms->visibleForm(), abt);
        QCOMPARE(fakeOf(*main.player).calls, playing);

        if (way == QLatin1String("back"))
            click(abt->Command2);
        else if (way == QLatin1String("link"))
            click(abt->Command1);
        else
            QVERIFY(!abt->close());  // refused: the window lives on, hidden
        QVERIFY(main.isVisible());
        QVERIFY(!abt->isVisible());
        // Coming back never destroys the about window, whichever of the three ways is used.
        QCOMPARE(app.forms->find(FormId::abt), abt);
        QCOMPARE(fakeOf(*main.player).calls, playing);
    }
    // -1 here, against 0 in programEnds, shows that no path through the about window ends the
    // program.
    QCOMPARE(app.quitCode, -1);
    QVERIFY(app.failures.isEmpty());
}

void TestMainWindow::recordingsStopsBeforeTheMove()
{
    TestApp app;
    MainForm& main = shownMain(app);
    click(main.Command1);
    FakeEngine& fake = fakeOf(*main.player);
    // The calls from choosing station 1 are dropped, so the list holds only what Command5 causes.
    fake.calls.clear();
    {
        // MoveLog appends to the same list as the engine, and its scope ends before the checks, so
        // later moves are not logged.
        MoveLog moves(fake.calls);
        click(main.Command5);
    }
    // The player is stopped before the main window is hidden and the change window shown; a stop
    // after the move would fail this order.
    QCOMPARE(fake.calls, (QStringList{"stop", "hidden:main", "shown:change"}));
    QVERIFY(!main.isVisible());
    QVERIFY(app.forms->find(FormId::change));
    QVERIFY(app.forms->find(FormId::change)->isVisible());
    QCOMPARE(app.forms->visibleForm(), app.forms->find(FormId::change));
}

void TestMainWindow::recordingsDoesNotResume()
{
    TestApp app;
    MainForm& main = shownMain(app);
    click(main.Command1);
    click(main.Command5);
    const QStringList afterRecordings = fakeOf(*main.player).calls;
    // Returning from the change window goes through the forms object, not a button, so no handler
    // of the main window runs.
    app.forms->run([&] {
        app.forms->hide(app.forms->change());
        app.forms->show(main);
    });
    QVERIFY(main.isVisible());
    QCOMPARE(fakeOf(*main.player).calls, afterRecordings);
    // The last engine call stays the stop made on leaving; showing the main window again does not
    // replay the station.
    QCOMPARE(afterRecordings.back(), QStringLiteral("stop"));
}

void TestMainWindow::programEnds_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("exit button") << false;
    QTest::newRow("close box") << true;
}

void TestMainWindow::programEnds()
{
    QFETCH(bool, closeBox);
    TestApp app;
    MainForm& main = shownMain(app);
    click(main.Command2);  // a station plays: nothing is stopped first
    const QStringList playing = fakeOf(*main.player).calls;
    if (closeBox)
        main.close();
    else
        click(main.Command6);
    // The exit button and the close box both end the program with code 0.
    QCOMPARE(app.quitCode, 0);
    QVERIFY(app.forms->ended());
    QVERIFY(app.failures.isEmpty());
    QVERIFY(!main.isVisible());
    // Ending makes no engine call, not even a stop, while a station is playing.
    QCOMPARE(fakeOf(*main.player).calls, playing);
    // Nothing runs after the end.
    click(main.Command1);
    // Clicks after the end change nothing: no engine call and no about window is created.
    click(main.Command7);
    QCOMPARE(fakeOf(*main.player).calls, playing);
    QVERIFY(!app.forms->find(FormId::abt));
}

void TestMainWindow::resizeMovesNothing_data()
{
    QTest::addColumn<QSize>("size");  // empty: maximized
    QTest::newRow("larger") << QSize(900, 700);
    QTest::newRow("smaller") << QSize(200, 150);
    // An empty QSize is invalid, which sends resizeMovesNothing to the maximize branch.
    QTest::newRow("maximized") << QSize();
}

void TestMainWindow::resizeMovesNothing()
{
    QFETCH(QSize, size);
    TestApp app;
    MainForm& main = shownMain(app);
    // The window must be exposed before measuring, since the window manager may still be placing
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The same list is read again after the resize, so before[i] and controls[i] always refer to
    // the same control.
    const QList<QWidget*> controls = main.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QRect> before;
    for (QWidget* w : controls)
        before << w->geometry();

    if (size.isValid()) {
        main.resize(size);
        // QTRY_ waits because the window system may apply the new size after resize returns.
        QTRY_COMPARE(main.size(), size);
    } else {
        main.showMaximized();
        QTRY_VERIFY(main.isMaximized());
        // Checking the width confirms the window really grew past 508 and was not only flagged
        // maximized.
        QTRY_VERIFY(main.width() > 508);
    }
    // Every direct child keeps its exact rectangle for larger, smaller and maximized sizes alike.
    for (int i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), before[i]);
}

void TestMainWindow::tabOrder()
{
    TestApp app;
    MainForm& main = shownMain(app);
    const QList<QWidget*> expected = {main.player,   main.Command1, main.Command2, main.Command3,
                                      main.Command4, main.Command5, main.Command6, main.Command7};
    // Walk the focus chain once round from the player; the player's own
    // controls, if it has any, sit inside it.
    QList<QWidget*> seen;
    // The walk relies on the focus chain being a ring, so following nextInFocusChain from the
    // player always comes back to it.
    QWidget* w = main.player;
    do {
        // Widgets outside the expected eight, such as any inside the player, are skipped, and only
        // the first visit to each is kept.
        if (expected.contains(w) && !seen.contains(w))
            seen << w;
        w = w->nextInFocusChain();
    } while (w != main.player);
    QCOMPARE(seen, expected);

    // And as the Tab key moves it.
    main.activateWindow();
    // Key clicks move focus only in the active window, so the test waits for activation before
    // pressing Tab.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Starting at Command4 checks that Tab goes to Command5, 6 and 7, whose positions on screen
    // lie elsewhere.
    main.Command4->setFocus();
    QTest::keyClick(&main, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), main.Command5);
    QTest::keyClick(&main, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), main.Command6);
    QTest::keyClick(&main, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), main.Command7);
    // Starting at Command1 checks the first half of the order, which follows button names and not
    // rows on screen.
    main.Command1->setFocus();
    QTest::keyClick(&main, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), main.Command2);
    QTest::keyClick(&main, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), main.Command3);
}

void TestMainWindow::enterAndEscapeDoNothing()
{
    TestApp app;
    MainForm& main = shownMain(app);
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Focus sits on the player, so no button has focus when the keys are pressed.
    main.player->setFocus();
    for (QPushButton* b : main.findChildren<QPushButton*>())
        QVERIFY(!b->isDefault() && !b->autoDefault());
    // With no default button, Return, Enter and Escape must neither play, quit, nor open the about
    // or change window.
    QTest::keyClick(&main, Qt::Key_Return);
    QTest::keyClick(&main, Qt::Key_Enter);
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(main.isVisible());
    QVERIFY(fakeOf(*main.player).calls.isEmpty());
    QCOMPARE(app.quitCode, -1);
    QVERIFY(!app.forms->find(FormId::abt));
    QVERIFY(!app.forms->find(FormId::change));
}

void TestMainWindow::looksRight()
{
    TestApp app;
    MainForm& main = shownMain(app);
    const QImage shot = main.grab().toImage();
    // Dividing by the device pixel ratio turns the grabbed image back into logical pixels, so the
    // check also holds on high-density screens.
    QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(508, 335));
    // The navy of the window in a corner no control covers.
    QCOMPARE(QColor(shot.pixel(3, 3)), Frame::fromBgr(Frame::navyBgr));
    // Every station button draws its caption: ink that is not the button's face.
    for (QPushButton* b : {main.Command1, main.Command2, main.Command3, main.Command4}) {
        const QImage face = b->grab().toImage();
        // The face colour is sampled in the middle column, three pixels from the top edge, and
        // compared along the middle row from 10 pixels inside each side.
        const QRgb background = face.pixel(face.width() / 2, 3);
        int ink = 0;
        for (int x = 10; x < face.width() - 10; ++x)
            ink += face.pixel(x, face.height() / 2) != background;
        // More than ten pixels differing from the face counts as a drawn caption; the failure
        // message names the button.
        QVERIFY2(ink > 10, qPrintable(b->objectName()));
    }
    // Station 1 reads right to left: its closing quote mark, ink in the upper
    // half of the line only, stands at the left end; the alef that opens it,
    // reaching down to the baseline, at the right end.
    const QImage one = main.Command1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // One's dark pixels (lightness under 100), three pixels in from each edge, are collected into
    // one bounding rectangle.
    QRect ink;
    for (int y = 3; y < one.height() - 3; ++y)
        for (int x = 3; x < one.width() - 3; ++x)
            if (QColor(one.pixel(x, y)).lightness() < 100)
                ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isEmpty());
    // Gives the lowest row with a dark pixel in the given columns, or -1 when those columns hold
    // none.
    const auto lowestInkIn = [&](int fromX, int toX) {
        int lowest = -1;
        for (int x = fromX; x <= toX; ++x)
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                if (QColor(one.pixel(x, y)).lightness() < 100)
                    lowest = std::max(lowest, y);
        return lowest;
    };
    // The middle of the ink rectangle splits ink above it from ink reaching down past it.
    const int middle = (ink.top() + ink.bottom()) / 2;
    // The left two columns hold ink only above the middle; the right two reach below it.
    QVERIFY(lowestInkIn(ink.left(), ink.left() + 1) < middle);
    QVERIFY(lowestInkIn(ink.right() - 1, ink.right()) > middle);
    // No caption is cut at its sides or at its top (station 3's ends in a line break).
    for (QPushButton* b : main.findChildren<QPushButton*>())
        QVERIFY2(captionFits(b), qPrintable(b->objectName()));
    // Setting ZELMIRAN_SHOT_DIR saves the window's grab there as main.png; if unset, nothing is
    // written.
    const QByteArray dir = qgetenv("ZELMIRAN_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/main.png")));
}

// QTEST_MAIN supplies main(), creating the application object that the tests and MoveLog use.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
