// The player's own controls for listeners who use a screen reader or the
// keyboard alone: names through Qt's accessibility interface, the status
// line's changes as events, and a walk through the controls by keys.
#include <QAccessible>
#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "fixtures/FakeEngine.h"
#include "fixtures/TimeScale.h"
#include "player/PlayerTexts.h"
#include "player/PlayerWidget.h"

namespace {

// A file half-way through, so that every control is enabled.
PlaybackStatus playingFile()
{
    // One minute into a four-minute file at volume 50. The seek and volume expectations below
    // start from these values, such as "1:00 من 4:00" and seek=65000 after one right arrow.
    PlaybackStatus status;
    status.playState = PlayState::Playing;
    status.title = QStringLiteral("001.mp3");
    status.lengthMs = 240000;
    status.timeMs = 60000;
    status.seekable = true;
    status.volume = 50;
    return status;
}

// Requires an actual Arabic letter, so a name made only of digits or punctuation fails.
bool hasArabicLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Arabic && c.isLetter(); });
}

}  // namespace

class TestPlayerAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyControlHasAnArabicName_data();
    void everyControlHasAnArabicName();
    void everyFocusableControlIsNamed();
    void displayIsNamedAndSaysItsStatus();
    void statusChangeIsAnnounced();
    void tabWalksThroughTheControls();
    void keysWorkTheControls_data();
    void keysWorkTheControls();
    void slidersCarryTheirValue();
    void seekBarIsNoTabStopForAStation();
    void pauseAndPlayLeaveTheFocusOnTheirUndo();
    void stateIsAnnouncedWithoutMovingTheFocus();
    void hiddenWindowSaysNothing();

private:
    // The window is the player's parent. engine points at the FakeEngine handed to the player, so
    // tests can push statuses through it and read the calls it records.
    struct Rig {
        QWidget window;
        PlayerWidget* player = nullptr;
        FakeEngine* engine = nullptr;
    };
    // Each test builds its own rig. The playing status is shown before the window appears, so
    // every control starts enabled.
    std::unique_ptr<Rig> rig()
    {
        auto r = std::make_unique<Rig>();
        auto engine = std::make_unique<FakeEngine>();
        r->engine = engine.get();
        PlayerSettings settings;
        r->player = new PlayerWidget(std::move(engine), settings, &r->window);
        r->player->setGeometry(0, 0, 249, 209);
        r->window.resize(249, 209);
        r->engine->show(playingFile());
        r->window.show();
        r->window.activateWindow();
        return r;
    }
};

// Fails early if Qt creates no accessible interface at all, since every later test reads through
// one.
void TestPlayerAccess::initTestCase()
{
    // No screen reader listens here: the interfaces exist all the same.
    QVERIFY(QAccessible::queryAccessibleInterface(qApp));
}

void TestPlayerAccess::everyControlHasAnArabicName_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("play") << "playButton" << QStringLiteral("تشغيل في المشغّل");
    QTest::newRow("pause") << "pauseButton" << QStringLiteral("إيقاف المشغّل مؤقتًا");
    QTest::newRow("stop") << "stopButton" << QStringLiteral("إيقاف المشغّل");
    QTest::newRow("mute") << "muteButton" << QStringLiteral("كتم الصوت");
    QTest::newRow("volume") << "volumeSlider" << QStringLiteral("مستوى الصوت");
    QTest::newRow("seek bar") << "seekBar" << QStringLiteral("موضع التشغيل");
    QTest::newRow("display") << "picture" << QStringLiteral("شاشة المشغل");
}

void TestPlayerAccess::everyControlHasAnArabicName()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    auto r = rig();
    // Controls are found by object name, so renaming a widget breaks its row here.
    auto* widget = r->player->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(access);
    // The name is compared exactly, so any change to the Arabic wording must be made here too.
    QCOMPARE(access->text(QAccessible::Name), name);
    // A slider's description carries its value (Qt gives screen readers no
    // value text); the other controls repeat their tooltip.
    if (!widget->toolTip().isEmpty() && !qobject_cast<QSlider*>(widget))
        QCOMPARE(access->text(QAccessible::Description), widget->toolTip());
}

