// Live streams that drop are reopened by the engine on a schedule; files on
// demand never are. Real libVLC, real bytes from the local server, short
// pauses and limits so that a run takes seconds.
#include <QElapsedTimer>
#include <QTest>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/StateLog.h"
#include "fixtures/TimeScale.h"
#include "player/PlayerTexts.h"
#include "media/VlcFactory.h"

Q_DECLARE_METATYPE(PlaybackFailure)

namespace {

const QString reconnectingText = QStringLiteral("جارٍ إعادة الاتصال…");

// What ends the attempts while the engine waits for the next one.
enum class Ending { Stop, NewAddress, Disable };

}  // namespace

Q_DECLARE_METATYPE(Ending)

class TestPlayerReconnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void droppedLiveStreamComesBack_data();
    void droppedLiveStreamComesBack();
    void stalledLiveStreamComesBack_data();
    void stalledLiveStreamComesBack();
    void attemptsEndAtOnce_data();
    void attemptsEndAtOnce();
    void attemptsGiveUpAfterTheLimit_data();
    void attemptsGiveUpAfterTheLimit();
    void playAfterPause_data();
    void playAfterPause();
    void fileNamedByAStationEndsAtItsEnd_data();
    void fileNamedByAStationEndsAtItsEnd();

private:
    // Short pauses; a stall counts after 3 s (the machine may be loaded).
    VlcOptions shortOptions(int reconnectForMs = 60000) const
    {
        VlcOptions options = tap->vlcOptions();
        options.timing.stationPlan = {300, 1000, {600, 1200}, reconnectForMs};
        options.timing.liveStallMs = 3000;
        options.timing.noProgressMs = 4000;
        return options;
    }
    std::unique_ptr<MediaEngine> makeEngine(int reconnectForMs = 60000) const
    {
        return vlcEngineFactory(shortOptions(reconnectForMs))(EngineSettings{});
    }
    void serveLive(const QString& path) const
    {
        server->serveLiveStream(path, fixtureAudio("stream.mp3"), 16000);
    }
    // Plays a live path until samples are heard.
    bool playLive(MediaEngine& engine, const QString& url) const
    {
        engine.setUrl(url);
        if (!QTest::qWaitFor([&] { return engine.playState() == PlayState::Playing; }, scaled(8000)))
            return false;
        return QTest::qWaitFor([&] { return tap->nonSilentSamples(&engine) > 0; }, scaled(4000));
    }

    // Lets `seconds` of a live stream play on an engine of its own: a
    // measure of time for what must not happen meanwhile.
    bool letAudioPlay(double seconds) const
    {
        server->serveLiveStream(QStringLiteral("/clock.mp3"), fixtureAudio("stream.mp3"), 16000);
        auto clock = makeEngine();
        if (!playLive(*clock, server->url(QStringLiteral("/clock.mp3"))))
            return false;
        const qint64 from = tap->samples(clock.get());
        const auto wanted = static_cast<qint64>(seconds * 44100 * 2);
        return QTest::qWaitFor([&] { return tap->samples(clock.get()) - from > wanted; },
                               static_cast<int>(seconds * 1000) + scaled(15000));
    }

    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    std::unique_ptr<FixtureServer> server;
};

void TestPlayerReconnect::initTestCase()
{
    server = std::make_unique<FixtureServer>();
    server->serveFile(QStringLiteral("/tone.mp3"), fixtureAudio("tone.mp3"), "audio/mpeg");
}

void TestPlayerReconnect::droppedLiveStreamComesBack_data()
{
    QTest::addColumn<QString>("streamPath");
    QTest::addColumn<QString>("addressPath");  // what the window set
    QTest::addColumn<bool>("icy");             // a station that sends its titles
    QTest::newRow("http stream") << "/drop-live.mp3" << "/drop-live.mp3" << false;
    // libVLC reads such a station with another module of its own, which
    // reopens a dropped connection once by itself: the server is down for a
    // moment, so that this first try fails.
    QTest::newRow("station with titles") << "/drop-icy.mp3" << "/drop-icy.mp3" << true;
    server->serveFile(QStringLiteral("/drop.wvx"),
                      asxPlaylist({server->url(QStringLiteral("/drop-entry.mp3"))}), "video/x-ms-wvx");
    QTest::newRow("playlist entry") << "/drop-entry.mp3" << "/drop.wvx" << false;
}

