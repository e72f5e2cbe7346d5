// The player's own display and controls, over the fake engine and over the
// real libVLC engine.
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "fixtures/AudioTap.h"
#include "fixtures/FakeEngine.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/TimeScale.h"
#include "player/PlayerWidget.h"
#include "media/VlcFactory.h"

// Registers PlaybackFailure as a metatype so that it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(PlaybackFailure)

namespace {

// The full interface, with the context menu off unless a test passes true; only the menu tests and
// the disabled-player test ask for it.
PlayerSettings fullSettings(bool contextMenu = false)
{
    PlayerSettings settings;
    settings.uiMode = UiMode::Full;
    settings.enableContextMenu = contextMenu;
    return settings;
}

// Finds a tool button by its object name among all the player's descendants, so the tests rely on
// the widget keeping these names exactly as spelled; a name that no child carries gives null.
QToolButton* button(PlayerWidget& player, const char* name)
{
    return player.findChild<QToolButton*>(QLatin1String(name));
}

}  // namespace

class TestPlayerWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusLineSaysWhatHappens_data();
    void statusLineSaysWhatHappens();
    void titleLineShowsWhatPlays();
    void fullInterfaceFitsItsBox_data();
    void fullInterfaceFitsItsBox();
    void controlsReachTheEngine();
    void seekBarOnlyForFiles_data();
    void seekBarOnlyForFiles();
    void disabledPlayerIgnoresTheUser();
    void contextMenuOnlyWhereAllowed_data();
    void contextMenuOnlyWhereAllowed();
    void invisibleDrawsNothing();
    void controlsChangeRealPlayState();
};

// Each row pairs a state, a failure and a buffering percent with the exact text the status line
// must show.
void TestPlayerWidget::statusLineSaysWhatHappens_data()
{
    QTest::addColumn<PlayState>("state");
    QTest::addColumn<PlaybackFailure>("failure");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    const auto none = PlaybackFailure::None;
    // With nothing set the line is empty, not a placeholder.
    QTest::newRow("nothing set") << PlayState::Undefined << none << 0 << QString();
    QTest::newRow("connecting") << PlayState::Transitioning << none << 0 << QStringLiteral("جارٍ الاتصال…");
    // The percent is part of the text: 45 from the status appears as 45٪.
    QTest::newRow("buffering") << PlayState::Buffering << none << 45 << QStringLiteral("جارٍ التخزين المؤقت 45٪");
    QTest::newRow("playing") << PlayState::Playing << none << 100 << QStringLiteral("جارٍ التشغيل");
    QTest::newRow("paused") << PlayState::Paused << none << 100 << QStringLiteral("إيقاف مؤقت");
    QTest::newRow("stopped") << PlayState::Stopped << none << 0 << QStringLiteral("متوقف");
    QTest::newRow("reconnecting") << PlayState::Reconnecting << none << 0 << QStringLiteral("جارٍ إعادة الاتصال…");
    // In Ready a failure is shown instead of any state text.
    QTest::newRow("not found") << PlayState::Ready << PlaybackFailure::NotFound << 0
                               << QStringLiteral("الملف غير موجود على الخادم");
    QTest::newRow("unreachable") << PlayState::Ready << PlaybackFailure::Unreachable << 0
                                 << QStringLiteral("تعذّر الوصول إلى الخادم");
    QTest::newRow("no answer") << PlayState::Ready << PlaybackFailure::NoAnswer << 0
                               << QStringLiteral("لم يستجب الخادم");
    QTest::newRow("not playable") << PlayState::Ready << PlaybackFailure::NotPlayable << 0
                                  << QStringLiteral("البيانات غير صالحة للتشغيل");
    // A failure outlives the stop that follows it: Stopped with NotFound still reads as the
    // not-found message, not as stopped.
    QTest::newRow("stopped after a failure") << PlayState::Stopped << PlaybackFailure::NotFound << 0
                                             << QStringLiteral("الملف غير موجود على الخادم");
}

void TestPlayerWidget::statusLineSaysWhatHappens()
{
    QFETCH(PlayState, state);
    QFETCH(PlaybackFailure, failure);
    QFETCH(int, percent);
    QFETCH(QString, text);
    auto engine = std::make_unique<FakeEngine>();
    // A reference taken before the move: the widget now owns the fake, and the test keeps driving
    // it through this reference for as long as the player lives.
    FakeEngine& script = *engine;
    PlayerWidget player(std::move(engine), fullSettings());
    PlaybackStatus status;
    status.playState = state;
    status.failure = failure;
    status.bufferingPercent = percent;
    // The comparison follows at once with no wait, so the widget must update its lines while
    // handling this status.
    script.show(status);
    QCOMPARE(player.statusLine(), text);
    QCOMPARE(player.playState(), state);
}