void TestPlayerAccess::everyFocusableControlIsNamed()
{
    auto r = rig();
    int focusable = 0;
    for (QWidget* widget : r->player->findChildren<QWidget*>()) {
        // Only widgets reachable by Tab are counted, so a control that only takes focus by click
        // is not checked.
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        ++focusable;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(access);
        const QString name = access->text(QAccessible::Name);
        QVERIFY2(hasArabicLetter(name), qPrintable(widget->objectName()));
        QVERIFY2(!access->state().invisible, qPrintable(widget->objectName()));
    }
    // Seven stops: the display plus the six controls of the tab walk below.
    QCOMPARE(focusable, 7);
}

void TestPlayerAccess::displayIsNamedAndSaysItsStatus()
{
    auto r = rig();
    QAccessibleInterface* display = QAccessible::queryAccessibleInterface(r->player->findChild<QWidget*>("picture"));
    QVERIFY(display);
    const QString description = display->text(QAccessible::Description);
    // The display's description must contain both the current status line and the title line.
    QVERIFY2(description.contains(r->player->statusLine()), qPrintable(description));
    QVERIFY2(description.contains(r->player->titleLine()), qPrintable(description));
}

void TestPlayerAccess::statusChangeIsAnnounced()
{
    // The display's description follows each new status line; the widget
    // sends DescriptionChanged and Alert with it. (Qt sends such events only
    // while a screen reader listens, which never happens here, so the test
    // reads what a screen reader would read after them.)
    auto r = rig();
    QAccessibleInterface* display = QAccessible::queryAccessibleInterface(r->player->findChild<QWidget*>("picture"));
    QVERIFY(display);
    const QList<PlayState> states{PlayState::Reconnecting, PlayState::Playing, PlayState::Ready, PlayState::Stopped};
    for (PlayState state : states) {
        PlaybackStatus status = playingFile();
        status.playState = state;
        // Only Ready carries a failure here, so its status line is the one that names a reason.
        status.failure = state == PlayState::Ready ? PlaybackFailure::NoAnswer : PlaybackFailure::None;
        r->engine->show(status);
        const QString line = playerStatusText(status);
        QVERIFY(!line.isEmpty());
        QCOMPARE(r->player->statusLine(), line);
        // The description is the status line, an Arabic comma and a space, then the title. The
        // name stays fixed while the description changes.
        QCOMPARE(display->text(QAccessible::Description), line + QStringLiteral("، ") + status.title);
        QCOMPARE(display->text(QAccessible::Name), QStringLiteral("شاشة المشغل"));
    }
}

void TestPlayerAccess::tabWalksThroughTheControls()
{
    auto r = rig();
    QVERIFY(QTest::qWaitForWindowActive(&r->window));
    auto* display = r->player->findChild<QWidget*>("picture");
    display->setFocus(Qt::TabFocusReason);
    // Focus may arrive late on some window systems, so the wait is scaled rather than assumed.
    QTRY_VERIFY_WITH_TIMEOUT(display->hasFocus(), scaled(2000));
    QStringList walked{display->objectName()};
    // Six Tabs from the display must visit the six other controls in on-screen order.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, (QStringList{"picture", "seekBar", "playButton", "pauseButton", "stopButton",
                                  "muteButton", "volumeSlider"}));
}

void TestPlayerAccess::keysWorkTheControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("call");
    QTest::newRow("Space on play") << "playButton" << int(Qt::Key_Space) << "play";
    QTest::newRow("Enter on pause") << "pauseButton" << int(Qt::Key_Return) << "pause";
    QTest::newRow("keypad Enter on stop") << "stopButton" << int(Qt::Key_Enter) << "stop";
    QTest::newRow("Space on mute") << "muteButton" << int(Qt::Key_Space) << "mute=1";
    // The seek bar moves by 5000 ms from 60000, and the volume by 5 from 50, whether by the up
    // arrow or the left arrow.
    QTest::newRow("right arrow on the seek bar") << "seekBar" << int(Qt::Key_Right) << "seek=65000";
    QTest::newRow("left arrow on the seek bar") << "seekBar" << int(Qt::Key_Left) << "seek=55000";
    QTest::newRow("up arrow on the volume") << "volumeSlider" << int(Qt::Key_Up) << "volume=55";
    QTest::newRow("left arrow on the volume") << "volumeSlider" << int(Qt::Key_Left) << "volume=45";
}

