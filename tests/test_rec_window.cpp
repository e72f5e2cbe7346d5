// The Rec window with a recording player: layout, the Play/Stop toggle over
// both states, the watch, the blink, download, and the moves away from it.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "catalogue/Brand.h"
#include "catalogue/Catalogue.h"
#include "fixtures/TestContext.h"
#include "frame/Forms.h"
#include "player/PlayerWidget.h"
#include "windows/ChangeForm.h"
#include "windows/Controls.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"

namespace {

// The window's texts, letter for letter.
const QString playCaption = QStringLiteral("تشغيل");
// VERIFY_STATE tells Idle from Playing by comparing Command4's caption with this text and with
// playCaption. The toggle's "foreign caption" row depends on a caption that matches neither.
const QString stopCaption = QStringLiteral("إيقاف");
const QString changeReciterCaption = QStringLiteral("تغيير الـشـيخ");
const QString exitCaption = QStringLiteral("خـروج");
const QString backCaption = QStringLiteral("رجـوع");
const QString downloadCaption = QStringLiteral("تـحميل السورة");
// This prompt ends in spaces. atCreation pins its length at 29, and
// promptStaysInsideTheWindow_data drops its last character before appending a surah name.
const QString promptAtCreation = QStringLiteral("من فضلك اختار السورة للـشيخ  ");
// Both placeholders stay in the hidden labels until something writes an address. The "foreign
// caption" toggle row expects ReallyURL to still hold addressPlaceholder because nothing played.
const QString folderPlaceholder = QStringLiteral("CHick URL");
const QString addressPlaceholder = QStringLiteral("ReallyURl");
const QString noticeText = QStringLiteral("بعض السور قم لا يتم تشغيها لبعض الشيوخ نظراً لعدم وجودها في السيرفر");

// Each expected track address is this folder plus a three-digit surah number and ".mp3". For
// example, list row 99 gives folder21 + "100.mp3".
const QString folder21 = QStringLiteral("http://archive.test:8080/quran3/21/");

// The test tells these two states apart only through the three items VERIFY_STATE checks:
// Command4's caption, whether List1 is enabled and whether Command5 is hidden.
enum class State { Idle, Playing };

// Rec as the chooser leaves it: created, folder address of row 1, shown.
struct RecUnderTest {
    // app is declared before rec and player, so it is built first and destroyed last. Both
    // references are initialised from it in declaration order.
    TestApp app;
    RecForm& rec;
    // This is the fake engine behind RecPlayer. It records each call as a string in calls and
    // serves queued state reads from nextReads.
    FakeEngine& player;

    // Label2 is written directly, so every test starts from a shown window in Idle whose player
    // has recorded no calls.
    RecUnderTest()
        : rec(app.forms->Rec()), player(fakeOf(*rec.RecPlayer))
    {
        rec.Label2->setText(folder21);
        app.forms->show(rec);
    }

    // Tests use this wrapper when they call a window handler directly, rather than through a
    // widget.
    void run(const std::function<void()>& handler) { app.forms->run(handler); }

    // Play from Idle, then forget the calls it made.
    void startPlaying()
    {
        // On a fresh window, row 0 is current, so this plays surah 1.
        rec.Command4->click();
        // Clearing the calls lets each expectation list only what the event under test did. For
        // example, "Playing, Stop" expects just {"stop"}.
        player.calls.clear();
    }

    // Idle needs no step, because the constructor already leaves the window Idle.
    void bringTo(State state)
    {
        if (state == State::Playing)
            startPlaying();
    }

