// The desktop's media controls (MPRIS 2) on a private session bus that the
// test starts itself, with recording players: what they publish follows a
// station press and a surah's Play, and the desktop's Stop, Play and Pause
// reach the player. Without a session bus nothing is published and the
// windows work as before.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"
#include "desktop/MediaControls.h"
#include "fixtures/DesktopBus.h"
#include "fixtures/TestContext.h"
#include "frame/Forms.h"
#include "player/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/WelcomeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"

// Registers PlaybackStatus with Qt's meta-type system, so it can sit in a QVariant and serve as
// the "status" data column that seekingAsTheSeekBar_data fills and QFETCH reads back.
Q_DECLARE_METATYPE(PlaybackStatus)

namespace {

// The interface names and the call timeout are the ones the program and the panel fixture use.
// Tests build their calls from them, so the strings cannot drift apart.
const QString playerInterface = mprisPlayerInterface;
const QString rootInterface = mprisRootInterface;
// Also bounds the NameHasOwner call and the qWaitFor polls below, so a bus that never answers
// fails a test instead of hanging it.
constexpr int busTimeoutMs = MprisPanel::timeoutMs;

// The folder address the chooser writes for its first reciter.
QString firstReciterFolder() { return Catalogue::folderAddress(0, testHosts()); }

// The first reciter's surah at list position `row`, as Play builds it.
QString surahUrl(int row) { return Catalogue::surahAddress(firstReciterFolder(), row); }

// Row is the zero-based list position and the id uses row + 1. So row 1 gives ".../surah/2", the
// id followsASurahPlay expects when List1's second row plays.
QString surahTrackId(int row)
{
    return QStringLiteral("/org/zelmiran/Zelmiran/reciter/%1/surah/%2").arg(Catalogue::reciters[0].folderNumber).arg(row + 1);
}

// A file as the engine shows it once it plays: 4 minutes long, a minute in.
PlaybackStatus fileStatus(PlayState state, long long lengthMs = 240000, bool seekable = true)
{
    // Position is fixed at 60000 ms, one minute in. Every relative seek in these tests starts from
    // there: Seek by +10 s becomes "seek=70000", and Seek by +30 s becomes "seek=90000". The
    // default 240000 ms length is published as 240'000'000 µs in mpris:length.
    PlaybackStatus status;
    status.playState = state;
    status.lengthMs = lengthMs;
    status.timeMs = 60000;
    status.seekable = seekable;
    return status;
}

// Each station's stream address as the program builds it from testHosts(). nextAndPrevious_data
// expects it after "URL=".
QString stationUrl(int number) { return Stations::station(number, testHosts()).address; }

}  // namespace

// The program's side and a desktop panel, each on its own connection to
// the private bus.
struct Session {
    // windowsFirst: the windows are made before the controls.
    explicit Session(const QString& address, bool windowsFirst = false)
    {
        // Making welcome, main and Rec before the controls lets followsPlayersMadeBeforeIt check
        // that controls attach to players that already exist, not only to ones made later.
        if (windowsFirst) {
            app.forms->welcome();
            app.forms->main();
            app.forms->Rec();
        }
        // A connection opened with a name already in use is the same connection, so each Session
        // needs its own name. This matters when two Sessions are alive at once, as in
        // secondCopyTakesAnInstanceName; otherwise both would share one service connection.
        static int sessions = 0;
        serviceConnection = QStringLiteral("program-%1").arg(++sessions);
        // onBus may return null, so callers check s.controls before anything else. The desktop
        // panel is made only on success, which means call, property and metadata are safe to use
        // only after that check.
        controls = MediaControls::onBus(*app.forms, QDBusConnection::connectToBus(address, serviceConnection));
        if (controls)
            desktop = std::make_unique<MprisPanel>(address, controls->busName());
    }

    // The destructor body runs before members are destroyed. Resetting controls and the panel here
    // makes both go while the named bus connection still exists. Without this, disconnectFromBus
    // would run first and the controls would be torn down on a closed connection.
    ~Session()
    {
        controls.reset();
        desktop.reset();
        // Closes this Session's own service connection by name. A later Session gets a fresh
        // numbered name, so no state carries over between tests.
        QDBusConnection::disconnectFromBus(serviceConnection);
    }

    // Calls go through the panel's connection, as a desktop's would. desktop must be non-null,
    // which holds only when controls was made.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        return desktop->call(interface, method, arguments);
    }
    // Reads a property over the bus. It defaults to the player interface, and root properties such
    // as Identity pass rootInterface.
    QVariant property(const QString& name, const QString& interface = playerInterface)
    {
        return desktop->property(name, interface);
    }
    QVariantMap metadata() { return desktop->metadata(); }
    // Static, so a signal's payload, such as the last announced Metadata change, can be unpacked
    // without going through a Session.
    static QVariantMap asMap(const QVariant& value) { return MprisPanel::asMap(value); }

    // Waits until the engine's status has been heard as this PlaybackStatus.
    bool heardStatus(const QString& status) { return desktop->hears(QStringLiteral("PlaybackStatus"), status); }

    // The engine reports a new state, as the real one does after each change.
    static void report(FakeEngine& engine, PlayState state)
    {
        // The state is set before the signal is emitted, because whatever handles statusChanged
        // reads the new state from the engine at that moment.
        engine.state = state;
        Q_EMIT engine.statusChanged();
    }

    // Rec on screen with the first reciter and the surah at `row` selected;
    // with `play`, Play pressed and its engine showing `status`.
    RecForm& recAt(int row, bool play, const PlaybackStatus& status = fileStatus(PlayState::Playing))
    {
        // Folder must be set before Rec is shown. Rec builds surah addresses from Label2, as
        // followsASurahPlay shows with ".../002.mp3" for row 1.
        RecForm& rec = app.forms->Rec();
        rec.Label2->setText(firstReciterFolder());
        // At most one form is kept on screen. Whatever is showing (splash, main, chooser) is
        // hidden first, so that the window-on-screen rules for CanGoNext and Play see Rec alone.
        if (Form* shown = app.forms->visibleForm())
            app.forms->hide(*shown);
        app.forms->show(rec);
        rec.List1->setCurrentRow(row);
        if (play) {
            // Command4 is Rec's play/stop toggle. After the click, the fake engine is made to show
            // the status, so length, position and seekability are known as a real playing file's
            // would be.
            rec.Command4->click();
            fakeOf(*rec.RecPlayer).show(status);
        }
        return rec;
    }

    // main on screen; station `number` pressed (none for 0), its engine showing `state`.
    MainForm& mainAt(int number, PlayState state)
    {
        // Mirror of recAt for the stations. A number of 0 presses nothing and leaves state unused,
        // which gives the "no station yet" case in nextAndPrevious_data.
        MainForm& main = app.forms->main();
        if (Form* shown = app.forms->visibleForm())
            app.forms->hide(*shown);
        app.forms->show(main);
        if (number > 0) {
            // The press happens first, then the engine reports the state, in the same order a real
            // engine reports after its URL is set.
            main.pressStation(number);
            report(fakeOf(*main.player), state);
        }
        return main;
    }

    // Declared first, so it is built before the controls that wrap *app.forms and destroyed after
    // them.
    TestApp app;
    QString serviceConnection;
    std::unique_ptr<MediaControls> controls;
    std::unique_ptr<MprisPanel> desktop;
};