void TestPlayerWidget::titleLineShowsWhatPlays()
{
    auto engine = std::make_unique<FakeEngine>();
    FakeEngine& script = *engine;
    PlayerWidget player(std::move(engine), fullSettings());
    PlaybackStatus status;
    status.playState = PlayState::Playing;
    status.title = QStringLiteral("001.mp3");
    script.show(status);
    QCOMPARE(player.titleLine(), QStringLiteral("001.mp3"));
    status.title = QStringLiteral("سورة الفاتحة");
    // A second status replaces the title: the line follows the latest one, whether a file name or
    // a station's own title.
    script.show(status);
    QCOMPARE(player.titleLine(), QStringLiteral("سورة الفاتحة"));
}

void TestPlayerWidget::fullInterfaceFitsItsBox_data()
{
    QTest::addColumn<QSize>("box");
    // The two boxes in which the full interface has to fit, as they stand in "main" and "Rec".
    QTest::newRow("main") << QSize(249, 209);
    QTest::newRow("Rec") << QSize(241, 185);
}

void TestPlayerWidget::fullInterfaceFitsItsBox()
{
    QFETCH(QSize, box);
    QWidget window;
    // The player sits 10 px inside a window 20 px larger each way, so a control that spills over
    // the box would still be drawn and would fail the check below rather than be clipped unseen.
    auto* player = new PlayerWidget(std::make_unique<FakeEngine>(), fullSettings(), &window);
    player->setGeometry(QRect(QPoint(10, 10), box));
    window.resize(box + QSize(20, 20));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // In the player's own coordinates, since each child's geometry is relative to the player.
    const QRect inside(QPoint(0, 0), box);
    // Only direct children are checked; widgets nested inside a control are not.
    const QList<QWidget*> controls = player->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(controls.size() >= 7);
    for (QWidget* control : controls) {
        // The spoken notice has no size and draws nothing: only screen readers find it.
        if (control->isWindow() || control->objectName() == QLatin1String("spokenNotice"))
            continue;
        // Each control must lie wholly within the box and be shown.
        QVERIFY2(inside.contains(control->geometry()), qPrintable(control->objectName()));
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    }
    QWidget* picture = player->findChild<QWidget*>(QStringLiteral("picture"));
    QVERIFY(picture);
    // The picture takes more than half the height: in the 209 px box that means at least 105 px.
    QVERIFY(picture->height() > box.height() / 2);
    // The picture area is dark.
    const QImage image = picture->grab().toImage();
    // One pixel near the corner is sampled; a gray level under 48 counts as dark.
    QVERIFY(qGray(image.pixel(2, 2)) < 48);
}

void TestPlayerWidget::controlsReachTheEngine()
{
    auto engine = std::make_unique<FakeEngine>();
    FakeEngine& script = *engine;
    PlayerWidget player(std::move(engine), fullSettings());
    PlaybackStatus status;
    status.playState = PlayState::Playing;
    // The status says Playing before any click, so the widget has a playing engine to pause.
    script.show(status);
    player.show();
    QTest::mouseClick(button(player, "pauseButton"), Qt::LeftButton);
    QTest::mouseClick(button(player, "playButton"), Qt::LeftButton);
    QTest::mouseClick(button(player, "stopButton"), Qt::LeftButton);
    QTest::mouseClick(button(player, "muteButton"), Qt::LeftButton);
    // setValue emits valueChanged without any mouse, and that alone must reach the engine as a
    // volume call.
    player.findChild<QSlider*>(QStringLiteral("volumeSlider"))->setValue(40);
    // The exact list: five calls in click order, none added by showing the widget or by the
    // status, with the mute sent as "mute=1".
    QCOMPARE(script.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play"), QStringLiteral("stop"),
                                        QStringLiteral("mute=1"), QStringLiteral("volume=40")}));
}

void TestPlayerWidget::seekBarOnlyForFiles_data()
{
    QTest::addColumn<long long>("lengthMs");
    QTest::addColumn<bool>("seekable");
    QTest::addColumn<bool>("active");
    // Only a file with a length and a seekable source gets an active seek bar.
    QTest::newRow("file") << 240000LL << true << true;
    QTest::newRow("live stream") << 0LL << false << false;
    // A seekable buffer is not enough: with length 0 the bar stays off.
    QTest::newRow("live, seekable buffer") << 0LL << true << false;
}

void TestPlayerWidget::seekBarOnlyForFiles()
{
    QFETCH(long long, lengthMs);
    QFETCH(bool, seekable);
    QFETCH(bool, active);
    auto engine = std::make_unique<FakeEngine>();
    FakeEngine& script = *engine;
    PlayerWidget player(std::move(engine), fullSettings());
    PlaybackStatus status;
    status.playState = PlayState::Playing;
    status.lengthMs = lengthMs;
    status.seekable = seekable;
    status.timeMs = 30000;
    script.show(status);
    auto* seekBar = player.findChild<QSlider*>(QStringLiteral("seekBar"));
    QVERIFY(seekBar);
    QCOMPARE(seekBar->isEnabled(), active);
    if (active)
        QCOMPARE(seekBar->value(), 30);
}