    void doubleClickRow(int row)
    {
        // Mouse events go to the viewport, and visualItemRect gives coordinates in that viewport.
        QWidget* viewport = rec.List1->viewport();
        const QPoint at = rec.List1->visualItemRect(rec.List1->item(row)).center();
        // The single click first makes the row current and selected, so the double click plays
        // that row.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
};

// The three items that make the state change together.
#define VERIFY_STATE(rec, state)                                                \
    do {                                                                        \
        if ((state) == State::Idle) {                                           \
            QCOMPARE((rec).Command4->text(), playCaption);                      \
            QVERIFY((rec).List1->isEnabled());                                  \
            QVERIFY((rec).Command5->isHidden());                                \
        } else {                                                                \
            QCOMPARE((rec).Command4->text(), stopCaption);                      \
            QVERIFY(!(rec).List1->isEnabled());                                 \
            QVERIFY(!(rec).Command5->isHidden());                               \
        }                                                                       \
    } while (false)

// This is the call sequence one play records: a stop, then the new address.
QStringList played(const QString& address)
{
    return {QStringLiteral("stop"), QStringLiteral("URL=") + address};
}

}  // namespace

// The declaration lets State serve as a QTest data column type in the *_data slots.
Q_DECLARE_METATYPE(State)

class RecWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void atCreation();
    // Each *_data slot fills rows for the slot of the same name, and QtTest runs that slot once
    // per row.
    void layout_data();
    void layout();
    void coloursAndFonts();
    void tabOrderAndFocus();
    void promptStaysInsideTheWindow_data();
    void promptStaysInsideTheWindow();
    void toggle_data();
    void toggle();
    void pressedFromCodeWhileDisabledAndHidden();
    void watch_data();
    void watch();
    void watchFollowsTheRealTimer();
    void backAndClose_data();
    void backAndClose();
    void changeReciter_data();
    void changeReciter();
    void exit_data();
    void exit();
    void blinkRun();
    void playDuringBlinkRunDoesNotRestartIt();
    void blinkFollowsTheRealTimer();
    void download();
};

void RecWindowTest::atCreation()
{
    // The window is created but not shown, so this checks the state before any handler has run.
    TestApp app;
    RecForm& rec = app.forms->Rec();
    QVERIFY(!rec.isVisible());
    QCOMPARE(rec.windowTitle(), QStringLiteral("Zelmiran"));
    QCOMPARE(rec.size(), QSize(587, 409));
    VERIFY_STATE(rec, State::Idle);
    // There is one row per catalogue entry in catalogue order. Sorting stays off, so row i keeps
    // surah i+1.
    QCOMPARE(rec.List1->count(), 114);
    for (int i = 0; i < 114; ++i)
        QCOMPARE(rec.List1->item(i)->text(), Catalogue::surahNames[std::size_t(i)].toString());
    QCOMPARE(rec.List1->currentRow(), 0);
    QVERIFY(rec.List1->item(0)->isSelected());
    QCOMPARE(rec.List1->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!rec.List1->isSortingEnabled());
    QCOMPARE(rec.Label1->text(), promptAtCreation);
    QCOMPARE(rec.Label1->text().size(), 29);
    QCOMPARE(rec.Label2->text(), folderPlaceholder);
    QCOMPARE(rec.ReallyURL->text(), addressPlaceholder);
    QCOMPARE(rec.Label3->text(), Brand::communityName);
    QCOMPARE(rec.note->text(), noticeText);
    QCOMPARE(rec.Command1->text(), changeReciterCaption);
    QCOMPARE(rec.Command2->text(), exitCaption);
    QCOMPARE(rec.Command3->text(), backCaption);
    QCOMPARE(rec.Command5->text(), downloadCaption);
    QVERIFY(!rec.note->isHidden());
    QVERIFY(!rec.ifstoped->isActive());
    QVERIFY(!rec.Timer1->isActive());
    // The tests derive their waits from these intervals. changeReciter waits 2×500 = 1000 ms, and
    // a blink run of eight 300 ms ticks lasts 2400 ms.
    QCOMPARE(rec.ifstoped->interval(), 500);
    QCOMPARE(rec.Timer1->interval(), 300);
    QCOMPARE(rec.BlinkCount, 0);
    const PlayerSettings& settings = rec.RecPlayer->settings();
    QCOMPARE(settings.uiMode, UiMode::Full);
    QVERIFY(!settings.enableContextMenu);
    QCOMPARE(settings.volume, 100);
    QCOMPARE(rec.RecPlayer->contextMenuPolicy(), Qt::NoContextMenu);
    // Creating the window starts nothing.
    QCOMPARE(fakeOf(*rec.RecPlayer).calls, QStringList());
    // No push button is a default button.
    for (QPushButton* b : {rec.Command1, rec.Command2, rec.Command3, rec.Command4, rec.Command5})
        QVERIFY(!b->isDefault() && !b->autoDefault());
}

