// A file on demand through the real engine: read by byte, it ends only at
// its end, goes on from the byte where a connection broke, and fails with
// a reason when it cannot. Real libVLC, real bytes from the local server,
// decoded audio counted by the tap.
#include <QTest>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/StateLog.h"
#include "fixtures/TimeScale.h"
#include "player/PlayerTexts.h"
#include "media/VlcFactory.h"

Q_DECLARE_METATYPE(FixtureServer::Framing)
Q_DECLARE_METATYPE(FixtureServer::Resume)

namespace {

// 10 s of MP3 (160 KB): longer than what is read ahead of the player here,
// so that a cut comes while it plays.
QByteArray longFile()
{
    const QByteArray five = fixtureAudio("stream.mp3");
    return five + five;
}

constexpr qint64 kSamplesPerSecond = 44100 * 2;

// The file paced at twice its bitrate, so that its connection is still open
// when the test breaks it (loopback's buffers would take it all at once).
FixtureServer::Route pacedRoute()
{
    FixtureServer::Route route;
    route.behaviour = FixtureServer::Behaviour::Trickle;
    route.body = longFile();
    route.contentType = "audio/mpeg";
    route.bytesPerSecond = 32000;
    return route;
}

}  // namespace

class TestPlayerFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup() { server->setListening(true); }  // after a case that failed while the server was away
    void playsToItsEnd_data();
    void playsToItsEnd();
    void cutGoesOnFromItsByte_data();
    void cutGoesOnFromItsByte();
    void serverAwayIsWaitedFor();
    void pauseOutlastsTheConnection();
    void notFoundSaysSo();

private:
    std::unique_ptr<MediaEngine> makeEngine() const
    {
        VlcOptions options = tap->vlcOptions();
        // A small read-ahead (6 s in all), so that the file does not fit in it.
        options.fileSource.bufferBytes = 32 * 1024;
        options.fileReadAheadKiB = 64;
        options.fileSource.stallTimeoutMs = 3000;
        EngineSettings settings;
        settings.content = PlayerContent::FileOnDemand;
        return vlcEngineFactory(options)(settings);
    }
    QString serve(const QString& path, FixtureServer::Behaviour behaviour, FixtureServer::Framing framing,
                  FixtureServer::Resume resume = FixtureServer::Resume::Honour, qint64 cutAfter = 0)
    {
        FixtureServer::Route route;
        route.behaviour = behaviour;
        route.body = longFile();
        route.contentType = "audio/mpeg";
        route.framing = framing;
        route.resume = resume;
        route.cutAfterBytes = cutAfter;
        server->setRoute(path, route);
        return server->url(path);
    }
    // Samples a whole play of the file gives (once per run).
    qint64 wholeFileSamples();

    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    std::unique_ptr<FixtureServer> server;
    qint64 wholeSamples_ = 0;
};

void TestPlayerFiles::initTestCase()
{
    server = std::make_unique<FixtureServer>();
}

qint64 TestPlayerFiles::wholeFileSamples()
{
    if (wholeSamples_ > 0)
        return wholeSamples_;
    auto engine = makeEngine();
    engine->setUrl(serve(QStringLiteral("/whole.mp3"), FixtureServer::Behaviour::File,
                         FixtureServer::Framing::Length));
    if (QTest::qWaitFor([&] { return engine->playState() == PlayState::Stopped; }, scaled(30000)))
        wholeSamples_ = tap->samples(engine.get());
    return wholeSamples_;
}

void TestPlayerFiles::playsToItsEnd_data()
{
    QTest::addColumn<FixtureServer::Framing>("framing");
    QTest::newRow("Content-Length") << FixtureServer::Framing::Length;
    QTest::newRow("no length, closed at the end") << FixtureServer::Framing::CloseDelimited;
    QTest::newRow("chunked") << FixtureServer::Framing::Chunked;
}

void TestPlayerFiles::playsToItsEnd()
{
    QFETCH(FixtureServer::Framing, framing);
    const qint64 whole = wholeFileSamples();
    QVERIFY2(whole > 9 * kSamplesPerSecond, "the whole file played");
    auto engine = makeEngine();
    StateLog log(*engine);
    const QString path = QStringLiteral("/end-%1.mp3").arg(int(framing));
    engine->setUrl(serve(path, FixtureServer::Behaviour::File, framing));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(30000));
    QVERIFY(!log.states.contains(PlayState::Reconnecting));
    QVERIFY(!log.states.contains(PlayState::Ready));
    // All of it, once: within a tenth of a second of a whole play.
    QVERIFY2(qAbs(tap->samples(engine.get()) - whole) < kSamplesPerSecond / 10,
             qPrintable(QStringLiteral("%1 against %2").arg(tap->samples(engine.get())).arg(whole)));
}

void TestPlayerFiles::cutGoesOnFromItsByte_data()
{
    QTest::addColumn<FixtureServer::Framing>("framing");
    QTest::addColumn<FixtureServer::Resume>("resume");
    QTest::addColumn<bool>("heardToTheEnd");
    using F = FixtureServer::Framing;
    using R = FixtureServer::Resume;
    QTest::newRow("206, with a length") << F::Length << R::Honour << true;
    QTest::newRow("206, chunked") << F::Chunked << R::Honour << true;
    QTest::newRow("range ignored: the part heard is skipped") << F::Length << R::IgnoreRange << true;
    QTest::newRow("416: the file changed") << F::Length << R::Refuse << false;
}