void TestPlayerWidget::disabledPlayerIgnoresTheUser()
{
    QWidget window;
    auto engine = std::make_unique<FakeEngine>();
    FakeEngine& script = *engine;
    auto* player = new PlayerWidget(std::move(engine), fullSettings(true), &window);
    player->setGeometry(0, 0, 249, 209);
    PlaybackStatus status;
    status.playState = PlayState::Playing;
    script.show(status);
    window.show();
    player->setPlayerEnabled(false);
    // Nothing enables it again: neither the window nor the operation.
    window.setEnabled(true);
    player->setPlayerEnabled(true);
    // Cleared so that only what the clicks, the menu event and the key below cause is checked.
    script.calls.clear();

    for (const char* name : {"playButton", "pauseButton", "stopButton", "muteButton"})
        QTest::mouseClick(button(*player, name), Qt::LeftButton);
    // The menu is allowed in these settings, so only the disabled state can keep it from
    // appearing.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 20), player->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(player, &menuEvent);
    // The space key is tried too, and must not reach the engine either.
    QTest::keyClick(player, Qt::Key_Space);
    QVERIFY(!player->isEnabled());
    QVERIFY(script.calls.isEmpty());
    // No menu is made at all, not one made and then hidden.
    QVERIFY(!player->findChild<QMenu*>(QStringLiteral("playerMenu")));
}

void TestPlayerWidget::contextMenuOnlyWhereAllowed_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("welcome's player") << true;
    QTest::newRow("main's and Rec's") << false;
}

void TestPlayerWidget::contextMenuOnlyWhereAllowed()
{
    QFETCH(bool, allowed);
    auto engine = std::make_unique<FakeEngine>();
    FakeEngine& script = *engine;
    PlayerWidget player(std::move(engine), fullSettings(allowed));
    player.resize(249, 209);
    player.show();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 20), player.mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(&player, &menuEvent);
    auto* menu = player.findChild<QMenu*>(QStringLiteral("playerMenu"));
    // A menu exists, found by its object name, exactly when the settings allow one.
    QCOMPARE(menu != nullptr, allowed);
    if (menu) {
        // Three actions, the third of which is stop; triggering it makes one call and no other.
        QCOMPARE(menu->actions().size(), 3);
        menu->actions().at(2)->trigger();  // stop
        QCOMPARE(script.calls, QStringList{QStringLiteral("stop")});
        // Closed so that the menu does not stay open once the test ends.
        menu->close();
    }
}

void TestPlayerWidget::invisibleDrawsNothing()
{
    PlayerSettings settings;
    settings.uiMode = UiMode::Invisible;
    // The context menu is on, yet the invisible mode still makes no child widget.
    settings.enableContextMenu = true;
    PlayerWidget player(std::make_unique<FakeEngine>(), settings);
    player.resize(50, 40);
    player.show();
    QVERIFY(player.findChildren<QWidget*>().isEmpty());
    QImage canvas(50, 40, QImage::Format_ARGB32);
    // A colour unlikely to be painted: after rendering with children, every pixel left as it was
    // proves nothing was drawn, not even a background.
    canvas.fill(QColor(1, 2, 3));
    player.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            QCOMPARE(canvas.pixel(x, y), QColor(1, 2, 3).rgb());
    // No text either, whatever the engine reports.
    QVERIFY(player.statusLine().isEmpty());
}

void TestPlayerWidget::controlsChangeRealPlayState()
{
    FixtureServer server;
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), 16000);
    auto tap = std::make_shared<AudioTap>();
    const EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
    // The real libVLC engine, with its sound going to the tap rather than to a device.
    PlayerWidget player(engines(fullSettings()), fullSettings());
    player.resize(249, 209);
    player.show();
    player.setURL(server.url(QStringLiteral("/live.mp3")));
    // Right after the address is set the state is already Transitioning, before any event is
    // handled.
    QCOMPARE(player.playState(), PlayState::Transitioning);
    QCOMPARE(player.statusLine(), QStringLiteral("جارٍ الاتصال…"));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, scaled(5000));
    QCOMPARE(player.statusLine(), QStringLiteral("جارٍ التشغيل"));
    // A live stream with no title of its own shows the last part of its path.
    QCOMPARE(player.titleLine(), QStringLiteral("live.mp3"));

    QTest::mouseClick(button(player, "pauseButton"), Qt::LeftButton);
    // Pause, play and stop each change the state at once, without waiting for libVLC.
    QCOMPARE(player.playState(), PlayState::Paused);
    QTest::mouseClick(button(player, "playButton"), Qt::LeftButton);
    QCOMPARE(player.playState(), PlayState::Playing);
    QTest::mouseClick(button(player, "stopButton"), Qt::LeftButton);
    QCOMPARE(player.playState(), PlayState::Stopped);
    QCOMPARE(player.statusLine(), QStringLiteral("متوقف"));
    // Stopping closes the HTTP connection: the server counts none open for this path within the
    // timeout.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(QStringLiteral("/live.mp3")), 0, scaled(2000));
    QTest::mouseClick(button(player, "playButton"), Qt::LeftButton);
    // Play after a stop starts over through Transitioning rather than resuming.
    QCOMPARE(player.playState(), PlayState::Transitioning);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, scaled(5000));
    // Real samples reach the tap through the engine the widget owns.
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(&player.engine()) > 0, scaled(3000));
}

QTEST_MAIN(TestPlayerWidget)
#include "test_player_widget.moc"