void RecWindowTest::layout_data()
{
    QTest::addColumn<QString>("control");
    // Positions are given in twips, and layout converts them at 15 twips per pixel.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("sizedToText");  // only the top-left corner is fixed
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    const auto rtl = Qt::RightToLeft, ltr = Qt::LeftToRight;
    QTest::newRow("List1") << "List1" << QRect(6240, 1920, 2055, 3765) << false << false << rtl;
    QTest::newRow("RecPlayer") << "RecPlayer" << QRect(600, 1800, 3615, 2775) << false << false << ltr;
    QTest::newRow("Command1") << "Command1" << QRect(7080, 240, 1215, 495) << false << false << ltr;
    QTest::newRow("Label1") << "Label1" << QRect(3600, 1440, 2520, 285) << true << false << rtl;
    QTest::newRow("Command2") << "Command2" << QRect(480, 5160, 1215, 495) << false << false << ltr;
    QTest::newRow("Command3") << "Command3" << QRect(1920, 5160, 1215, 495) << false << false << ltr;
    QTest::newRow("Command4") << "Command4" << QRect(3360, 5160, 1215, 495) << false << false << ltr;
    // Label2 and ReallyURL share a top-left corner and are hidden. They carry addresses for the
    // window's code rather than for the user.
    QTest::newRow("Label2") << "Label2" << QRect(240, 840, 1215, 495) << false << true << ltr;
    QTest::newRow("ReallyURL") << "ReallyURL" << QRect(240, 840, 4335, 495) << false << true << ltr;
    QTest::newRow("Command5") << "Command5" << QRect(4680, 5160, 1215, 495) << false << true << ltr;
    QTest::newRow("note") << "note" << QRect(1440, 5760, 5775, 255) << false << false << ltr;
    QTest::newRow("Label3") << "Label3" << QRect(1800, 240, 2085, 210) << true << false << rtl;
}

