// The libVLC engine with real libVLC and real bytes from the local fixture
// server; decoded audio is counted by the tap, no sound device is used.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/StateLog.h"
#include "fixtures/TimeScale.h"
#include "media/VlcFactory.h"
#include "media/VlcRuntime.h"

// Registers these enums with Qt's meta-type system so QTest data columns and QFETCH can carry
// them; PlaybackFailure is the expected-failure column of faultEndsReadyInTime.
Q_DECLARE_METATYPE(FixtureServer::Behaviour)
Q_DECLARE_METATYPE(PlaybackFailure)

namespace {

// Builds 20000 bytes from a fixed formula, so the body is the same on every run; it is served as
// /noise.mp3 with an audio content type, and the engine must still end it as NotPlayable.
QByteArray notAudio()
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append(static_cast<char>((i * 7919 + i / 13) % 251));
    return bytes;
}

}  // namespace

class TestPlayerEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void httpMp3PlaysToItsEnd();
    void wavPlaysByPath_data();
    void wavPlaysByPath();
    void playlistPlaysItsEntry_data();
    void playlistPlaysItsEntry();
    void stopEndsAtOnceAndClosesTheConnection();
    void faultEndsReadyInTime_data();
    void faultEndsReadyInTime();
    void secondAddressReplacesTheFirst();
    void replacedAddressMovesNothing();
    void mmsWithNoServerIsReadySoon();
    void mmsTriesHttpFirst();
    void pauseAndPlayAgain();
    void anotherFactoryLeavesThreadsAlone();

private:
    // Each call gives a fresh engine with default settings from the factory assigned in
    // initTestCase, so it must not be used before that slot has run.
    std::unique_ptr<MediaEngine> makeEngine()
    {
        return engines(EngineSettings{});
    }
    // Shared with the factory through its libVLC options; sample counts are kept per engine
    // pointer, so one engine's audio never counts toward another's.
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    EngineFactory engines;
    // One server serves every case, and routes and counters persist between cases, so tests read
    // counts as deltas against a value taken first (closedBefore, entryRequests).
    FixtureServer server;
};

void TestPlayerEngine::initTestCase()
{
    // Engines built from the tap's options send their decoded audio to the tap, which is how
    // nonSilentSamples and samples observe each engine.
    engines = vlcEngineFactory(tap->vlcOptions());
    server.serveFile(QStringLiteral("/tone.mp3"), fixtureAudio("tone.mp3"), "audio/mpeg");
    server.serveFile(QStringLiteral("/short.mp3"), fixtureAudio("short.mp3"), "audio/mpeg");
    // Two separate live paths let replacedAddressMovesNothing count closed connections on
    // /other.mp3 without interference from the other cases that use /live.mp3.
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), 16000);
    server.serveLiveStream(QStringLiteral("/other.mp3"), fixtureAudio("stream.mp3"), 16000);
}

void TestPlayerEngine::httpMp3PlaysToItsEnd()
{
    auto engine = makeEngine();
    StateLog log(*engine);
    const QString url = server.url(QStringLiteral("/tone.mp3"));
    engine->setUrl(url);
    // setUrl changes the state synchronously, before any network work, so the check needs no wait.
    QCOMPARE(engine->playState(), PlayState::Transitioning);
    QCOMPARE(engine->url(), url);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    // A file that plays to its end finishes in Stopped, not Ready, which is kept for failures.
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(10000));
    // About 4 s of a stereo tone: most of its samples are loud.
    QVERIFY2(tap->nonSilentSamples(engine.get()) > 4 * 44100, qPrintable(QString::number(tap->nonSilentSamples(engine.get()))));
    // The log's first entry is the state when the log is made, here Undefined for a fresh engine,
    // so the switch to Transitioning is at index 1.
    QCOMPARE(log.states.first(), PlayState::Undefined);
    QCOMPARE(log.states.at(1), PlayState::Transitioning);
    QVERIFY(log.states.contains(PlayState::Playing));
    QCOMPARE(log.states.last(), PlayState::Stopped);
    // Exactly one Stopped means nothing stopped the engine before it played; together with no
    // Ready and failure None, the play ended cleanly.
    QCOMPARE(log.states.count(PlayState::Stopped), 1);
    QVERIFY(!log.states.contains(PlayState::Ready));
    QCOMPARE(engine->status().failure, PlaybackFailure::None);
}

void TestPlayerEngine::wavPlaysByPath_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("wav") << "tone.wav" << "tone.wav";
    // libVLC is told to try the WAV reader first, and must still find the
    // reader that fits.
    QTest::newRow("mp3 named .wav") << "tone.mp3" << "misnamed.wav";
}