class TestMpris : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before every test, and starts the one private bus that every Session in this
    // class connects to.
    void initTestCase();
    void cleanupTestCase();

    void publishesTheProgram();
    void followsAStationPress();
    void followsASurahPlay();
    void followsThePlayerStartedLast();
    void followsPlayersMadeBeforeIt();
    void stopReachesTheStationPlayer();
    void stopReachesRecAndItsWatch();
    void playAndPauseAsThePlayersOwnControls();
    void canPlayWhileThereIsATrack_data();
    void canPlayWhileThereIsATrack();
    void recordingsPathThenPlayStartsNothing();
    void recPlayingThenPauseAndPlay();
    void recIdleThenPlayStartsNothing();
    void seekingAsTheSeekBar_data();
    void seekingAsTheSeekBar();
    void setPosition_data();
    void setPosition();
    void seek_data();
    void seek();
    void seekBarSeekIsTold();
    void lengthMovesByWholeSeconds();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void canGoFollowsTheWindowOnScreen();
    void secondCopyTakesAnInstanceName();
    void withoutSessionBusNothingIsPublished();

private:
    // Owns the private bus daemon for the whole run. address_ caches its address for each Session.
    std::unique_ptr<PrivateSessionBus> bus_;
    QString address_;
};

void TestMpris::initTestCase()
{
    bus_ = std::make_unique<PrivateSessionBus>();
    address_ = bus_->address();
    // If initTestCase fails, QtTest runs none of the test functions, so no test runs against a bus
    // that does not exist.
    QVERIFY2(!address_.isEmpty(), "dbus-daemon could not be started");
}

void TestMpris::cleanupTestCase()
{
    // Stops the daemon only after the last test, when every Session and its connections are
    // already gone.
    bus_.reset();
}

void TestMpris::publishesTheProgram()
{
    Session s(address_);
    QVERIFY(s.controls);
    // The first copy takes the plain well-known name. secondCopyTakesAnInstanceName checks what a
    // second copy takes.
    QCOMPARE(s.controls->busName(), QStringLiteral("org.mpris.MediaPlayer2.zelmiran"));

    // The bus itself says the name is taken.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    // NameHasOwner is asked of the bus daemon itself, over the panel's connection, so the check
    // does not depend on the program's own account.
    hasOwner << MediaControls::serviceName;
    QDBusPendingCall pending = s.desktop->connection().asyncCall(hasOwner, busTimeoutMs);
    // qWaitFor keeps the event loop running, which the asynchronous reply needs in order to
    // arrive. If the reply is an error, argument 0 is missing, value(0) converts to false, and the
    // next comparison fails.
    QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, busTimeoutMs));
    QCOMPARE(pending.reply().arguments().value(0).toBool(), true);

    // The root interface's fixed identity. DesktopEntry is the desktop file's base name.
    QCOMPARE(s.property(QStringLiteral("Identity"), rootInterface).toString(), QStringLiteral("Zelmiran"));
    QCOMPARE(s.property(QStringLiteral("DesktopEntry"), rootInterface).toString(),
             QStringLiteral("org.zelmiran.Zelmiran"));
    // The desktop may raise the window but may not quit the program. CanQuit false matches the
    // Quit check at the end of this test.
    QCOMPARE(s.property(QStringLiteral("CanQuit"), rootInterface), QVariant(false));
    QCOMPARE(s.property(QStringLiteral("CanRaise"), rootInterface), QVariant(true));
    QCOMPARE(s.property(QStringLiteral("HasTrackList"), rootInterface), QVariant(false));

    // Nothing has played yet.
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCOMPARE(s.property(QStringLiteral("CanControl")), QVariant(true));
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
    QCOMPARE(s.property(QStringLiteral("CanPause")), QVariant(false));
    QCOMPARE(s.property(QStringLiteral("CanSeek")), QVariant(false));
    QCOMPARE(s.property(QStringLiteral("Rate")).toDouble(), 1.0);
    const QVariantMap metadata = s.metadata();
    // With nothing loaded, the track id is MPRIS's NoTrack path rather than an empty path.
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    // A Quit from the desktop does not end the program.
    const QDBusMessage quit = s.call(rootInterface, QStringLiteral("Quit"));
    // Quit still gets a normal reply rather than an error, while quitCode stays at -1.
    QCOMPARE(quit.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(s.app.quitCode, -1);
}

