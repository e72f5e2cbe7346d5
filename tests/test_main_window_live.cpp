// The main window on the real libVLC player, with the local server standing
// in for stations 3 and 4: a .wvx and a .ram playlist, each naming an endless
// real-time MP3 stream. Decoded audio is counted by the tap; no sound device
// is used and nothing leaves 127.0.0.1.
#include <QPushButton>
#include <QtTest>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/TestContext.h"
#include "fixtures/TimeScale.h"
#include "frame/Forms.h"
#include "media/PlayState.h"
#include "player/PlayerWidget.h"
#include "media/VlcFactory.h"
#include "windows/AbtForm.h"
#include "windows/MainForm.h"

namespace {

constexpr int openTimeoutMs = 15000;
constexpr int streamBytesPerSecond = 16000;

// What the server holds for each station: its playlist and the stream it names.
struct StationRoutes {
    QString playlist;
    QString stream;
};
const StationRoutes saudi{QStringLiteral("/winlive/Quran_Karimb.wvx"), QStringLiteral("/saudi-live.mp3")};
const StationRoutes halvet{QStringLiteral("/halvet_radio.ram"), QStringLiteral("/halvet-live.mp3")};

Hosts hostsFor(const FixtureServer& server)
{
    // Stations 3 and 4 are written http://<host><path>: the host field
    // carries the local server's port.
    Hosts hosts = testHosts();
    hosts.station3 = server.hostPort();
    hosts.station4 = server.hostPort();
    return hosts;
}

struct LiveStations {
    LiveStations()
    {
        server.serveFile(saudi.playlist, asxPlaylist({server.url(saudi.stream)}), "video/x-ms-wvx");
        server.serveFile(halvet.playlist, ramMetafile({server.url(halvet.stream)}), "audio/x-pn-realaudio");
        server.serveLiveStream(saudi.stream, fixtureAudio("stream.mp3"), streamBytesPerSecond);
        server.serveLiveStream(halvet.stream, fixtureAudio("stream.mp3"), streamBytesPerSecond);
        app.forms->run([this] { app.forms->show(app.forms->main()); });
    }
    MainForm& main() { return app.forms->main(); }
    const MediaEngine* engine() { return &main().player->engine(); }

    FixtureServer server;
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    TestApp app{hostsFor(server), vlcEngineFactory(tap->vlcOptions())};
};

}  // namespace

class TestMainWindowLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stationPlays_data();
    void stationPlays();
    void anotherStationClosesTheFirstStream();
    void aboutLetsTheStationPlayOn();
};

void TestMainWindowLive::stationPlays_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("stream");
    QTest::newRow("station 3, .wvx") << 3 << saudi.playlist << saudi.stream;
    QTest::newRow("station 4, .ram") << 4 << halvet.playlist << halvet.stream;
}

void TestMainWindowLive::stationPlays()
{
    QFETCH(int, station);
    QFETCH(QString, playlist);
    QFETCH(QString, stream);
    LiveStations live;
    MainForm& main = live.main();
    QPushButton* button = station == 3 ? main.Command3 : main.Command4;
    button->click();
    QCOMPARE(main.player->URL(), live.server.url(playlist));
    QTRY_COMPARE_WITH_TIMEOUT(main.player->playState(), PlayState::Playing, scaled(openTimeoutMs));
    // A tenth of a second of real sound, at least.
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.engine()) > 4410, scaled(openTimeoutMs));
    QVERIFY(live.server.requestCount(playlist) >= 1);
    QCOMPARE(live.server.openConnections(stream), 1);
    QVERIFY(live.app.failures.isEmpty());
}

void TestMainWindowLive::anotherStationClosesTheFirstStream()
{
    LiveStations live;
    MainForm& main = live.main();
    main.Command3->click();
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.engine()) > 4410, scaled(openTimeoutMs));
    QCOMPARE(live.server.openConnections(saudi.stream), 1);
    const int closedBefore = live.server.closedConnections(saudi.stream);

    main.Command4->click();
    live.tap->reset(live.engine());
    // Watch the server until the second stream is asked for; by then the
    // first one's connection must be closed.
    QElapsedTimer clock;
    clock.start();
    while (live.server.requestCount(halvet.stream) == 0 && clock.elapsed() < scaled(openTimeoutMs))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCOMPARE(live.server.requestCount(halvet.stream), 1);
    QCOMPARE(live.server.openConnections(saudi.stream), 0);
    QCOMPARE(live.server.closedConnections(saudi.stream), closedBefore + 1);

    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.engine()) > 4410, scaled(openTimeoutMs));
    QCOMPARE(live.server.openConnections(halvet.stream), 1);
    QCOMPARE(live.server.openConnections(saudi.stream), 0);
    QTRY_COMPARE_WITH_TIMEOUT(main.player->playState(), PlayState::Playing, scaled(openTimeoutMs));
}

void TestMainWindowLive::aboutLetsTheStationPlayOn()
{
    LiveStations live;
    MainForm& main = live.main();
    main.Command4->click();
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.engine()) > 4410, scaled(openTimeoutMs));
    main.Command7->click();
    AbtForm& abt = live.app.forms->abt();
    QVERIFY(abt.isVisible());
    QVERIFY(!main.isVisible());
    // Sound goes on while main is hidden: another half second arrives.
    const qint64 heard = live.tap->nonSilentSamples(live.engine());
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.engine()) > heard + 22050, scaled(openTimeoutMs));
    abt.Command2->click();
    QVERIFY(main.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(main.player->playState(), PlayState::Playing, scaled(openTimeoutMs));
    QCOMPARE(live.server.openConnections(halvet.stream), 1);
    QCOMPARE(live.server.requestCount(halvet.stream), 1);  // never reopened
}

QTEST_MAIN(TestMainWindowLive)
#include "test_main_window_live.moc"