void RecWindowTest::layout()
{
    QFETCH(QString, control);
    QFETCH(QRect, twips);
    QFETCH(bool, sizedToText);
    QFETCH(bool, hidden);
    QFETCH(Qt::LayoutDirection, direction);
    TestApp app;
    RecForm& rec = app.forms->Rec();
    auto* widget = rec.findChild<QWidget*>(control);
    QVERIFY(widget);
    // Integer division truncates. For List1, 6240/15 = 416, 1920/15 = 128, 2055/15 = 137 and
    // 3765/15 = 251.
    const QRect px(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    // Labels that size themselves to their text change width with the text, so only their corner
    // is compared.
    if (sizedToText)
        QCOMPARE(widget->pos(), px.topLeft());
    else
        QCOMPARE(widget->geometry(), px);
    QCOMPARE(widget->isHidden(), hidden);
    QCOMPARE(widget->layoutDirection(), direction);
    // Only labels are checked for transparency and focus. The other controls take focus as
    // tabOrderAndFocus expects.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QVERIFY(!label->autoFillBackground());  // transparent: the navy shows through
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
}

void RecWindowTest::coloursAndFonts()
{
    TestApp app;
    RecForm& rec = app.forms->Rec();
    // The same navy is expected for the window background and the list base, so the list blends
    // into the window.
    const QColor navy(0x00, 0x00, 0x40);
    QCOMPARE(rec.palette().color(QPalette::Window), navy);
    QCOMPARE(rec.List1->palette().color(QPalette::Base), navy);
    QCOMPARE(rec.List1->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(rec.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(rec.note->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0x00));
    QCOMPARE(rec.Label3->palette().color(QPalette::WindowText), QColor(0xFF, 0xE0, 0xC0));
    QVERIFY(rec.note->alignment() & Qt::AlignLeft);

    struct Expected { QWidget* w; double points; bool bold; };
    // Each entry pairs a widget with its expected point size and weight. All four are expected
    // bold.
    for (const Expected& e : {Expected{rec.List1, 8.25, true}, Expected{rec.Label1, 12, true},
                              Expected{rec.note, 8.25, true}, Expected{rec.Label3, 9, true}}) {
        QCOMPARE(e.w->font().pointSizeF(), e.points);
        QCOMPARE(e.w->font().bold(), e.bold);
    }
    // The buttons and the hidden labels keep the window's default font.
    for (QWidget* w : std::initializer_list<QWidget*>{rec.Command1, rec.Command2, rec.Command3, rec.Command4,
                                                     rec.Command5, rec.Label2, rec.ReallyURL})
        QCOMPARE(w->font(), rec.font());
}

void RecWindowTest::tabOrderAndFocus()
{
    RecUnderTest t;
    // These are the focusable controls in the order Tab should visit them.
    const QList<QWidget*> expected = {t.rec.List1, t.rec.RecPlayer, t.rec.Command1, t.rec.Command2,
                                      t.rec.Command3, t.rec.Command4, t.rec.Command5};
    QList<QWidget*> chain;
    QWidget* w = t.rec.List1;
    // The loop walks the focus chain once round from List1. It keeps only the expected widgets, so
    // other children in the chain do not break the comparison.
    do {
        if (expected.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != t.rec.List1);
    QCOMPARE(chain, expected);
    // Focus settles only once the window is active, so the focus widget is read after that.
    QVERIFY(QTest::qWaitForWindowActive(&t.rec));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.rec.List1));
}

void RecWindowTest::promptStaysInsideTheWindow_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::newRow("at creation") << promptAtCreation;
    // The prompt's last character is replaced by each display name, which gives one row per surah,
    // numbered from 1.
    const QStringList names = Catalogue::displayNames();
    for (int row = 0; row < names.size(); ++row)
        QTest::addRow("row %d", row + 1) << promptAtCreation.chopped(1) + names[row];
}

void RecWindowTest::promptStaysInsideTheWindow()
{
    QFETCH(QString, prompt);
    TestApp app;
    RecForm& rec = app.forms->Rec();
    // Each prompt is set before the window is shown, so the checks see the position the caption
    // leaves.
    Controls::setCaption(rec.Label1, prompt);
    app.forms->show(rec);
    const QRect label = rec.Label1->geometry();
    QCOMPARE(label.y(), 1440 / 15);
    QVERIFY(label.x() >= 0);
    QVERIFY(label.x() <= 3600 / 15);
    // The label may not run past List1's right edge. List1 spans x 416 with width 137, so right()
    // is 416+137-1 = 552.
    QVERIFY(label.right() <= rec.List1->geometry().right());
    // It keeps its place in the layout wherever the text fits there.
    if (3600 / 15 + label.width() <= rec.List1->geometry().right() + 1)
        QCOMPARE(label.x(), 3600 / 15);
    else
        QCOMPARE(label.right(), rec.List1->geometry().right());
}