void TestMpris::followsAStationPress()
{
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.app.forms->main();
    s.app.forms->show(main);
    FakeEngine& engine = fakeOf(*main.player);

    main.Command3->click();
    // The fake engine logs each call as text, and a new URL is logged as "URL=" followed by the
    // address.
    QVERIFY(engine.calls.contains(QStringLiteral("URL=") + Stations::station(3, testHosts()).address));
    // Transitioning, between stations, is already heard by the desktop as Playing.
    Session::report(engine, PlayState::Transitioning);
    QVERIFY(s.heardStatus(QStringLiteral("Playing")));
    Session::report(engine, PlayState::Playing);
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

    // Station 3's caption ends in a line break, which its name does not keep.
    const QString caption = Stations::station(3, testHosts()).caption;
    // The check on the caption's ending keeps the chopped(2) below meaningful: if the caption lost
    // its "\r\n", the test fails here instead of comparing a clipped title.
    QVERIFY(caption.endsWith(QStringLiteral("\r\n")));
    const QVariantMap metadata = s.metadata();
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), caption.chopped(2));
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(), Stations::station(3, testHosts()).address);
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/zelmiran/Zelmiran/station/3"));
    // Stations publish no artist. Only surahs carry the reciter as xesam:artist.
    QVERIFY(!metadata.contains(QStringLiteral("xesam:artist")));
    // The change was announced with the new title.
    QCOMPARE(Session::asMap(s.desktop->last(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")).toString(),
             caption.chopped(2));
    QCOMPARE(s.property(QStringLiteral("CanPause")), QVariant(true));

    // Another station: by its name as a listener says it, not as its
    // caption spells it for the eye.
    main.Command1->click();
    Session::report(engine, PlayState::Playing);
    // For station 1, the title is its spokenName field rather than its caption.
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(),
             Stations::station(1, testHosts()).spokenName);

    // Paused turns CanPause off and CanPlay on, as the player's own buttons do.
    Session::report(engine, PlayState::Paused);
    QVERIFY(s.heardStatus(QStringLiteral("Paused")));
    QCOMPARE(s.property(QStringLiteral("CanPause")), QVariant(false));
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(true));
    Session::report(engine, PlayState::Stopped);
    QVERIFY(s.heardStatus(QStringLiteral("Stopped")));
}

// Controls made once the windows are there follow their players all the
// same, and never the splash's start sound.
void TestMpris::followsPlayersMadeBeforeIt()
{
    Session s(address_, true);
    QVERIFY(s.controls);
    WelcomeForm& welcome = s.app.forms->welcome();
    s.app.forms->show(welcome);
    // The splash's player playing leaves the status Stopped and CanPause false: the splash's start
    // sound is never published.
    Session::report(fakeOf(*welcome.player), PlayState::Playing);
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCOMPARE(s.property(QStringLiteral("CanPause")), QVariant(false));

    MainForm& main = s.app.forms->main();
    s.app.forms->hide(welcome);
    s.app.forms->show(main);
    main.Command2->click();
    Session::report(fakeOf(*main.player), PlayState::Playing);
    QVERIFY(s.heardStatus(QStringLiteral("Playing")));
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:url")).toString(), Stations::station(2, testHosts()).address);

    // Command5 leaves main for the recordings and stops the station. Its engine then reports
    // Stopped.
    main.Command5->click();  // the station stops; on to the chooser
    Session::report(fakeOf(*main.player), PlayState::Stopped);
    QVERIFY(s.heardStatus(QStringLiteral("Stopped")));
    RecForm& rec = s.app.forms->Rec();
    rec.Label2->setText(firstReciterFolder());
    // visibleForm() is main at this point, so the dereference is of a real form.
    s.app.forms->hide(*s.app.forms->visibleForm());
    s.app.forms->show(rec);
    rec.List1->setCurrentRow(0);
    rec.Command4->click();
    Session::report(fakeOf(*rec.RecPlayer), PlayState::Playing);
    QVERIFY(s.heardStatus(QStringLiteral("Playing")));
    // Row 0 of the first reciter maps to the file "001.mp3" in that reciter's folder.
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:url")).toString(), firstReciterFolder() + QStringLiteral("001.mp3"));
}

void TestMpris::followsASurahPlay()
{
    Session s(address_);
    QVERIFY(s.controls);
    RecForm& rec = s.app.forms->Rec();
    rec.Label2->setText(firstReciterFolder());
    s.app.forms->show(rec);
    FakeEngine& engine = fakeOf(*rec.RecPlayer);

    rec.List1->setCurrentRow(1);
    rec.Command4->click();
    // The toggle reads Stop right after the click, before the engine reports anything.
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    Session::report(engine, PlayState::Playing);
    QVERIFY(s.heardStatus(QStringLiteral("Playing")));

    const QVariantMap metadata = s.metadata();
    // Row 1 gives surahNames[1] as title, the reciter's displayName as the one artist, and
    // "002.mp3" as the address.
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), Catalogue::surahNames[1].toString());
    QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
             QStringList{Catalogue::reciters[0].displayName.toString()});
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(), firstReciterFolder() + QStringLiteral("002.mp3"));
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/zelmiran/Zelmiran/reciter/%1/surah/2").arg(Catalogue::reciters[0].folderNumber));
    // The title also travelled in the last Metadata change signal the panel recorded.
    const QVariantMap announced = Session::asMap(s.desktop->last(QStringLiteral("Metadata")));
    QCOMPARE(announced.value(QStringLiteral("xesam:title")).toString(), Catalogue::surahNames[1].toString());
}

void TestMpris::followsThePlayerStartedLast()
{
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.app.forms->main();
    RecForm& rec = s.app.forms->Rec();
    rec.Label2->setText(firstReciterFolder());
    FakeEngine& station = fakeOf(*main.player);
    FakeEngine& surah = fakeOf(*rec.RecPlayer);

    // Station 2's title is compared with its caption unchanged, unlike station 3's, whose caption
    // ends in a line break.
    main.Command2->click();
    Session::report(station, PlayState::Playing);
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(),
             Stations::station(2, testHosts()).caption);

    rec.List1->setCurrentRow(0);
    rec.Command4->click();
    // Buffering is enough for the surah to become the followed player, ahead of the station that
    // still reports Playing.
    Session::report(surah, PlayState::Buffering);
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(), Catalogue::surahNames[0].toString());

    // The station is pressed again (its engine reports the stop, then the
    // new start): it was started last.
    main.Command2->click();
    // Stopped then Transitioning: the re-pressed station becomes the newest start again and takes
    // the title back from the surah.
    Session::report(station, PlayState::Stopped);
    Session::report(station, PlayState::Transitioning);
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(),
             Stations::station(2, testHosts()).caption);

    // Once it stops, the surah that still plays is the one heard.
    Session::report(station, PlayState::Stopped);
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(), Catalogue::surahNames[0].toString());
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
}

void TestMpris::stopReachesTheStationPlayer()
{
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.app.forms->main();
    FakeEngine& engine = fakeOf(*main.player);
    main.Command4->click();
    Session::report(engine, PlayState::Playing);
    // Clearing the calls here means the comparison below sees only what the desktop's Stop caused:
    // exactly one "stop".
    engine.calls.clear();

    const QDBusMessage reply = s.call(playerInterface, QStringLiteral("Stop"));
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(engine.calls, QStringList{QStringLiteral("stop")});
    Session::report(engine, PlayState::Stopped);
    QVERIFY(s.heardStatus(QStringLiteral("Stopped")));
}

