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
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"
#include "desktop/MediaControls.h"
#include "fixtures/TestContext.h"
#include "frame/Forms.h"
#include "player/PlayerWidget.h"
#include "windows/ChangeForm.h"
#include "windows/WelcomeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int busTimeoutMs = 5000;

// The folder address the chooser writes for its first reciter.
QString firstReciterFolder() { return Catalogue::folderAddress(0, testHosts()); }

}  // namespace

// Hears the PropertiesChanged signals of the Player interface.
class ChangesHeard : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes;

    // The last value heard of one property, if any.
    QVariant last(const QString& name) const
    {
        for (auto it = changes.crbegin(); it != changes.crend(); ++it)
            if (it->contains(name))
                return it->value(name);
        return {};
    }

public Q_SLOTS:
    void heard(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == playerInterface)
            changes << changed;
    }
};

// The program's side and a desktop's side, each on its own connection to
// the private bus.
struct Session {
    // windowsFirst: the windows are made before the controls.
    explicit Session(const QString& address, bool windowsFirst = false)
    {
        if (windowsFirst) {
            app.forms->welcome();
            app.forms->main();
            app.forms->Rec();
        }
        static int sessions = 0;
        ++sessions;
        serviceConnection = QStringLiteral("program-%1").arg(sessions);
        clientConnection = QStringLiteral("desktop-%1").arg(sessions);
        controls = MediaControls::onBus(*app.forms, QDBusConnection::connectToBus(address, serviceConnection));
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, clientConnection));
        if (controls)
            client->connect(controls->busName(), MediaControls::objectPath, propertiesInterface,
                            QStringLiteral("PropertiesChanged"), &heard,
                            SLOT(heard(QString, QVariantMap, QStringList)));
    }

    ~Session()
    {
        controls.reset();
        client.reset();
        QDBusConnection::disconnectFromBus(clientConnection);
        QDBusConnection::disconnectFromBus(serviceConnection);
    }

    // A method call from the desktop's side. Asynchronous, because the
    // program's side answers on this same thread.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(controls->busName(), MediaControls::objectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client->asyncCall(message, busTimeoutMs);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, busTimeoutMs + 1000))
            return {};
        return pending.reply();
    }

    QVariant property(const QString& name, const QString& interface = playerInterface)
    {
        const QDBusMessage reply = call(propertiesInterface, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QVariantMap metadata()
    {
        return asMap(property(QStringLiteral("Metadata")));
    }

    static QVariantMap asMap(const QVariant& value)
    {
        QVariantMap map;
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> map;
        else
            map = value.toMap();
        return map;
    }

    // Waits until the engine's status has been heard as this PlaybackStatus.
    bool heardStatus(const QString& status)
    {
        return QTest::qWaitFor([&] { return heard.last(QStringLiteral("PlaybackStatus")).toString() == status; },
                               busTimeoutMs);
    }

    // The engine reports a new state, as the real one does after each change.
    static void report(FakeEngine& engine, PlayState state)
    {
        engine.state = state;
        Q_EMIT engine.statusChanged();
    }

    TestApp app;
    QString serviceConnection;
    QString clientConnection;
    std::unique_ptr<QDBusConnection> client;
    ChangesHeard heard;
    std::unique_ptr<MediaControls> controls;
};

class TestMpris : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
    void recordingsPathThenPlayStartsNothing();
    void recPlayingThenPauseAndPlay();
    void recIdleThenPlayStartsNothing();
    void secondCopyTakesAnInstanceName();
    void withoutSessionBusNothingIsPublished();

private:
    QProcess daemon_;
    QString address_;
};

void TestMpris::initTestCase()
{
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address"),
                          QStringLiteral("--nofork")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    QVERIFY2(daemon_.waitForStarted(busTimeoutMs), "dbus-daemon could not be started");
    QElapsedTimer waited;
    waited.start();
    while (!daemon_.canReadLine() && waited.elapsed() < busTimeoutMs)
        daemon_.waitForReadyRead(busTimeoutMs - int(waited.elapsed()));
    address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
    QVERIFY2(!address_.isEmpty(), "dbus-daemon printed no address");
}