void RecWindowTest::toggle_data()
{
    QTest::addColumn<State>("from");
    QTest::addColumn<QString>("event");
    QTest::addColumn<State>("to");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("watchOn");
    QTest::addColumn<bool>("blinkOn");
    QTest::addColumn<QString>("reallyUrl");
    // Row 0 is current at creation, so a press of Play starts surah 1.
    const QString first = folder21 + QStringLiteral("001.mp3");
    QTest::newRow("Idle, Play") << State::Idle << "press" << State::Playing << played(first) << true << true
                                << first;
    // After Stop, the blink timer is still running and ReallyURL keeps the last address. The blink
    // run started by Play carries on after Stop.
    QTest::newRow("Playing, Stop") << State::Playing << "press" << State::Idle << QStringList{"stop"}
                                   << false << true << first;
    // The number in the event is a row index: row 99 is surah 100 and row 9 is surah 10. Both are
    // padded to three digits in the address.
    QTest::newRow("Idle, double click surah 100")
        << State::Idle << "double click 99" << State::Playing << played(folder21 + "100.mp3") << true << true
        << folder21 + "100.mp3";
    QTest::newRow("Idle, double click surah 10")
        << State::Idle << "double click 9" << State::Playing << played(folder21 + "010.mp3") << true << true
        << folder21 + "010.mp3";
    // While Playing, List1 is disabled, so a double click reaches nothing and records no calls.
    QTest::newRow("Playing, double click") << State::Playing << "double click 99" << State::Playing
                                           << QStringList() << true << true << first;
    QTest::newRow("Idle, another caption") << State::Idle << "foreign caption" << State::Idle << QStringList()
                                           << false << false << addressPlaceholder;
}

void RecWindowTest::toggle()
{
    QFETCH(State, from);
    QFETCH(QString, event);
    QFETCH(State, to);
    QFETCH(QStringList, calls);
    QFETCH(bool, watchOn);
    QFETCH(bool, blinkOn);
    QFETCH(QString, reallyUrl);
    RecUnderTest t;
    t.bringTo(from);
    if (event == QLatin1String("press")) {
        t.rec.Command4->click();
    } else if (event.startsWith(QLatin1String("double click "))) {
        // section takes the third space-separated word, so "double click 99" gives row 99.
        t.doubleClickRow(event.section(QLatin1Char(' '), 2).toInt());
    } else {
        // A caption equal to neither text: the toggle does nothing.
        t.rec.Command4->setText(QStringLiteral("تشغيل "));
        t.rec.Command4->click();
        QCOMPARE(t.rec.Command4->text(), QStringLiteral("تشغيل "));
        QVERIFY(t.rec.List1->isEnabled());
        QVERIFY(t.rec.Command5->isHidden());
        // The real Play caption is put back so that VERIFY_STATE can recognise Idle.
        t.rec.Command4->setText(playCaption);
    }
    VERIFY_STATE(t.rec, to);
    QCOMPARE(t.player.calls, calls);
    QCOMPARE(t.rec.ifstoped->isActive(), watchOn);
    QCOMPARE(t.rec.Timer1->isActive(), blinkOn);
    QCOMPARE(t.rec.ReallyURL->text(), reallyUrl);
    // Any failure the window reports lands in app.failures, and none is expected.
    QVERIFY(t.app.failures.isEmpty());
}

void RecWindowTest::pressedFromCodeWhileDisabledAndHidden()
{
    // A double click presses Command4 from code; that runs its handler even
    // when the button itself could not be clicked.
    RecUnderTest t;
    // Command4 is made disabled and hidden, so a real click could not reach it; only the handler
    // path remains.
    t.rec.Command4->setEnabled(false);
    t.rec.Command4->hide();
    t.run([&] { t.rec.List1_DblClick(); });
    VERIFY_STATE(t.rec, State::Playing);
    QCOMPARE(t.player.calls, played(folder21 + "001.mp3"));
}