void TestPlayerEngine::wavPlaysByPath()
{
    QFETCH(QString, fixture);
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // Each row gets a new temporary directory, removed with its copy when dir leaves scope, so the
    // copy never meets an existing target.
    QVERIFY(QFile::copy(fixtureAudioPath(fixture.toUtf8().constData()), path));
    auto engine = makeEngine();
    StateLog log(*engine);
    engine->setUrl(path);
    QCOMPARE(engine->playState(), PlayState::Transitioning);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(8000));
    QVERIFY(tap->nonSilentSamples(engine.get()) > 44100);
    QVERIFY(log.states.contains(PlayState::Playing));
    QVERIFY(!log.states.contains(PlayState::Ready));
    // The reported title is the local file's name, including the misnamed .wav in the second row.
    QCOMPARE(engine->status().title, fileName);
}

void TestPlayerEngine::playlistPlaysItsEntry_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    const QString entry = server.url(QStringLiteral("/short.mp3"));
    const QString dead = server.url(QStringLiteral("/gone.mp3"));
    QTest::newRow("wvx") << "/station.wvx" << asxPlaylist({entry}) << QByteArray("video/x-ms-wvx");
    QTest::newRow("ram") << "/station.ram" << ramMetafile({entry}) << QByteArray("audio/x-pn-realaudio");
    // The first entry has no route, so the engine has to move past it to the second entry to play.
    QTest::newRow("wvx, first entry dead")
        << "/backup.wvx" << asxPlaylist({dead, entry}) << QByteArray("video/x-ms-wvx");
    // A port with nothing listening, so this mms entry fails at connection before the HTTP entry
    // is tried.
    const QString deadMms = QStringLiteral("mms://127.0.0.1:%1/station").arg(FixtureServer::closedPort());
    QTest::newRow("wvx, mms entry dead")
        << "/mms.wvx" << asxPlaylist({deadMms, entry}) << QByteArray("video/x-ms-wvx");
}

void TestPlayerEngine::playlistPlaysItsEntry()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    server.serveFile(path, body, contentType);
    // /short.mp3 is also fetched by earlier rows and tests, so the count before this row is the
    // baseline the later check must exceed.
    const int entryRequests = server.requestCount(QStringLiteral("/short.mp3"));

    auto engine = makeEngine();
    StateLog log(*engine);
    engine->setUrl(server.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    // A new request for the entry shows that the playlist was parsed and its entry fetched.
    QVERIFY(server.requestCount(QStringLiteral("/short.mp3")) > entryRequests);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(8000));
    QVERIFY(tap->nonSilentSamples(engine.get()) > 44100);
    QCOMPARE(log.states.count(PlayState::Stopped), 1);
    QVERIFY(!log.states.contains(PlayState::Ready));
    // The engine keeps reporting the playlist's address, not the entry it actually played.
    QCOMPARE(engine->url(), server.url(path));
}

void TestPlayerEngine::stopEndsAtOnceAndClosesTheConnection()
{
    const QString path = QStringLiteral("/live.mp3");
    const int closedBefore = server.closedConnections(path);
    auto engine = makeEngine();
    engine->setUrl(server.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > 0, scaled(3000));
    // Exactly one connection is open while the stream plays; the stop must bring this to zero.
    QCOMPARE(server.openConnections(path), 1);

    engine->stop();
    // stop() takes effect at once: the state is Stopped before any event is processed.
    QCOMPARE(engine->playState(), PlayState::Stopped);
    // Snapshot of all decoded samples at the stop, compared afterwards to prove the decoder ran no
    // further.
    const qint64 heard = tap->samples(engine.get());
    QTRY_COMPARE_WITH_TIMEOUT(server.closedConnections(path), closedBefore + 1, scaled(2000));
    QCOMPARE(server.openConnections(path), 0);
    QCOMPARE(tap->samples(engine.get()), heard);  // not one sample after the stop
    QCOMPARE(engine->playState(), PlayState::Stopped);
}