void TestPlayerAccess::keysWorkTheControls()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(QString, call);
    auto r = rig();
    QVERIFY(QTest::qWaitForWindowActive(&r->window));
    auto* widget = r->player->findChild<QWidget*>(control);
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), scaled(2000));
    // Clears the calls made while the rig was built, so only the key's own call remains.
    r->engine->calls.clear();
    QTest::keyClick(widget, Qt::Key(key));
    QCOMPARE(r->engine->calls, QStringList{call});
}

void TestPlayerAccess::slidersCarryTheirValue()
{
    auto r = rig();
    auto* seekBar = r->player->findChild<QSlider*>("seekBar");
    auto* volume = r->player->findChild<QSlider*>("volumeSlider");
    QCOMPARE(QAccessible::queryAccessibleInterface(seekBar)->text(QAccessible::Description),
             QStringLiteral("1:00 من 4:00"));
    QCOMPARE(QAccessible::queryAccessibleInterface(volume)->text(QAccessible::Description),
             QStringLiteral("50 بالمئة"));
    QVERIFY(QTest::qWaitForWindowActive(&r->window));
    volume->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(volume->hasFocus(), scaled(2000));
    // End takes the volume to its maximum, and the description follows the new value.
    QTest::keyClick(volume, Qt::Key_End);
    QCOMPARE(QAccessible::queryAccessibleInterface(volume)->text(QAccessible::Description),
             QStringLiteral("100 بالمئة"));
}

void TestPlayerAccess::seekBarIsNoTabStopForAStation()
{
    auto r = rig();
    // Only the play state is set, so this status has no file length. The seek bar must then drop
    // out of the tab chain.
    PlaybackStatus station;
    station.playState = PlayState::Playing;
    r->engine->show(station);
    QVERIFY(QTest::qWaitForWindowActive(&r->window));
    auto* display = r->player->findChild<QWidget*>("picture");
    display->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(display->hasFocus(), scaled(2000));
    QTest::keyClick(display, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("playButton"));
}

void TestPlayerAccess::pauseAndPlayLeaveTheFocusOnTheirUndo()
{
    auto r = rig();
    QVERIFY(QTest::qWaitForWindowActive(&r->window));
    auto* pause = r->player->findChild<QToolButton*>("pauseButton");
    auto* play = r->player->findChild<QToolButton*>("playButton");
    pause->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(pause->hasFocus(), scaled(2000));
    QTest::keyClick(pause, Qt::Key_Space);
    PlaybackStatus paused = playingFile();
    paused.playState = PlayState::Paused;
    r->engine->show(paused);
    // Once paused, the pause button is disabled and focus has already moved to play. Pressing play
    // moves it back to pause.
    QVERIFY(!pause->isEnabled());
    QCOMPARE(QApplication::focusWidget(), play);
    QTest::keyClick(play, Qt::Key_Space);
    r->engine->show(playingFile());
    QCOMPARE(QApplication::focusWidget(), pause);
}

void TestPlayerAccess::stateIsAnnouncedWithoutMovingTheFocus()
{
    // No screen reader listens here: what it would be told is read back.
    auto r = rig();
    QVERIFY(QTest::qWaitForWindowActive(&r->window));
    auto* play = r->player->findChild<QToolButton*>("playButton");
    play->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(play->hasFocus(), scaled(2000));
    PlaybackStatus failed = playingFile();
    failed.playState = PlayState::Ready;
    failed.failure = PlaybackFailure::NotFound;
    r->engine->show(failed);
    // The announcement comes after a delay, so it is polled, and it must equal the status text of
    // the failed state.
    QTRY_COMPARE_WITH_TIMEOUT(r->player->lastAnnouncement(), playerStatusText(failed), scaled(3000));
    QCOMPARE(QApplication::focusWidget(), play);
}

void TestPlayerAccess::hiddenWindowSaysNothing()
{
    auto r = rig();
    r->window.hide();
    PlaybackStatus failed = playingFile();
    failed.playState = PlayState::Ready;
    failed.failure = PlaybackFailure::NoAnswer;
    r->engine->show(failed);
    // Past the time it would have been said (a second after the change).
    QTest::qWait(scaled(1500));
    // While the window is hidden, the state change produces no announcement at all.
    QVERIFY(r->player->lastAnnouncement().isEmpty());
}

QTEST_MAIN(TestPlayerAccess)
#include "test_player_access.moc"