void RecWindowTest::watch_data()
{
    // Each number is a player state. The fake hands them out in queue order, one for each read the
    // watch makes.
    QTest::addColumn<QList<int>>("reads");  // the two reads of one tick
    QTest::addColumn<State>("to");
    QTest::addColumn<bool>("watchOn");
    QTest::addColumn<QStringList>("calls");
    // Across these rows, only the first read acts on 1 and only the second on 10, and each acts by
    // pressing the toggle. So {3,10} stops, while {10,3} changes nothing.
    QTest::newRow("1: stopped") << QList<int>{1, 3} << State::Idle << false << QStringList{"stop"};
    QTest::newRow("1 on both reads") << QList<int>{1, 1} << State::Idle << false << QStringList{"stop"};
    QTest::newRow("10 at the second read") << QList<int>{3, 10} << State::Idle << false << QStringList{"stop"};
    QTest::newRow("10 on both reads") << QList<int>{10, 10} << State::Idle << false << QStringList{"stop"};
    QTest::newRow("2: paused") << QList<int>{2, 2} << State::Playing << true << QStringList();
    QTest::newRow("3: playing") << QList<int>{3, 3} << State::Playing << true << QStringList();
    QTest::newRow("9: transitioning") << QList<int>{9, 9} << State::Playing << true << QStringList();
    QTest::newRow("10 at the first read only") << QList<int>{10, 3} << State::Playing << true << QStringList();
    // Both reads act on one tick: the first takes the Stop branch, the second
    // the Play branch, and the watch then switches itself off.
    QTest::newRow("1 then 10") << QList<int>{1, 10} << State::Playing << false
                               << (QStringList{"stop"} + played(folder21 + "001.mp3"));
}

void RecWindowTest::watch()
{
    QFETCH(QList<int>, reads);
    QFETCH(State, to);
    QFETCH(bool, watchOn);
    QFETCH(QStringList, calls);
    RecUnderTest t;
    t.startPlaying();
    // The state is set to Playing so the player is in a known state while the watch runs. Only the
    // queued reads decide what the tick does.
    t.player.state = PlayState::Playing;
    for (int number : reads)
        t.player.nextReads.push_back(PlayState(number));
    t.run([&] { t.rec.ifstoped_Timer(); });
    QVERIFY(t.player.nextReads.empty());  // two fresh reads, no more
    VERIFY_STATE(t.rec, to);
    QCOMPARE(t.rec.ifstoped->isActive(), watchOn);
    QCOMPARE(t.player.calls, calls);
}

void RecWindowTest::watchFollowsTheRealTimer()
{
    RecUnderTest t;
    // Play starts the watch, and here the real 500 ms timer drives it instead of a direct handler
    // call.
    t.startPlaying();
    t.player.state = PlayState::Playing;
    QVERIFY(t.rec.ifstoped->isActive());
    t.player.state = PlayState::Stopped;  // the surah has ended
    // The 2000 ms limit leaves room for about four watch ticks.
    QTRY_COMPARE_WITH_TIMEOUT(t.rec.Command4->text(), playCaption, 2000);
    VERIFY_STATE(t.rec, State::Idle);
    QVERIFY(!t.rec.ifstoped->isActive());
}

void RecWindowTest::backAndClose_data()
{
    QTest::addColumn<State>("from");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("back from Idle") << State::Idle << false << QStringList{"stop"};
    QTest::newRow("back from Playing") << State::Playing << false << QStringList{"stop"};
    // Closing records two stops, where Back records one.
    QTest::newRow("close from Idle") << State::Idle << true << QStringList{"stop", "stop"};
    QTest::newRow("close from Playing") << State::Playing << true << QStringList{"stop", "stop"};
}