void TestPlayerReconnect::droppedLiveStreamComesBack()
{
    QFETCH(QString, streamPath);
    QFETCH(QString, addressPath);
    QFETCH(bool, icy);
    serveLive(streamPath);
    FixtureServer::Route route;
    if (icy) {
        route.behaviour = FixtureServer::Behaviour::LiveStream;
        route.body = fixtureAudio("stream.mp3");
        route.contentType = "audio/mpeg";
        route.bytesPerSecond = 16000;
        route.icyMetaInterval = 4000;
        route.streamTitle = QStringLiteral("سورة يس").toUtf8();
        server->setRoute(streamPath, route);
    }
    auto engine = makeEngine();
    const QString url = server->url(addressPath);
    QVERIFY(playLive(*engine, url));
    if (icy)
        QTRY_COMPARE_WITH_TIMEOUT(engine->status().nowPlaying, QStringLiteral("سورة يس"), scaled(5000));
    StateLog log(*engine);
    const int requests = server->requestCount(streamPath);

    if (icy) {
        FixtureServer::Route down;
        down.behaviour = FixtureServer::Behaviour::ServerError;
        server->setRoute(streamPath, down);
    }
    server->dropConnections(streamPath);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Reconnecting, scaled(5000));
    if (icy)
        server->setRoute(streamPath, route);
    QCOMPARE(playerStatusText(engine->status()), reconnectingText);
    if (icy)  // the station is still the one it was: its title stays
        QCOMPARE(engine->status().nowPlaying, QStringLiteral("سورة يس"));
    const qint64 heardAtDrop = tap->nonSilentSamples(engine.get());

    // Back without a press: a new request, playing again, new samples.
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(10000));
    QVERIFY(server->requestCount(streamPath) > requests);
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > heardAtDrop + 44100, scaled(5000));
    QCOMPARE(engine->url(), url);
    QVERIFY(!log.states.contains(PlayState::Stopped));
    QVERIFY(!log.states.contains(PlayState::Ready));
    QCOMPARE(log.states.last(), PlayState::Playing);
    if (icy)
        QTRY_COMPARE_WITH_TIMEOUT(engine->status().nowPlaying, QStringLiteral("سورة يس"), scaled(5000));
    engine->stop();
}

void TestPlayerReconnect::stalledLiveStreamComesBack_data()
{
    QTest::addColumn<bool>("dropToo");
    QTest::addColumn<int>("whileDown");  // what new connections get until it is back
    using B = FixtureServer::Behaviour;
    // The connection stays open and sends nothing: no progress for 3 s.
    QTest::newRow("stops sending") << false << int(B::LiveStream);
    // Dropped, and the attempts reach a server that accepts and says nothing.
    QTest::newRow("never answers after a drop") << true << int(B::NeverAnswer);
    QTest::newRow("stalls mid-body after a drop") << true << int(B::StallMidBody);
}