void TestMpris::stopReachesRecAndItsWatch()
{
    Session s(address_);
    QVERIFY(s.controls);
    RecForm& rec = s.app.forms->Rec();
    rec.Label2->setText(firstReciterFolder());
    s.app.forms->show(rec);
    FakeEngine& engine = fakeOf(*rec.RecPlayer);
    rec.Command4->click();
    Session::report(engine, PlayState::Playing);
    engine.calls.clear();

    QCOMPARE(s.call(playerInterface, QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    // contains rather than an exact list, since stopping through Rec may make more engine calls
    // than the one stop.
    QVERIFY(engine.calls.contains(QStringLiteral("stop")));
    Session::report(engine, PlayState::Stopped);
    // The watch sees the stop and brings the window back to Idle.
    QTRY_COMPARE_WITH_TIMEOUT(rec.Command4->text(), RecForm::playCaption, 3000);
    QVERIFY(rec.List1->isEnabled());
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

void TestMpris::playAndPauseAsThePlayersOwnControls()
{
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.app.forms->main();
    FakeEngine& engine = fakeOf(*main.player);
    main.Command1->click();
    Session::report(engine, PlayState::Playing);
    engine.calls.clear();

    // While playing, PlayPause pauses, just as the player's own pause button does.
    s.call(playerInterface, QStringLiteral("PlayPause"));
    QCOMPARE(engine.calls, QStringList{QStringLiteral("pause")});
    Session::report(engine, PlayState::Paused);

    // Paused: Pause does nothing, as the disabled pause button; PlayPause resumes.
    s.call(playerInterface, QStringLiteral("Pause"));
    // Pause on a paused player adds no call: the list still holds the single earlier "pause".
    QCOMPARE(engine.calls, QStringList{QStringLiteral("pause")});
    s.call(playerInterface, QStringLiteral("PlayPause"));
    QCOMPARE(engine.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
    Session::report(engine, PlayState::Playing);

    // Play resumes a paused player, and starts nothing that was stopped.
    s.call(playerInterface, QStringLiteral("Pause"));
    Session::report(engine, PlayState::Paused);
    s.call(playerInterface, QStringLiteral("Play"));
    // Play on a paused player resumes it, which is the fourth call.
    QCOMPARE(engine.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play"),
                                        QStringLiteral("pause"), QStringLiteral("play")}));
    Session::report(engine, PlayState::Stopped);
    // Once stopped, CanPlay is false, and Play and PlayPause add nothing: the count stays at 4.
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
    s.call(playerInterface, QStringLiteral("Play"));
    s.call(playerInterface, QStringLiteral("PlayPause"));
    QCOMPARE(engine.calls.size(), 4);

    // A player disabled for good does not answer the desktop either.
    Session::report(engine, PlayState::Paused);
    // Even though the engine reports Paused, a disabled player takes neither Play nor Stop, and
    // CanPlay reads false.
    main.player->setPlayerEnabled(false);
    engine.calls.clear();
    s.call(playerInterface, QStringLiteral("Play"));
    s.call(playerInterface, QStringLiteral("Stop"));
    QVERIFY(engine.calls.isEmpty());
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
}

// CanPlay holds while there is something to play or resume, playing or
// paused; Play itself only resumes what is paused.
void TestMpris::canPlayWhileThereIsATrack_data()
{
    // Rows pair an engine state with the expected CanPlay and the calls one Play causes.
    QTest::addColumn<PlayState>("state");
    QTest::addColumn<bool>("canPlay");
    QTest::addColumn<QStringList>("playCalls");
    QTest::newRow("playing") << PlayState::Playing << true << QStringList{};
    QTest::newRow("buffering") << PlayState::Buffering << true << QStringList{};
    QTest::newRow("reconnecting") << PlayState::Reconnecting << true << QStringList{};
    // Only Paused gets a call from Play. Playing, Buffering and Reconnecting report CanPlay true
    // but need nothing.
    QTest::newRow("paused") << PlayState::Paused << true << QStringList{"play"};
    QTest::newRow("stopped") << PlayState::Stopped << false << QStringList{};
    // The engine's Ready state is the row for a failed station: nothing to resume, so CanPlay is
    // false.
    QTest::newRow("failed") << PlayState::Ready << false << QStringList{};
}

void TestMpris::canPlayWhileThereIsATrack()
{
    QFETCH(PlayState, state);
    QFETCH(bool, canPlay);
    QFETCH(QStringList, playCalls);
    Session s(address_);
    QVERIFY(s.controls);
    // Main is put on screen with station 1 pressed and its engine showing the row's state.
    FakeEngine& engine = fakeOf(*s.mainAt(1, state).player);
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(canPlay));
    engine.calls.clear();
    s.call(playerInterface, QStringLiteral("Play"));
    QCOMPARE(engine.calls, playCalls);
}

void TestMpris::recordingsPathThenPlayStartsNothing()
{
    // A station plays; the listener goes to the recordings (the station
    // stops) and picks a reciter. The media key's Play, with Rec on screen,
    // must not bring the hidden station back.
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.app.forms->main();
    s.app.forms->show(main);
    FakeEngine& station = fakeOf(*main.player);
    main.Command1->click();
    Session::report(station, PlayState::Playing);
    main.Command5->click();
    // endsWith: going to the recordings ends the station's calls with a stop, whatever came before
    // it.
    QVERIFY(station.calls.endsWith(QStringLiteral("stop")));
    Session::report(station, PlayState::Stopped);
    s.app.forms->change().Command1->click();
    RecForm& rec = s.app.forms->Rec();
    QVERIFY(rec.isVisible());
    FakeEngine& surah = fakeOf(*rec.RecPlayer);
    station.calls.clear();
    surah.calls.clear();

    // With Rec just opened and nothing selected to resume, CanPlay is false. Both Play and
    // PlayPause get normal replies but reach neither engine.
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
    QCOMPARE(s.call(playerInterface, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(s.call(playerInterface, QStringLiteral("PlayPause")).type(), QDBusMessage::ReplyMessage);
    // On failure, the message prints the unexpected calls joined by spaces.
    QVERIFY2(station.calls.isEmpty(), qPrintable(station.calls.join(QLatin1Char(' '))));
    QVERIFY2(surah.calls.isEmpty(), qPrintable(surah.calls.join(QLatin1Char(' '))));
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

void TestMpris::recPlayingThenPauseAndPlay()
{
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.app.forms->main();
    FakeEngine& station = fakeOf(*main.player);
    main.Command2->click();
    // The station reports Stopped, as it does when main is left for the recordings, so only the
    // surah remains to control.
    Session::report(station, PlayState::Stopped);  // left for the recordings
    RecForm& rec = s.app.forms->Rec();
    rec.Label2->setText(firstReciterFolder());
    s.app.forms->show(rec);
    FakeEngine& surah = fakeOf(*rec.RecPlayer);
    rec.Command4->click();
    Session::report(surah, PlayState::Playing);
    station.calls.clear();
    surah.calls.clear();

    s.call(playerInterface, QStringLiteral("Pause"));
    // Pause reaches only the surah's engine. Play then resumes it, and the station's engine sees
    // nothing.
    QCOMPARE(surah.calls, QStringList{QStringLiteral("pause")});
    Session::report(surah, PlayState::Paused);
    QVERIFY(s.heardStatus(QStringLiteral("Paused")));
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(true));
    s.call(playerInterface, QStringLiteral("Play"));
    QCOMPARE(surah.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
    QVERIFY(station.calls.isEmpty());
}

void TestMpris::recIdleThenPlayStartsNothing()
{
    Session s(address_);
    QVERIFY(s.controls);
    RecForm& rec = s.app.forms->Rec();
    rec.Label2->setText(firstReciterFolder());
    s.app.forms->show(rec);
    FakeEngine& surah = fakeOf(*rec.RecPlayer);
    surah.calls.clear();
    // Rec shown but Play never pressed: CanPlay is false, nothing is called, and the toggle still
    // reads Play.
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
    s.call(playerInterface, QStringLiteral("Play"));
    s.call(playerInterface, QStringLiteral("PlayPause"));
    QVERIFY(surah.calls.isEmpty());
    QCOMPARE(rec.Command4->text(), RecForm::playCaption);
}

// The desktop may seek exactly when the player's own seek bar may: a surah
// of known length, playing or paused; never a station.
void TestMpris::seekingAsTheSeekBar_data()
{
    // Each row names the window whose player plays, what its engine shows, and the expected
    // CanSeek.
    QTest::addColumn<QString>("window");
    QTest::addColumn<PlaybackStatus>("status");
    QTest::addColumn<bool>("canSeek");
    QTest::newRow("surah playing") << "Rec" << fileStatus(PlayState::Playing) << true;
    QTest::newRow("surah paused") << "Rec" << fileStatus(PlayState::Paused) << true;
    // Buffering and Reconnecting do not allow seeking even with a known length. Only Playing and
    // Paused do.
    QTest::newRow("surah buffering") << "Rec" << fileStatus(PlayState::Buffering) << false;
    QTest::newRow("surah reconnecting") << "Rec" << fileStatus(PlayState::Reconnecting) << false;
    QTest::newRow("surah stopped") << "Rec" << fileStatus(PlayState::Stopped) << false;
    // A length of 0 counts as unknown, so a surah with it cannot be sought. The same holds when
    // the engine says it is not seekable.
    QTest::newRow("surah of unknown length") << "Rec" << fileStatus(PlayState::Playing, 0) << false;
    QTest::newRow("surah libVLC cannot seek in") << "Rec" << fileStatus(PlayState::Playing, 240000, false) << false;
    QTest::newRow("station") << "main" << fileStatus(PlayState::Playing, 0) << false;
    // A station never allows seeking, even when its engine shows a length.
    QTest::newRow("station that tells a length") << "main" << fileStatus(PlayState::Playing) << false;
}

void TestMpris::seekingAsTheSeekBar()
{
    QFETCH(QString, window);
    QFETCH(PlaybackStatus, status);
    QFETCH(bool, canSeek);
    Session s(address_);
    QVERIFY(s.controls);
    FakeEngine* engine = nullptr;
    if (window == QLatin1String("Rec")) {
        // recAt returns Rec, whose player's fake engine is picked up after it shows the row's
        // status.
        engine = &fakeOf(*s.recAt(1, true, status).RecPlayer);
    } else {
        MainForm& main = s.mainAt(3, PlayState::Playing);
        engine = &fakeOf(*main.player);
        // For the station, the row's status is shown after mainAt's report, so the length and
        // seekable flag come from the row.
        engine->show(status);
    }
    QCOMPARE(s.property(QStringLiteral("CanSeek")), QVariant(canSeek));
    // When seeking is allowed, the change must also have been announced, not only readable.
    if (canSeek)
        QVERIFY(s.desktop->hears(QStringLiteral("CanSeek"), true));
    const QString trackId =
        s.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    engine->calls.clear();

    // Seek is relative, in microseconds: +10 s from the 60 s position gives "seek=70000" in ms.
    // SetPosition to 30 s gives "seek=30000". The panel's seeks record Seeked in µs.
    s.call(playerInterface, QStringLiteral("Seek"), {qlonglong(10'000'000)});
    s.call(playerInterface, QStringLiteral("SetPosition"),
           {QVariant::fromValue(QDBusObjectPath(trackId)), qlonglong(30'000'000)});
    // Flushes the bus so every Seeked signal has reached the panel before seeks is compared.
    s.desktop->sync();
    if (canSeek) {
        QCOMPARE(engine->calls, (QStringList{QStringLiteral("seek=70000"), QStringLiteral("seek=30000")}));
        QCOMPARE(s.desktop->seeks, (QList<qlonglong>{70'000'000, 30'000'000}));
    } else {
        QCOMPARE(engine->calls, QStringList{});
        QCOMPARE(s.desktop->seeks, QList<qlonglong>{});
    }
}

// SetPosition, as MPRIS 2.2 says: only for the track that plays, and only
// to a place within it.
void TestMpris::setPosition_data()
{
    // Rows give the track id and target position in µs, and the engine calls expected.
    QTest::addColumn<QString>("trackId");
    QTest::addColumn<qlonglong>("positionUs");
    QTest::addColumn<QStringList>("calls");
    const QString current = surahTrackId(1);
    QTest::newRow("within the surah") << current << qlonglong(90'000'000) << QStringList{"seek=90000"};
    QTest::newRow("its start") << current << qlonglong(0) << QStringList{"seek=0"};
    // The range is inclusive at both ends: 0 and exactly 240'000'000 µs are accepted, and 1 µs
    // past either end is ignored.
    QTest::newRow("its very end") << current << qlonglong(240'000'000) << QStringList{"seek=240000"};
    QTest::newRow("past its length") << current << qlonglong(240'000'001) << QStringList{};
    QTest::newRow("before its start") << current << qlonglong(-1) << QStringList{};
    // A SetPosition naming any other track, or NoTrack, is ignored even when the position would
    // fit.
    QTest::newRow("another surah's id") << surahTrackId(2) << qlonglong(90'000'000) << QStringList{};
    QTest::newRow("no track") << QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                              << qlonglong(90'000'000) << QStringList{};
}

void TestMpris::setPosition()
{
    QFETCH(QString, trackId);
    QFETCH(qlonglong, positionUs);
    QFETCH(QStringList, calls);
    Session s(address_);
    QVERIFY(s.controls);
    FakeEngine& engine = fakeOf(*s.recAt(1, true).RecPlayer);
    QCOMPARE(s.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), surahTrackId(1));
    // The track in play is surah 2, 240 s long, as fileStatus set it.
    QCOMPARE(s.metadata().value(QStringLiteral("mpris:length")).toLongLong(), 240'000'000);
    engine.calls.clear();

    const QDBusMessage reply = s.call(playerInterface, QStringLiteral("SetPosition"),
                                      {QVariant::fromValue(QDBusObjectPath(trackId)), positionUs});
    // Even an ignored SetPosition gets a normal reply, not an error.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    s.desktop->sync();
    QCOMPARE(engine.calls, calls);
    if (calls.isEmpty()) {
        QCOMPARE(s.desktop->seeks, QList<qlonglong>{});
        // When ignored, no Seeked is sent and Position stays at fileStatus's 60 s.
        QCOMPARE(s.desktop->position(), 60'000'000);
    } else {
        QCOMPARE(s.desktop->seeks, QList<qlonglong>{positionUs});
        QCOMPARE(s.desktop->position(), positionUs);
    }
}

// Seek, as MPRIS 2.2 says: from where the surah is; not before its start;
// past its end, as Next (the next surah plays, as the listener would play it).
void TestMpris::seek_data()
{
    // Offsets are from the 60 s position of a 240 s surah at row 1.
    QTest::addColumn<qlonglong>("offsetUs");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("on") << qlonglong(30'000'000) << QStringList{"seek=90000"} << 1;
    QTest::newRow("back") << qlonglong(-30'000'000) << QStringList{"seek=30000"} << 1;
    // 60 s − 90 s would be −30 s, so the seek lands at 0.
    QTest::newRow("back past the start: the start") << qlonglong(-90'000'000) << QStringList{"seek=0"} << 1;
    // 60 s + 180 s lands exactly on 240 s, which is still a seek.
    QTest::newRow("to the very end") << qlonglong(180'000'000) << QStringList{"seek=240000"} << 1;
    // 60 s + 181 s = 241 s, past the end, so it acts as Next: two stops, then row 2's address, as
    // in nextAndPrevious_data's plays().
    QTest::newRow("past the end: the next surah")
        << qlonglong(181'000'000) << QStringList{"stop", "stop", "URL=" + surahUrl(2)} << 2;
}

void TestMpris::seek()
{
    QFETCH(qlonglong, offsetUs);
    QFETCH(QStringList, calls);
    QFETCH(int, rowAfter);
    Session s(address_);
    QVERIFY(s.controls);
    // Surah at row 1, Play pressed, engine showing Playing at 60 s of 240 s.
    RecForm& rec = s.recAt(1, true);
    FakeEngine& engine = fakeOf(*rec.RecPlayer);
    engine.calls.clear();

    s.call(playerInterface, QStringLiteral("Seek"), {offsetUs});
    s.desktop->sync();
    QCOMPARE(engine.calls, calls);
    QCOMPARE(rec.List1->currentRow(), rowAfter);
    // In every row the toggle still reads Stop, including the one where the next surah starts.
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    if (calls.first().startsWith(QLatin1String("seek="))) {
        // mid(5) skips "seek=", and the ms value times 1000 gives the µs that Seeked and Position
        // must report, for example "seek=90000" → 90'000'000.
        const qlonglong toUs = calls.first().mid(5).toLongLong() * 1000;
        QCOMPARE(s.desktop->seeks, QList<qlonglong>{toUs});
        QCOMPARE(s.desktop->position(), toUs);
    } else {
        QCOMPARE(s.desktop->seeks, QList<qlonglong>{});
    }
}

// The player's own seek bar moves the surah: the desktop hears Seeked too.
void TestMpris::seekBarSeekIsTold()
{
    Session s(address_);
    QVERIFY(s.controls);
    RecForm& rec = s.recAt(1, true);
    FakeEngine& engine = fakeOf(*rec.RecPlayer);
    // The slider is found by its objectName "seekBar" among the player widget's children. It must
    // be enabled for a seekable surah.
    auto* seekBar = rec.RecPlayer->findChild<QSlider*>(QStringLiteral("seekBar"));
    QVERIFY(seekBar);
    QVERIFY(seekBar->isEnabled());
    engine.calls.clear();

    // PageUp moves the slider 30 s, from 60 s to 90 s, which gives "seek=90000".
    QTest::keyClick(seekBar, Qt::Key_PageUp);  // 30 s on
    QCOMPARE(engine.calls, QStringList{QStringLiteral("seek=90000")});
    // Seeked travels over the bus, so the test polls until the panel has recorded it.
    QVERIFY(QTest::qWaitFor([&] { return !s.desktop->seeks.isEmpty(); }, busTimeoutMs));
    QCOMPARE(s.desktop->seeks, QList<qlonglong>{90'000'000});
    QCOMPARE(s.desktop->position(), 90'000'000);
}

// libVLC's estimate of a file's length moves by milliseconds as it reads
// on; the desktop hears of the length again only when it moves by a second.
void TestMpris::lengthMovesByWholeSeconds()
{
    Session s(address_);
    QVERIFY(s.controls);
    // Start length 60055 ms, published as 60'055'000 µs.
    RecForm& rec = s.recAt(1, true, fileStatus(PlayState::Playing, 60055));
    FakeEngine& engine = fakeOf(*rec.RecPlayer);
    s.desktop->sync();
    QCOMPARE(s.metadata().value(QStringLiteral("mpris:length")).toLongLong(), 60'055'000);
    // Counts, after a sync, the recorded property changes that carried Metadata.
    const auto metadataChanges = [&] {
        s.desktop->sync();
        return std::count_if(s.desktop->changes.cbegin(), s.desktop->changes.cend(),
                             [](const QVariantMap& change) { return change.contains(QStringLiteral("Metadata")); });
    };
    const auto before = metadataChanges();
    // Each of these lengths is within a second of the published 60055 ms: +10, +6, −955 and +3 ms.
    // None is announced, and the published length stays 60'055'000.
    for (long long length : {60065LL, 60061LL, 59100LL, 60058LL})
        engine.show(fileStatus(PlayState::Playing, length));
    QCOMPARE(metadataChanges(), before);
    QCOMPARE(s.metadata().value(QStringLiteral("mpris:length")).toLongLong(), 60'055'000);

    // 62000 ms is 1945 ms past the published length, so one Metadata change is announced with
    // 62'000'000 µs.
    engine.show(fileStatus(PlayState::Playing, 62000));
    QCOMPARE(metadataChanges(), before + 1);
    QCOMPARE(Session::asMap(s.desktop->last(QStringLiteral("Metadata"))).value(QStringLiteral("mpris:length")).toLongLong(),
             62'000'000);
}

// Next and Previous do what the listener would do in the window on screen;
// they start nothing that is paused or stopped, and do nothing behind the
// chooser or the about window.
void TestMpris::nextAndPrevious_data()
{
    QTest::addColumn<QString>("window");        // on screen when the desktop calls
    QTest::addColumn<int>("at");                // Rec: the selected row; main: the station pressed (0: none)
    QTest::addColumn<bool>("pressPlay");        // Rec: Play pressed
    QTest::addColumn<PlayState>("state");       // what the engine shows then
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("canGo");            // CanGoNext or CanGoPrevious, as fits the method
    QTest::addColumn<QStringList>("calls");     // on the engine of that window's player
    QTest::addColumn<int>("atAfter");
    QTest::addColumn<bool>("recPlayingAfter");  // Rec's toggle reads Stop

    // Shorthands for the method names and the empty call list used in many rows.
    const QString next = QStringLiteral("Next");
    const QString previous = QStringLiteral("Previous");
    const QStringList none;
    // Rec: the toggle's Stop, the new selection, the toggle's Play.
    const auto plays = [](int row) { return QStringList{"stop", "stop", "URL=" + surahUrl(row)}; };
    QTest::newRow("Rec playing: next") << "Rec" << 4 << true << PlayState::Playing << next << true << plays(5) << 5 << true;
    QTest::newRow("Rec playing: previous") << "Rec" << 4 << true << PlayState::Playing << previous << true << plays(3) << 3 << true;
    QTest::newRow("Rec buffering: next") << "Rec" << 4 << true << PlayState::Buffering << next << true << plays(5) << 5 << true;
    // Paused or ended but not yet seen by Rec's watch: the selection moves and the old one stops,
    // but nothing new starts and the toggle reads Play.
    QTest::newRow("Rec paused: next, stopped") << "Rec" << 4 << true << PlayState::Paused << next << true << QStringList{"stop"} << 5 << false;
    QTest::newRow("Rec ended, not yet watched: next") << "Rec" << 4 << true << PlayState::Stopped << next << true << QStringList{"stop"} << 5 << false;
    // Idle Rec only moves the selection, with no engine calls.
    QTest::newRow("Rec idle: next") << "Rec" << 4 << false << PlayState::Undefined << next << true << none << 5 << false;
    QTest::newRow("Rec idle: previous") << "Rec" << 4 << false << PlayState::Undefined << previous << true << none << 3 << false;
    // Row 113 is surah 114, the last one, and row 0 is the first. Past either end, CanGo is false
    // and nothing changes.
    QTest::newRow("Rec playing surah 114: no next") << "Rec" << 113 << true << PlayState::Playing << next << false << none << 113 << true;
    QTest::newRow("Rec playing surah 1: no previous") << "Rec" << 0 << true << PlayState::Playing << previous << false << none << 0 << true;
    QTest::newRow("Rec idle on surah 114: no next") << "Rec" << 113 << false << PlayState::Undefined << next << false << none << 113 << false;
    QTest::newRow("Rec idle on surah 1: no previous") << "Rec" << 0 << false << PlayState::Undefined << previous << false << none << 0 << false;

    // Changing station logs one stop, then the new station's address.
    const auto station = [](int number) { return QStringList{"stop", "URL=" + stationUrl(number)}; };
    QTest::newRow("station 2 plays: next") << "main" << 2 << false << PlayState::Playing << next << true << station(3) << 3 << false;
    QTest::newRow("station 2 plays: previous") << "main" << 2 << false << PlayState::Playing << previous << true << station(1) << 1 << false;
    QTest::newRow("station 3 reconnecting: next") << "main" << 3 << false << PlayState::Reconnecting << next << true << station(4) << 4 << false;
    // Stations run from 1 to 4, so 4 has no next and 1 has no previous.
    QTest::newRow("station 4 plays: no next") << "main" << 4 << false << PlayState::Playing << next << false << none << 4 << false;
    QTest::newRow("station 1 plays: no previous") << "main" << 1 << false << PlayState::Playing << previous << false << none << 1 << false;
    // Unlike idle Rec, a station that is paused, stopped or failed (Ready) allows neither Next nor
    // Previous.
    QTest::newRow("station 2 paused: no next") << "main" << 2 << false << PlayState::Paused << next << false << none << 2 << false;
    QTest::newRow("station 2 stopped: no next") << "main" << 2 << false << PlayState::Stopped << next << false << none << 2 << false;
    QTest::newRow("station 2 failed: no previous") << "main" << 2 << false << PlayState::Ready << previous << false << none << 2 << false;
    QTest::newRow("main, no station yet: no next") << "main" << 0 << false << PlayState::Undefined << next << false << none << 0 << false;

    // Behind the about window or the chooser, CanGo is false and the calls do nothing, even while
    // something plays.
    QTest::newRow("about, station 2 plays: no next") << "abt" << 2 << false << PlayState::Playing << next << false << none << 2 << false;
    QTest::newRow("chooser, after Rec: no next") << "change" << 4 << true << PlayState::Playing << next << false << none << 4 << false;
}

void TestMpris::nextAndPrevious()
{
    QFETCH(QString, window);
    QFETCH(int, at);
    QFETCH(bool, pressPlay);
    QFETCH(PlayState, state);
    QFETCH(QString, method);
    QFETCH(bool, canGo);
    QFETCH(QStringList, calls);
    QFETCH(int, atAfter);
    QFETCH(bool, recPlayingAfter);
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.app.forms->main();
    RecForm& rec = s.app.forms->Rec();
    FakeEngine& stationEngine = fakeOf(*main.player);
    FakeEngine& surahEngine = fakeOf(*rec.RecPlayer);
    // The "change" case is also built through Rec, so its engine is the surah's.
    const bool inRec = window == QLatin1String("Rec") || window == QLatin1String("change");
    if (inRec) {
        s.recAt(at, pressPlay, fileStatus(state));
        if (window == QLatin1String("change")) {
            // Command1 stops the surah and opens the chooser, which leaves it on screen when the
            // desktop calls.
            rec.Command1->click();  // change the reciter: stops, to the chooser
            QVERIFY(s.app.forms->change().isVisible());
        }
    } else {
        s.mainAt(at, state);
        if (window == QLatin1String("abt")) {
            // Command7 opens about while the station plays on.
            main.Command7->click();
            QVERIFY(s.app.forms->abt().isVisible());
        }
    }
    FakeEngine& engine = inRec ? surahEngine : stationEngine;
    // The engine of the window not on screen, which must stay untouched.
    FakeEngine& other = inRec ? stationEngine : surahEngine;
    engine.calls.clear();
    other.calls.clear();
    // The property checked matches the method: CanGoNext for Next, CanGoPrevious otherwise.
    const QString canGoProperty = method == QLatin1String("Next") ? QStringLiteral("CanGoNext")
                                                                  : QStringLiteral("CanGoPrevious");
    QCOMPARE(s.property(canGoProperty), QVariant(canGo));

    QCOMPARE(s.call(playerInterface, method).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(engine.calls, calls);
    QCOMPARE(other.calls, QStringList{});  // never a second player
    if (inRec) {
        QCOMPARE(rec.List1->currentRow(), atAfter);
        // The toggle reads Stop exactly when a surah plays. List1 is disabled just then, so the
        // listener cannot change the selection mid-play.
        QCOMPARE(rec.Command4->text() == RecForm::stopCaption, recPlayingAfter);
        QCOMPARE(rec.List1->isEnabled(), !recPlayingAfter);
    } else {
        // For main, the pressed station number is the one after the call, or unchanged.
        QCOMPARE(main.station(), atAfter);
    }
    // No failure was reported in any row.
    QVERIFY(s.app.failures.isEmpty());
}

// CanGoNext and CanGoPrevious are announced as they change: with the window
// on screen, and with Rec's selection.
void TestMpris::canGoFollowsTheWindowOnScreen()
{
    Session s(address_);
    QVERIFY(s.controls);
    MainForm& main = s.mainAt(2, PlayState::Playing);
    // A playing middle station allows both directions. Opening about turns both off while the
    // status stays Playing.
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoNext"), true));
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoPrevious"), true));
    main.Command7->click();  // about: the station plays on
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoNext"), false));
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoPrevious"), false));
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    s.app.forms->abt().Command2->click();  // back to main
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoNext"), true));

    main.Command5->click();  // recordings: the station stops
    Session::report(fakeOf(*main.player), PlayState::Stopped);
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoNext"), false));
    // The chooser's Command1 opens Rec with surah 1 selected: next is allowed, previous is not.
    s.app.forms->change().Command1->click();  // a reciter: Rec on screen, surah 1 selected
    RecForm& rec = s.app.forms->Rec();
    QVERIFY(rec.isVisible());
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoNext"), true));
    QCOMPARE(s.property(QStringLiteral("CanGoPrevious")), QVariant(false));
    // Selecting the last surah flips both flags. Previous then moves to row 112 and turns
    // CanGoNext back on.
    rec.List1->setCurrentRow(113);  // the listener picks the last surah
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoNext"), false));
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoPrevious"), true));
    s.call(playerInterface, QStringLiteral("Previous"));
    QCOMPARE(rec.List1->currentRow(), 112);
    QVERIFY(s.desktop->hears(QStringLiteral("CanGoNext"), true));
}

void TestMpris::secondCopyTakesAnInstanceName()
{
    Session first(address_);
    Session second(address_);
    QVERIFY(first.controls);
    QVERIFY(second.controls);
    QCOMPARE(first.controls->busName(), MediaControls::serviceName);
    // The second copy's name is the plain name plus an ".instance" suffix, while it keeps the same
    // Identity.
    QVERIFY(second.controls->busName().startsWith(MediaControls::serviceName + QStringLiteral(".instance")));
    QCOMPARE(second.property(QStringLiteral("Identity"), rootInterface).toString(), QStringLiteral("Zelmiran"));
}

void TestMpris::withoutSessionBusNothingIsPublished()
{
    // The environment is saved so it can be put back. The session bus address is unset, and
    // XDG_RUNTIME_DIR points at an empty directory, so no session bus can be found there.
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir emptyRuntimeDir;
    QVERIFY(emptyRuntimeDir.isValid());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(emptyRuntimeDir.path()));

    // TestApp is made under the altered environment, and only onSessionBus itself is timed.
    TestApp app;
    QElapsedTimer took;
    took.start();
    const std::unique_ptr<MediaControls> controls = MediaControls::onSessionBus(*app.forms);
    const qint64 elapsedMs = took.elapsed();

    // The environment is restored before any QVERIFY, because a failing check returns early and
    // would otherwise leave the process environment changed for the tests after it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    if (savedAddress.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");

    QVERIFY(!controls);
    // Without a bus, giving up must take under a second, so starting the program is not held up.
    QVERIFY2(elapsedMs < 1000, qPrintable(QStringLiteral("took %1 ms").arg(elapsedMs)));
    // The windows and their players are as they always were.
    MainForm& main = app.forms->main();
    main.Command2->click();
    // The station still plays as without controls: a stop, then station 2's address.
    QCOMPARE(fakeOf(*main.player).calls,
             (QStringList{QStringLiteral("stop"), QStringLiteral("URL=") + Stations::station(2, testHosts()).address}));
    QVERIFY(app.failures.isEmpty());
    // A missing bus produces neither a failure nor a notice for the listener.
    QVERIFY(app.notices.isEmpty());
}

// QTEST_MAIN makes the application object and runs the private slots in the order they are
// declared, with initTestCase first and cleanupTestCase last.
QTEST_MAIN(TestMpris)
#include "test_mpris.moc"