void RecWindowTest::backAndClose()
{
    QFETCH(State, from);
    QFETCH(bool, close);
    QFETCH(QStringList, calls);
    RecUnderTest t;
    // Row 40 is chosen before the move away, so the check after it shows the row is kept.
    t.rec.List1->setCurrentRow(40);
    t.bringTo(from);
    // The fake reports Playing whichever state the window is in, so only the window's own code
    // decides what it stops.
    t.player.state = PlayState::Playing;
    if (close)
        QVERIFY(!t.rec.close());  // refused
    else
        t.rec.Command3->click();
    QCOMPARE(t.player.calls, calls);
    QVERIFY(!t.rec.isVisible());
    // The window is hidden, not destroyed: the forms still find the same object.
    QCOMPARE(t.app.forms->find(FormId::Rec), static_cast<Form*>(&t.rec));
    QCOMPARE(t.app.forms->visibleForm(), static_cast<Form*>(&t.app.forms->main()));
    // The state is left as it was; a playing window is put back by the watch.
    VERIFY_STATE(t.rec, from);
    QCOMPARE(t.rec.ifstoped->isActive(), from == State::Playing);
    QCOMPARE(t.rec.List1->currentRow(), 40);
    QCOMPARE(t.rec.Label2->text(), folder21);
    if (from == State::Playing) {
        // The stop left the player reading 1: the watch's next tick sees it.
        t.run([&] { t.rec.ifstoped_Timer(); });
        VERIFY_STATE(t.rec, State::Idle);
        QVERIFY(!t.rec.ifstoped->isActive());
    }
    // Form_Unload sets cancel to 1. That is the refusal close() saw.
    qint16 cancel = 0;
    t.run([&] { t.rec.Form_Unload(cancel); });
    QCOMPARE(cancel, qint16(1));
}

void RecWindowTest::changeReciter_data()
{
    QTest::addColumn<State>("from");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("from Idle") << State::Idle << QStringList{"stop"};
    // From Playing, one more stop is recorded than from Idle.
    QTest::newRow("from Playing") << State::Playing << QStringList{"stop", "stop"};
}

void RecWindowTest::changeReciter()
{
    QFETCH(State, from);
    QFETCH(QStringList, calls);
    RecUnderTest t;
    t.bringTo(from);
    t.rec.Command1->click();
    QCOMPARE(t.player.calls, calls);
    VERIFY_STATE(t.rec, State::Idle);
    QVERIFY(!t.rec.isVisible());
    QCOMPARE(t.app.forms->visibleForm(), static_cast<Form*>(&t.app.forms->change()));
    // The watch is off, so the stopped player (the stop left it reading 1) is
    // not read as "play again": no tick comes in two of its intervals, and
    // the player is not started behind the chooser.
    QVERIFY(!t.rec.ifstoped->isActive());
    // The spy counts every timeout of the watch timer while the test waits.
    QSignalSpy ticks(t.rec.ifstoped, &QTimer::timeout);
    QElapsedTimer waited;
    waited.start();
    const int twoTicks = 2 * t.rec.ifstoped->interval();
    // The wait ends at the first tick or after two intervals (1000 ms), whichever comes first. The
    // 10× timeout only bounds a stalled loop.
    QTRY_VERIFY_WITH_TIMEOUT(!ticks.isEmpty() || waited.elapsed() >= twoTicks, 10 * twoTicks);
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(t.player.calls, calls);
    VERIFY_STATE(t.rec, State::Idle);
}

void RecWindowTest::exit_data()
{
    QTest::addColumn<State>("from");
    QTest::newRow("from Idle") << State::Idle;
    QTest::newRow("from Playing") << State::Playing;
}

void RecWindowTest::exit()
{
    QFETCH(State, from);
    RecUnderTest t;
    t.bringTo(from);
    t.rec.Command2->click();
    // Exit asks the application to quit with code 0, and the forms report that they have ended.
    QCOMPARE(t.app.quitCode, 0);
    QVERIFY(t.app.forms->ended());
    // One stop, and no close handler ran after it.
    QCOMPARE(t.player.calls, QStringList{"stop"});
    QVERIFY(!t.rec.isVisible());
    QVERIFY(t.app.failures.isEmpty());
}