void TestPlayerReconnect::stalledLiveStreamComesBack()
{
    QFETCH(bool, dropToo);
    QFETCH(int, whileDown);
    const QString path = QStringLiteral("/stall-live-%1.mp3").arg(QTest::currentDataTag()).replace(' ', '-');
    serveLive(path);
    auto engine = makeEngine();
    QVERIFY(playLive(*engine, server->url(path)));
    StateLog log(*engine);

    FixtureServer::Route down;
    down.behaviour = static_cast<FixtureServer::Behaviour>(whileDown);
    down.body = fixtureAudio("stream.mp3");
    down.contentType = "audio/mpeg";
    down.stallAfterBytes = 1000;
    if (down.behaviour == FixtureServer::Behaviour::LiveStream)
        server->holdLiveStreams(path, true);
    else
        server->setRoute(path, down);
    if (dropToo)
        server->dropConnections(path);
    const int requests = server->requestCount(path);

    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Reconnecting, scaled(8000));
    // At least one attempt meets the server that is still down.
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount(path) > requests, scaled(5000));
    QCOMPARE(engine->playState(), PlayState::Reconnecting);

    server->holdLiveStreams(path, false);
    serveLive(path);
    const qint64 heard = tap->nonSilentSamples(engine.get());
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(15000));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > heard + 44100, scaled(5000));
    QVERIFY(!log.states.contains(PlayState::Ready));
    QVERIFY(!log.states.contains(PlayState::Stopped));
    engine->stop();
}

void TestPlayerReconnect::attemptsEndAtOnce_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<PlayState>("stateAfter");
    QTest::newRow("stop") << Ending::Stop << PlayState::Stopped;
    QTest::newRow("new address") << Ending::NewAddress << PlayState::Transitioning;
    QTest::newRow("disabled") << Ending::Disable << PlayState::Stopped;
}

void TestPlayerReconnect::attemptsEndAtOnce()
{
    QFETCH(Ending, ending);
    QFETCH(PlayState, stateAfter);
    const QString path = QStringLiteral("/ends-live.mp3");
    const QString other = QStringLiteral("/ends-other.mp3");
    serveLive(path);
    serveLive(other);
    // Long pauses, so that the ending surely lands in the first wait.
    VlcOptions options = shortOptions();
    options.timing.stationPlan.quickPauseMs = 2500;
    options.timing.stationPlan.pausesMs = {2500};
    auto engine = vlcEngineFactory(options)(EngineSettings{});
    QVERIFY(playLive(*engine, server->url(path)));

    server->dropConnections(path);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Reconnecting, scaled(5000));
    const int requests = server->requestCount(path);
    switch (ending) {
    case Ending::Stop: engine->stop(); break;
    case Ending::NewAddress: engine->setUrl(server->url(other)); break;
    case Ending::Disable: engine->setEnabled(false); break;
    }
    QCOMPARE(engine->playState(), stateAfter);

    // Three of the pauses: an attempt would long have reached the server.
    QVERIFY(letAudioPlay(7.5));
    QCOMPARE(server->requestCount(path), requests);
    QVERIFY(engine->playState() != PlayState::Reconnecting);
    if (ending == Ending::NewAddress)
        QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    engine->stop();
}

void TestPlayerReconnect::attemptsGiveUpAfterTheLimit_data()
{
    QTest::addColumn<int>("whileDown");
    QTest::addColumn<PlaybackFailure>("failure");
    using B = FixtureServer::Behaviour;
    QTest::newRow("server error") << int(B::ServerError) << PlaybackFailure::Unreachable;
    QTest::newRow("gone") << int(B::NotFound) << PlaybackFailure::Unreachable;
    QTest::newRow("never answers") << int(B::NeverAnswer) << PlaybackFailure::NoAnswer;
}

void TestPlayerReconnect::attemptsGiveUpAfterTheLimit()
{
    QFETCH(int, whileDown);
    QFETCH(PlaybackFailure, failure);
    const QString path = QStringLiteral("/limit-live-%1.mp3").arg(QTest::currentDataTag()).replace(' ', '-');
    serveLive(path);
    // Long enough for two attempts even when each hangs until the stall
    // timeout (3 s) on a loaded machine.
    constexpr int limitMs = 9000;
    auto engine = makeEngine(limitMs);
    QVERIFY(playLive(*engine, server->url(path)));
    StateLog log(*engine);

    FixtureServer::Route down;
    down.behaviour = static_cast<FixtureServer::Behaviour>(whileDown);
    server->setRoute(path, down);
    const int requests = server->requestCount(path);
    QElapsedTimer clock;
    clock.start();
    server->dropConnections(path);

    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Ready, scaled(limitMs + 15000));
    QVERIFY2(clock.elapsed() >= limitMs - 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(engine->status().failure, failure);
    QVERIFY(server->requestCount(path) >= requests + 2);  // it tried, more than once
    QVERIFY(log.states.contains(PlayState::Reconnecting));
    QCOMPARE(log.states.last(), PlayState::Ready);
    QVERIFY(!log.states.contains(PlayState::Stopped));
    // Given up: nothing more is asked.
    const int asked = server->requestCount(path);
    QVERIFY(letAudioPlay(2.0));
    QCOMPARE(server->requestCount(path), asked);
}