void TestPlayerEngine::faultEndsReadyInTime_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<PlaybackFailure>("failure");
    QTest::addColumn<int>("boundMs");

    // Installs a route and returns its URL; with the default empty body, the File behaviour serves
    // an empty file, as the "empty file" row relies on.
    auto route = [this](const QString& path, FixtureServer::Behaviour behaviour, QByteArray body = {},
                        qint64 stallAfter = 0) {
        FixtureServer::Route r;
        r.behaviour = behaviour;
        r.body = std::move(body);
        r.contentType = "audio/mpeg";
        r.stallAfterBytes = stallAfter;
        server.setRoute(path, r);
        return server.url(path);
    };
    using B = FixtureServer::Behaviour;
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x.mp3").arg(FixtureServer::closedPort());
    // No route exists for /no-such.mp3, so the server answers 404, which must map to NotFound.
    QTest::newRow("404") << server.url(QStringLiteral("/no-such.mp3")) << PlaybackFailure::NotFound << 2000;
    // A server error is reported as Unreachable, not NotFound.
    QTest::newRow("500") << route(QStringLiteral("/error.mp3"), B::ServerError) << PlaybackFailure::Unreachable << 2000;
    QTest::newRow("refused") << refused << PlaybackFailure::Unreachable << 2000;
    // Not a valid host name: the resolver refuses it without asking anyone.
    QTest::newRow("unknown host") << QStringLiteral("http://no_such_host!/x.mp3") << PlaybackFailure::Unreachable << 2000;
    QTest::newRow("empty file") << route(QStringLiteral("/empty.mp3"), B::File) << PlaybackFailure::NotPlayable << 2000;
    QTest::newRow("not audio") << route(QStringLiteral("/noise.mp3"), B::File, notAudio()) << PlaybackFailure::NotPlayable << 2000;
    // Both entries fail, one with 404 and one refused, and the row expects NotFound as the
    // playlist's failure.
    server.serveFile(QStringLiteral("/dead.wvx"),
                     asxPlaylist({server.url(QStringLiteral("/gone1.mp3")), refused}), "video/x-ms-wvx");
    QTest::newRow("dead playlist") << server.url(QStringLiteral("/dead.wvx")) << PlaybackFailure::NotFound << 2000;
    // Only the no-answer rows have a 15000 ms bound, because detecting silence takes waiting, not
    // an error reply.
    QTest::newRow("never answers") << route(QStringLiteral("/hung.mp3"), B::NeverAnswer) << PlaybackFailure::NoAnswer << 15000;
    QTest::newRow("headers, no body") << route(QStringLiteral("/headers.mp3"), B::HeadersThenNothing, fixtureAudio("tone.mp3"))
                                      << PlaybackFailure::NoAnswer << 15000;
    // A stream that stalls after it sounded is no failure to open: a
    // station reconnects (test_player_reconnect), a file is asked for again
    // from its byte (test_player_files).
}

void TestPlayerEngine::faultEndsReadyInTime()
{
    QFETCH(QString, url);
    QFETCH(PlaybackFailure, failure);
    QFETCH(int, boundMs);

    auto engine = makeEngine();
    StateLog log(*engine);
    QElapsedTimer clock;
    clock.start();
    engine->setUrl(url);
    QCOMPARE(engine->playState(), PlayState::Transitioning);
    // The wait runs 2000 ms past the bound so a late Ready still arrives and the next check
    // reports the measured time rather than a bare timeout; for a 404 that is up to 4000 ms waited
    // but at most 2000 ms allowed, both scaled.
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Ready, scaled(boundMs + 2000));
    QVERIFY2(clock.elapsed() <= scaled(boundMs), qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    // A failure to open never passes through Stopped; it goes from Transitioning straight to
    // Ready.
    QVERIFY(!log.states.contains(PlayState::Stopped));
    QCOMPARE(log.states.last(), PlayState::Ready);
    QCOMPARE(engine->status().failure, failure);
    QCOMPARE(engine->url(), url);
}

void TestPlayerEngine::secondAddressReplacesTheFirst()
{
    const QString first = QStringLiteral("/live.mp3");
    const int closedBefore = server.closedConnections(first);
    auto engine = makeEngine();
    engine->setUrl(server.url(first));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));

    // Made while Playing, so its first entry is Playing and index 1 must be the switch caused by
    // the second setUrl.
    StateLog log(*engine);
    const QString second = server.url(QStringLiteral("/short.mp3"));
    engine->setUrl(second);
    QCOMPARE(engine->playState(), PlayState::Transitioning);
    QCOMPARE(engine->url(), second);
    // Replacing the address must close the first stream's connection, counted as one more than
    // before.
    QTRY_COMPARE_WITH_TIMEOUT(server.closedConnections(first), closedBefore + 1, scaled(2000));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(8000));
    QCOMPARE(log.states.at(1), PlayState::Transitioning);
    QVERIFY(log.states.contains(PlayState::Playing));
    QCOMPARE(log.states.count(PlayState::Stopped), 1);
    QVERIFY(!log.states.contains(PlayState::Ready));
}