void TestPlayerFiles::cutGoesOnFromItsByte()
{
    QFETCH(FixtureServer::Framing, framing);
    QFETCH(FixtureServer::Resume, resume);
    QFETCH(bool, heardToTheEnd);
    const qint64 whole = wholeFileSamples();
    QVERIFY(whole > 0);
    auto engine = makeEngine();
    StateLog log(*engine);
    const QString path = QStringLiteral("/cut-%1-%2.mp3").arg(int(framing)).arg(int(resume));
    const qint64 cutAt = 120'000;  // about 7.5 s in
    engine->setUrl(serve(path, FixtureServer::Behaviour::CutMidBody, framing, resume, cutAt));
    if (!heardToTheEnd) {
        QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Ready, scaled(30000));
        QCOMPARE(engine->status().failure, PlaybackFailure::FileChanged);
        QVERIFY(engine->status().failedAtMs > 0);
        QVERIFY(!log.states.contains(PlayState::Stopped));
        return;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(engine->playState() == PlayState::Stopped, qPrintable(playerStatusText(engine->status())),
                              scaled(30000));
    QVERIFY(!log.states.contains(PlayState::Ready));
    // Asked again from the byte where it broke, never from the start.
    const QStringList ranges = server->ranges(path);
    QVERIFY2(ranges.size() >= 2, qPrintable(ranges.join(QLatin1Char('|'))));
    QCOMPARE(ranges.last(), QStringLiteral("bytes=%1-").arg(cutAt));
    // Neither a repeat nor a gap.
    QVERIFY2(qAbs(tap->samples(engine.get()) - whole) < kSamplesPerSecond / 10,
             qPrintable(QStringLiteral("%1 against %2").arg(tap->samples(engine.get())).arg(whole)));
}

void TestPlayerFiles::serverAwayIsWaitedFor()
{
    // The server goes away part-way, for 5 s: the display says it is
    // reconnecting, and the file goes on within 3 s of the server's return,
    // with nothing heard twice or lost.
    const qint64 whole = wholeFileSamples();
    QVERIFY(whole > 0);
    auto engine = makeEngine();
    const QString path = QStringLiteral("/away.mp3");
    server->setRoute(path, pacedRoute());
    engine->setUrl(server->url(path));
    QTRY_VERIFY_WITH_TIMEOUT(tap->samples(engine.get()) > kSamplesPerSecond, scaled(10000));
    server->setListening(false);
    server->dropConnections(path);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Reconnecting, scaled(10000));
    QCOMPARE(playerStatusText(engine->status()), QStringLiteral("جارٍ إعادة الاتصال…"));
    const int requestsWhileAway = server->requestCount(path);
    QTest::qWait(5000);  // the server is away for this long: the outage itself
    QCOMPARE(engine->playState(), PlayState::Reconnecting);
    QCOMPARE(server->requestCount(path), requestsWhileAway);  // refused: nothing reached it
    server->setListening(true);
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount(path) > requestsWhileAway, scaled(3000));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(30000));
    // Asked again from a byte past 0 (this server answers with the whole
    // file, and the part already received is skipped).
    QVERIFY(server->ranges(path).last().startsWith(QLatin1String("bytes=")));
    QVERIFY(server->ranges(path).last() != QStringLiteral("bytes=0-"));
    QVERIFY2(qAbs(tap->samples(engine.get()) - whole) < kSamplesPerSecond / 10,
             qPrintable(QStringLiteral("%1 against %2").arg(tap->samples(engine.get())).arg(whole)));
}

void TestPlayerFiles::pauseOutlastsTheConnection()
{
    // Paused while the server closes the idle connection: Play goes on from
    // where it was paused.
    const qint64 whole = wholeFileSamples();
    QVERIFY(whole > 0);
    auto engine = makeEngine();
    const QString path = QStringLiteral("/paused.mp3");
    server->setRoute(path, pacedRoute());
    engine->setUrl(server->url(path));
    QTRY_VERIFY_WITH_TIMEOUT(tap->samples(engine.get()) > 3 * kSamplesPerSecond, scaled(10000));
    engine->pause();
    QCOMPARE(engine->playState(), PlayState::Paused);
    QTRY_COMPARE_WITH_TIMEOUT(server->openConnections(path), 1, scaled(3000));
    server->dropConnections(path);
    QTRY_COMPARE_WITH_TIMEOUT(server->openConnections(path), 0, scaled(3000));
    engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(30000));
    // Asked again from a byte past 0 (this server answers with the whole
    // file, and the part already heard is skipped).
    QVERIFY2(server->ranges(path).size() >= 2, "asked again for the rest");
    QVERIFY(server->ranges(path).last().startsWith(QLatin1String("bytes=")));
    QVERIFY(server->ranges(path).last() != QStringLiteral("bytes=0-"));
    QVERIFY2(qAbs(tap->samples(engine.get()) - whole) < kSamplesPerSecond / 10,
             qPrintable(QStringLiteral("%1 against %2").arg(tap->samples(engine.get())).arg(whole)));
}

void TestPlayerFiles::notFoundSaysSo()
{
    auto engine = makeEngine();
    engine->setUrl(server->url(QStringLiteral("/no-such-surah.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Ready, scaled(5000));
    QCOMPARE(engine->status().failure, PlaybackFailure::NotFound);
}

QTEST_MAIN(TestPlayerFiles)
#include "test_player_files.moc"