void TestPlayerReconnect::playAfterPause_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("rejoins");
    // Here a station paused for more than 1 s is joined live again.
    QTest::newRow("short pause: goes on") << 200 << false;
    QTest::newRow("long pause: joined live") << 1500 << true;
}

void TestPlayerReconnect::playAfterPause()
{
    QFETCH(int, pauseMs);
    QFETCH(bool, rejoins);
    const QString path = QStringLiteral("/paused-live-%1.mp3").arg(pauseMs);
    serveLive(path);
    VlcOptions options = shortOptions();
    options.timing.liveResumeWithinMs = 1000;
    auto engine = vlcEngineFactory(options)(EngineSettings{});
    QVERIFY(playLive(*engine, server->url(path)));
    engine->pause();
    QCOMPARE(engine->playState(), PlayState::Paused);
    QElapsedTimer paused;
    paused.start();
    QVERIFY(QTest::qWaitFor([&] { return paused.elapsed() >= pauseMs; }, pauseMs + 1000));  // the pause itself
    const int requests = server->requestCount(path);
    engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(8000));
    const qint64 heard = tap->nonSilentSamples(engine.get());
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > heard + 4410, scaled(5000));
    QCOMPARE(server->requestCount(path), rejoins ? requests + 1 : requests);
}

void TestPlayerReconnect::fileNamedByAStationEndsAtItsEnd_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("dropMidBody");
    QTest::addColumn<PlayState>("state");
    QTest::addColumn<PlaybackFailure>("failure");
    using B = FixtureServer::Behaviour;
    // A file with a length that a station's player is given (a playlist may
    // name one) ends at its end. A file on demand that is cut or stalls is
    // asked for again from its byte: test_player_files.
    QTest::newRow("plays to its end") << int(B::File) << false << PlayState::Stopped << PlaybackFailure::None;
}

void TestPlayerReconnect::fileNamedByAStationEndsAtItsEnd()
{
    QFETCH(int, behaviour);
    QFETCH(bool, dropMidBody);
    QFETCH(PlayState, state);
    QFETCH(PlaybackFailure, failure);
    const QString path = QStringLiteral("/surah-%1.mp3").arg(QTest::currentDataTag()).replace(' ', '-');
    FixtureServer::Route route;
    route.behaviour = static_cast<FixtureServer::Behaviour>(behaviour);
    route.body = fixtureAudio("tone.mp3");
    route.contentType = "audio/mpeg";
    route.bytesPerSecond = 16000;
    route.stallAfterBytes = 24000;
    server->setRoute(path, route);

    auto engine = makeEngine();
    StateLog log(*engine);
    engine->setUrl(server->url(path));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(8000));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > 0, scaled(4000));
    QTRY_VERIFY_WITH_TIMEOUT(engine->status().lengthMs > 0, scaled(4000));
    if (dropMidBody)
        server->dropConnections(path);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), state, scaled(15000));
    QCOMPARE(engine->status().failure, failure);
    QVERIFY(!log.states.contains(PlayState::Reconnecting));
    QCOMPARE(server->requestCount(path), 1);
}

QTEST_MAIN(TestPlayerReconnect)
#include "test_player_reconnect.moc"