void TestMpris::cleanupTestCase()
{
    daemon_.terminate();
    if (!daemon_.waitForFinished(busTimeoutMs))
        daemon_.kill();
}

void TestMpris::publishesTheProgram()
{
    Session s(address_);
    QVERIFY(s.controls);
    QCOMPARE(s.controls->busName(), QStringLiteral("org.mpris.MediaPlayer2.zelmiran"));

    // The bus itself says the name is taken.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << MediaControls::serviceName;
    QDBusPendingCall pending = s.client->asyncCall(hasOwner, busTimeoutMs);
    QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, busTimeoutMs));
    QCOMPARE(pending.reply().arguments().value(0).toBool(), true);

    QCOMPARE(s.property(QStringLiteral("Identity"), rootInterface).toString(), QStringLiteral("Zelmiran"));
    QCOMPARE(s.property(QStringLiteral("DesktopEntry"), rootInterface).toString(),
             QStringLiteral("org.zelmiran.Zelmiran"));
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
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    // A Quit from the desktop does not end the program.
    const QDBusMessage quit = s.call(rootInterface, QStringLiteral("Quit"));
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
    QVERIFY(engine.calls.contains(QStringLiteral("URL=") + Stations::station(3, testHosts()).address));
    Session::report(engine, PlayState::Transitioning);
    QVERIFY(s.heardStatus(QStringLiteral("Playing")));
    Session::report(engine, PlayState::Playing);
    QCOMPARE(s.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

    // Station 3's caption ends in a line break, which a title does not keep.
    const QString caption = Stations::station(3, testHosts()).caption;
    QVERIFY(caption.endsWith(QStringLiteral("\r\n")));
    const QVariantMap metadata = s.metadata();
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), caption.chopped(2));
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(), Stations::station(3, testHosts()).address);
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/zelmiran/Zelmiran/station/3"));
    QVERIFY(!metadata.contains(QStringLiteral("xesam:artist")));
    // The change was announced with the new title.
    QCOMPARE(Session::asMap(s.heard.last(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")).toString(),
             caption.chopped(2));
    QCOMPARE(s.property(QStringLiteral("CanPause")), QVariant(true));

    // Another station: its caption as it is.
    main.Command1->click();
    Session::report(engine, PlayState::Playing);
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(),
             Stations::station(1, testHosts()).caption);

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

    main.Command5->click();  // the station stops; on to the chooser
    Session::report(fakeOf(*main.player), PlayState::Stopped);
    QVERIFY(s.heardStatus(QStringLiteral("Stopped")));
    RecForm& rec = s.app.forms->Rec();
    rec.Label2->setText(firstReciterFolder());
    s.app.forms->hide(*s.app.forms->visibleForm());
    s.app.forms->show(rec);
    rec.List1->setCurrentRow(0);
    rec.Command4->click();
    Session::report(fakeOf(*rec.RecPlayer), PlayState::Playing);
    QVERIFY(s.heardStatus(QStringLiteral("Playing")));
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
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    Session::report(engine, PlayState::Playing);
    QVERIFY(s.heardStatus(QStringLiteral("Playing")));

    const QVariantMap metadata = s.metadata();
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), Catalogue::surahNames[1].toString());
    QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
             QStringList{Catalogue::reciters[0].displayName.toString()});
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(), firstReciterFolder() + QStringLiteral("002.mp3"));
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/zelmiran/Zelmiran/reciter/%1/surah/2").arg(Catalogue::reciters[0].folderNumber));
    const QVariantMap announced = Session::asMap(s.heard.last(QStringLiteral("Metadata")));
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

    main.Command2->click();
    Session::report(station, PlayState::Playing);
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(),
             Stations::station(2, testHosts()).caption);

    rec.List1->setCurrentRow(0);
    rec.Command4->click();
    Session::report(surah, PlayState::Buffering);
    QCOMPARE(s.metadata().value(QStringLiteral("xesam:title")).toString(), Catalogue::surahNames[0].toString());

    // The station is pressed again (its engine reports the stop, then the
    // new start): it was started last.
    main.Command2->click();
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

    s.call(playerInterface, QStringLiteral("PlayPause"));
    QCOMPARE(engine.calls, QStringList{QStringLiteral("pause")});
    Session::report(engine, PlayState::Paused);

    // Paused: Pause does nothing, as the disabled pause button; PlayPause resumes.
    s.call(playerInterface, QStringLiteral("Pause"));
    QCOMPARE(engine.calls, QStringList{QStringLiteral("pause")});
    s.call(playerInterface, QStringLiteral("PlayPause"));
    QCOMPARE(engine.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
    Session::report(engine, PlayState::Playing);

    // Play resumes a paused player, and starts nothing that was stopped.
    s.call(playerInterface, QStringLiteral("Pause"));
    Session::report(engine, PlayState::Paused);
    s.call(playerInterface, QStringLiteral("Play"));
    QCOMPARE(engine.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play"),
                                        QStringLiteral("pause"), QStringLiteral("play")}));
    Session::report(engine, PlayState::Stopped);
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
    s.call(playerInterface, QStringLiteral("Play"));
    s.call(playerInterface, QStringLiteral("PlayPause"));
    QCOMPARE(engine.calls.size(), 4);

    // A player disabled for good does not answer the desktop either.
    Session::report(engine, PlayState::Paused);
    main.player->setPlayerEnabled(false);
    engine.calls.clear();
    s.call(playerInterface, QStringLiteral("Play"));
    s.call(playerInterface, QStringLiteral("Stop"));
    QVERIFY(engine.calls.isEmpty());
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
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
    QVERIFY(station.calls.endsWith(QStringLiteral("stop")));
    Session::report(station, PlayState::Stopped);
    s.app.forms->change().Command1->click();
    RecForm& rec = s.app.forms->Rec();
    QVERIFY(rec.isVisible());
    FakeEngine& surah = fakeOf(*rec.RecPlayer);
    station.calls.clear();
    surah.calls.clear();

    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
    QCOMPARE(s.call(playerInterface, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(s.call(playerInterface, QStringLiteral("PlayPause")).type(), QDBusMessage::ReplyMessage);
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
    QCOMPARE(s.property(QStringLiteral("CanPlay")), QVariant(false));
    s.call(playerInterface, QStringLiteral("Play"));
    s.call(playerInterface, QStringLiteral("PlayPause"));
    QVERIFY(surah.calls.isEmpty());
    QCOMPARE(rec.Command4->text(), RecForm::playCaption);
}

void TestMpris::secondCopyTakesAnInstanceName()
{
    Session first(address_);
    Session second(address_);
    QVERIFY(first.controls);
    QVERIFY(second.controls);
    QCOMPARE(first.controls->busName(), MediaControls::serviceName);
    QVERIFY(second.controls->busName().startsWith(MediaControls::serviceName + QStringLiteral(".instance")));
    QCOMPARE(second.property(QStringLiteral("Identity"), rootInterface).toString(), QStringLiteral("Zelmiran"));
}

void TestMpris::withoutSessionBusNothingIsPublished()
{
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir emptyRuntimeDir;
    QVERIFY(emptyRuntimeDir.isValid());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(emptyRuntimeDir.path()));

    TestApp app;
    QElapsedTimer took;
    took.start();
    const std::unique_ptr<MediaControls> controls = MediaControls::onSessionBus(*app.forms);
    const qint64 elapsedMs = took.elapsed();

    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    if (savedAddress.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");

    QVERIFY(!controls);
    QVERIFY2(elapsedMs < 1000, qPrintable(QStringLiteral("took %1 ms").arg(elapsedMs)));
    // The windows and their players are as they always were.
    MainForm& main = app.forms->main();
    main.Command2->click();
    QCOMPARE(fakeOf(*main.player).calls,
             (QStringList{QStringLiteral("stop"), QStringLiteral("URL=") + Stations::station(2, testHosts()).address}));
    QVERIFY(app.failures.isEmpty());
    QVERIFY(app.notices.isEmpty());
}

QTEST_MAIN(TestMpris)
#include "test_mpris.moc"