void TestPlayerEngine::replacedAddressMovesNothing()
{
    // The second address never answers, so any move away from
    // "transitioning" could only come from the first.
    FixtureServer::Route hung;
    hung.behaviour = FixtureServer::Behaviour::NeverAnswer;
    server.setRoute(QStringLiteral("/silent.mp3"), hung);
    const QString first = QStringLiteral("/other.mp3");
    const int closedBefore = server.closedConnections(first);
    auto engine = makeEngine();
    engine->setUrl(server.url(first));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));

    engine->setUrl(server.url(QStringLiteral("/silent.mp3")));
    // Made after the second setUrl, so its first entry is Transitioning; any later entry could
    // only come from the replaced stream.
    StateLog log(*engine);
    QTRY_COMPARE_WITH_TIMEOUT(server.closedConnections(first), closedBefore + 1, scaled(2000));
    // A request reaching /silent.mp3 shows the engine has moved on to the second address.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(QStringLiteral("/silent.mp3")) > 0, scaled(2000));
    // Whatever the first address had posted is delivered by now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(log.states, QList<PlayState>{PlayState::Transitioning});
    engine->stop();
    QCOMPARE(engine->playState(), PlayState::Stopped);
}

void TestPlayerEngine::mmsWithNoServerIsReadySoon()
{
    auto engine = makeEngine();
    StateLog log(*engine);
    const QString url = QStringLiteral("mms://127.0.0.1:%1/station").arg(FixtureServer::closedPort());
    QElapsedTimer clock;
    clock.start();
    engine->setUrl(url);
    // The wait allows 4000 ms, but the check below requires Ready within 2000 ms, both scaled.
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Ready, scaled(4000));
    QVERIFY2(clock.elapsed() <= scaled(2000), qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    QCOMPARE(engine->url(), url);  // the window's address, whatever was tried
    QVERIFY(!log.states.contains(PlayState::Stopped));
    QCOMPARE(engine->status().failure, PlaybackFailure::Unreachable);
}

void TestPlayerEngine::mmsTriesHttpFirst()
{
    // The binary protocol would not send an HTTP request at all; MMS over
    // HTTP asks the same host, port and path.
    auto engine = makeEngine();
    // The fixture server's own host and port, with no route for /live.asf: only the arrival of an
    // HTTP request matters here.
    const QString url = QStringLiteral("mms://%1/live.asf").arg(server.hostPort());
    engine->setUrl(url);
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(QStringLiteral("/live.asf")) > 0, scaled(1000));
    QCOMPARE(engine->url(), url);
    // Still trying or playing after the request, since no response yet decides the outcome.
    QVERIFY(engine->playState() != PlayState::Stopped);
    engine->stop();
    QCOMPARE(engine->playState(), PlayState::Stopped);
}

void TestPlayerEngine::pauseAndPlayAgain()
{
    auto engine = makeEngine();
    engine->setUrl(server.url(QStringLiteral("/live.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    engine->pause();
    // pause() and play() change the state synchronously, as stop() does.
    QCOMPARE(engine->playState(), PlayState::Paused);
    engine->play();
    QCOMPARE(engine->playState(), PlayState::Playing);
    // Baseline taken after resuming; more non-silent samples afterwards prove the audio really
    // resumed and did not just change state.
    const qint64 heard = tap->nonSilentSamples(engine.get());
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > heard, scaled(3000));
    engine->stop();
    QCOMPARE(engine->playState(), PlayState::Stopped);
    engine->play();  // from stopped: the address opens again
    // From Stopped, play() reopens the address, so it goes through Transitioning again rather than
    // straight to Playing.
    QCOMPARE(engine->playState(), PlayState::Transitioning);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
}

void TestPlayerEngine::anotherFactoryLeavesThreadsAlone()
{
    // The threads belong to the process's one libVLC: a second factory and
    // its engine going away must not end the worker of an engine that plays.
    auto engine = makeEngine();
    engine->setUrl(server.url(QStringLiteral("/live.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    {
        // A second factory and its engine live only inside this block, so both are destroyed at
        // the closing brace while the first engine keeps playing.
        EngineFactory others = vlcEngineFactory(tap->vlcOptions());
        auto other = others(EngineSettings{});
        other->setUrl(fixtureAudioPath("tone.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(other.get()) > 0, scaled(5000));
    }
    // This engine's worker is still there, neither joined nor left behind.
    QVERIFY(VlcRuntime::existing()->threads().running() >= 1);
    const qint64 heard = tap->nonSilentSamples(engine.get());
    // New audio from the first engine after the other was destroyed shows that its worker still
    // runs.
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > heard, scaled(3000));
    engine->stop();
    QCOMPARE(engine->playState(), PlayState::Stopped);
}

// QTEST_MAIN creates the application object whose event loop the QTRY waits and the engines'
// queued signals depend on.
QTEST_MAIN(TestPlayerEngine)
#include "test_player_engine.moc"