void RecWindowTest::blinkRun()
{
    RecUnderTest t;
    t.startPlaying();
    QVERIFY(t.rec.Timer1->isActive());
    QCOMPARE(t.rec.BlinkCount, 0);
    // Ticks 1 to 7 hide the note on odd ticks and show it on even ticks, with BlinkCount equal to
    // the tick number. Tick 8 shows the note, resets the count to 0 and stops the timer.
    for (int tick = 1; tick <= 8; ++tick) {
        t.run([&] { t.rec.Timer1_Timer(); });
        const bool last = tick == 8;
        QCOMPARE(t.rec.note->isHidden(), !last && tick % 2 == 1);
        QCOMPARE(t.rec.BlinkCount, last ? 0 : tick);
        QCOMPARE(t.rec.Timer1->isActive(), !last);
    }
    VERIFY_STATE(t.rec, State::Playing);
}

void RecWindowTest::playDuringBlinkRunDoesNotRestartIt()
{
    RecUnderTest t;
    t.startPlaying();
    // Some way into an interval, so that a restart would show.
    QTRY_VERIFY_WITH_TIMEOUT(t.rec.Timer1->remainingTime() <= 200, 2000);
    const int remaining = t.rec.Timer1->remainingTime();
    for (int tick = 0; tick < 3; ++tick)
        t.run([&] { t.rec.Timer1_Timer(); });
    const int count = t.rec.BlinkCount;
    // A real tick may also have come during the wait, so the count can exceed 3.
    QVERIFY(count >= 3);
    t.rec.Command4->click();  // Stop: the run goes on
    t.rec.Command4->click();  // Play: the run goes on with its count
    VERIFY_STATE(t.rec, State::Playing);
    QCOMPARE(t.rec.BlinkCount, count);
    QVERIFY(t.rec.Timer1->isActive());
    QVERIFY(t.rec.Timer1->remainingTime() <= remaining);  // not started again
    // The ticks from count+1 through 7 leave the run going, so the timer stays active.
    for (int tick = count + 1; tick < 8; ++tick) {
        t.run([&] { t.rec.Timer1_Timer(); });
        QVERIFY(t.rec.Timer1->isActive());
    }
    t.run([&] { t.rec.Timer1_Timer(); });  // the eighth tick of the run
    QVERIFY(!t.rec.Timer1->isActive());
    QCOMPARE(t.rec.BlinkCount, 0);
    QVERIFY(!t.rec.note->isHidden());
}

// The real 300 ms timer drives the run. Its first tick hides the note, and the full eight-tick run
// takes 2400 ms, inside the 5000 ms limit.
void RecWindowTest::blinkFollowsTheRealTimer()
{
    RecUnderTest t;
    t.startPlaying();
    QTRY_VERIFY_WITH_TIMEOUT(t.rec.note->isHidden(), 2000);
    QCOMPARE(t.rec.BlinkCount, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!t.rec.Timer1->isActive(), 5000);
    QVERIFY(!t.rec.note->isHidden());
    QCOMPARE(t.rec.BlinkCount, 0);
}

void RecWindowTest::download()
{
    RecUnderTest t;
    // Row 113 is the last surah, so the address ends in "114.mp3".
    t.rec.List1->setCurrentRow(113);
    // Command5 is shown only while Playing, so playback starts before the click.
    t.startPlaying();
    t.player.state = PlayState::Playing;
    t.rec.Command5->click();
    // app.starter records each command line the window asks to run.
    QCOMPARE(t.app.starter->commandLines,
             QStringList{QStringLiteral("explorer.exe http://archive.test:8080/quran3/21/114.mp3")});
    QCOMPARE(t.player.calls, QStringList());  // playback goes on
    VERIFY_STATE(t.rec, State::Playing);
    QVERIFY(t.app.notices.isEmpty());
}

// QTEST_MAIN supplies main and runs every slot. The moc include that follows compiles the
// meta-object code for the Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(RecWindowTest)
#include "test_rec_window.moc"
