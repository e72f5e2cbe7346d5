// One surah file and one station, each served the ways real servers and
// proxies serve them: with and without a length, chunked, cut part-way with
// and without a resume, stalled, with ICY headers at several metadata
// intervals and without. Through the real engine, and for the surah through
// the real Rec window: the states seen, what the server was asked (how
// often, which byte ranges), and that no part of a file is heard twice.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/StateLog.h"
#include "fixtures/TestContext.h"
#include "fixtures/TimeScale.h"
#include "frame/Forms.h"
#include "player/PlayerWidget.h"
#include "media/VlcFactory.h"
#include "windows/ChangeForm.h"
#include "windows/RecForm.h"

Q_DECLARE_METATYPE(PlaybackFailure)
Q_DECLARE_METATYPE(FixtureServer::Route)

namespace {

using B = FixtureServer::Behaviour;
using Framing = FixtureServer::Framing;
using Resume = FixtureServer::Resume;

// tone.mp3: 155 MPEG frames of 1152 stereo samples at 44.1 kHz.
constexpr qint64 kToneSamples = 155 * 1152 * 2;
constexpr qint64 kToneCut = 32391;  // bytes: about half the file
// libVLC may hold back the last frames of a cut stream.
constexpr qint64 kFrameSlack = 4 * 1152 * 2;

FixtureServer::Route toneRoute(B behaviour, Framing framing, Resume resume = Resume::Honour)
{
    FixtureServer::Route route;
    route.behaviour = behaviour;
    route.body = fixtureAudio("tone.mp3");
    route.contentType = "audio/mpeg";
    route.framing = framing;
    route.resume = resume;
    route.cutAfterBytes = kToneCut;
    route.stallAfterBytes = kToneCut;
    return route;
}

FixtureServer::Route stationRoute(int icyMetaInterval, bool icyBitrate)
{
    FixtureServer::Route route;
    route.behaviour = B::LiveStream;
    route.body = fixtureAudio("stream.mp3");
    route.contentType = "audio/mpeg";
    route.bytesPerSecond = 16000;
    route.icyMetaInterval = icyMetaInterval;
    route.streamTitle = "Fixture";
    route.icyBitrate = icyBitrate;
    return route;
}

const QString resumeRange = QStringLiteral("bytes=%1-").arg(kToneCut);

// The surah's rows, for the engine and for Rec alike.
void addFileRows()
{
    QTest::addColumn<FixtureServer::Route>("route");
    QTest::addColumn<PlayState>("endState");
    QTest::addColumn<PlaybackFailure>("failure");
    QTest::addColumn<QStringList>("ranges");  // of the requests after the first
    QTest::addColumn<bool>("heardWhole");     // every sample of the file, once
    QTest::addColumn<bool>("reconnects");     // the display said it was reconnecting

    const QStringList none;
    // Asked again from some byte past 0, as often as the short schedule allows.
    const QStringList again = {QStringLiteral("*")};
    QTest::newRow("with Content-Length")
        << toneRoute(B::File, Framing::Length) << PlayState::Stopped << PlaybackFailure::None << none << true
        << false;
    QTest::newRow("no length, closed at its end")
        << toneRoute(B::File, Framing::CloseDelimited) << PlayState::Stopped << PlaybackFailure::None << none
        << true << false;
    QTest::newRow("chunked")
        << toneRoute(B::File, Framing::Chunked) << PlayState::Stopped << PlaybackFailure::None << none << true
        << false;
    QTest::newRow("cut, resumed from the byte it stopped at")
        << toneRoute(B::CutMidBody, Framing::Length) << PlayState::Stopped << PlaybackFailure::None
        << QStringList{resumeRange} << true << true;
    QTest::newRow("cut, resume answered from the start (200): the part heard is skipped")
        << toneRoute(B::CutMidBody, Framing::Length, Resume::IgnoreRange) << PlayState::Stopped
        << PlaybackFailure::None << QStringList{resumeRange} << true << true;
    QTest::newRow("cut, resume refused (416): the file changed")
        << toneRoute(B::CutMidBody, Framing::Length, Resume::Refuse) << PlayState::Ready
        << PlaybackFailure::FileChanged << QStringList{resumeRange} << false << true;
    // A chunked body that lacks its last chunk is cut, not ended.
    QTest::newRow("chunked, cut, resumed")
        << toneRoute(B::CutMidBody, Framing::Chunked) << PlayState::Stopped << PlaybackFailure::None
        << QStringList{resumeRange} << true << true;
    QTest::newRow("no length, stalls")
        << toneRoute(B::StallMidBody, Framing::CloseDelimited) << PlayState::Ready
        << PlaybackFailure::ConnectionLost << again << false << true;
    QTest::newRow("chunked, stalls")
        << toneRoute(B::StallMidBody, Framing::Chunked) << PlayState::Ready << PlaybackFailure::ConnectionLost
        << again << false << true;
    // HTTP/1.0 without a length cannot tell a cut from the end: what
    // arrived is heard, and the file is not asked for again.
    QTest::newRow("no length, cut")
        << toneRoute(B::CutMidBody, Framing::CloseDelimited) << PlayState::Stopped << PlaybackFailure::None
        << none << false << false;
}

// A stall or a failure shows within this of the request: the stall (3 s
// here), the attempts to go on (3 s here) and the time to notice them.
constexpr int kEndBoundMs = 15000;

}  // namespace

class TestServerBehaviours : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fileThroughTheEngine_data() { addFileRows(); }
    void fileThroughTheEngine();
    void fileThroughRec_data() { addFileRows(); }
    void fileThroughRec();
    void stationThatDrops_data();
    void stationThatDrops();
    void stationThatStalls();

private:
    QString serve(const FixtureServer::Route& route)
    {
        const QString path = QStringLiteral("/quran3/21/%1.mp3").arg(++served_, 3, 10, QLatin1Char('0'));
        server_.setRoute(path, route);
        return path;
    }
    void checkRequests(const QString& path, const QStringList& laterRanges);
    // heardSome: something must have been heard, at least.
    void checkHeard(const MediaEngine* engine, bool heardWhole, bool heardSome);

    FixtureServer server_;
    std::shared_ptr<AudioTap> tap_ = std::make_shared<AudioTap>();
    EngineFactory engines_;
    int served_ = 0;
};

void TestServerBehaviours::initTestCase()
{
    VlcOptions options = tap_->vlcOptions();
    options.timing.stationPlan = {300, 1000, {600}, 60000};
    // A file that stays broken gives up after 3 s here, not 2 minutes.
    options.timing.filePlan = {300, 1000, {600}, 3000};
    options.fileSource.stallTimeoutMs = 3000;
    engines_ = vlcEngineFactory(options);
}

void TestServerBehaviours::checkRequests(const QString& path, const QStringList& laterRanges)
{
    const QStringList ranges = server_.ranges(path);
    QVERIFY2(!ranges.isEmpty(), "the file was asked for");
    // The first request asks for the whole file (libVLC says "bytes=0-"),
    // never for it again.
    QVERIFY2(ranges.first().isEmpty() || ranges.first() == QLatin1String("bytes=0-"), qPrintable(ranges.first()));
    if (laterRanges == QStringList{QStringLiteral("*")}) {
        QVERIFY2(ranges.size() >= 2, "asked again");
        for (const QString& range : ranges.mid(1))
            QVERIFY2(range.startsWith(QLatin1String("bytes=")) && range != QLatin1String("bytes=0-"), qPrintable(range));
        return;
    }
    QCOMPARE(ranges.mid(1), laterRanges);
}

void TestServerBehaviours::checkHeard(const MediaEngine* engine, bool heardWhole, bool heardSome)
{
    const qint64 samples = tap_->samples(engine);
    // Never more than the file holds: nothing was heard twice.
    QVERIFY2(samples <= kToneSamples, qPrintable(QStringLiteral("%1 samples").arg(samples)));
    if (heardWhole)
        QVERIFY2(samples >= kToneSamples - kFrameSlack, qPrintable(QStringLiteral("%1 samples").arg(samples)));
    else if (heardSome)
        QVERIFY(tap_->nonSilentSamples(engine) > 0);
}

void TestServerBehaviours::fileThroughTheEngine()
{
    QFETCH(FixtureServer::Route, route);
    QFETCH(PlayState, endState);
    QFETCH(PlaybackFailure, failure);
    QFETCH(QStringList, ranges);
    QFETCH(bool, heardWhole);
    QFETCH(bool, reconnects);
    const QString path = serve(route);

    PlayerSettings settings;
    settings.content = PlayerContent::FileOnDemand;
    auto engine = engines_(settings);
    StateLog log(*engine);
    QElapsedTimer clock;
    clock.start();
    engine->setUrl(server_.url(path));
    // A file changed on the server may be found so before a sound is heard.
    QTRY_VERIFY_WITH_TIMEOUT(log.states.contains(PlayState::Playing) || log.states.contains(PlayState::Ready),
                             scaled(8000));
    QTRY_VERIFY_WITH_TIMEOUT(engine->playState() == PlayState::Stopped || engine->playState() == PlayState::Ready,
                             scaled(kEndBoundMs + 5000));
    QVERIFY2(clock.elapsed() <= scaled(kEndBoundMs), qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    QCOMPARE(engine->playState(), endState);
    QCOMPARE(engine->status().failure, failure);
    QCOMPARE(log.states.contains(PlayState::Reconnecting), reconnects);
    QCOMPARE(log.states.count(PlayState::Stopped) + log.states.count(PlayState::Ready), 1);
    checkRequests(path, ranges);
    checkHeard(engine.get(), heardWhole, endState == PlayState::Stopped);
    QCOMPARE(server_.icyRequests(path), 0);  // a file's title is never read from its server
}

void TestServerBehaviours::fileThroughRec()
{
    QFETCH(FixtureServer::Route, route);
    QFETCH(PlayState, endState);
    QFETCH(PlaybackFailure, failure);
    QFETCH(QStringList, ranges);
    QFETCH(bool, heardWhole);
    QFETCH(bool, reconnects);

    Hosts hosts = testHosts();
    hosts.archive = server_.hostPort();
    TestApp app(hosts, engines_);
    app.forms->show(app.forms->change());
    app.forms->change().List1->setCurrentRow(0);  // folder 21
    app.forms->change().Command1->click();
    RecForm& rec = app.forms->Rec();
    const QString path = serve(route);
    rec.List1->setCurrentRow(served_ - 1);  // the surah whose number the path has
    MediaEngine& engine = rec.RecPlayer->engine();

    rec.Command4->click();
    QCOMPARE(rec.ReallyURL->text(), server_.url(path));
    StateLog log(engine);  // from here on, after the Play branch's own stop
    QTRY_VERIFY_WITH_TIMEOUT(log.states.contains(PlayState::Playing) || log.states.contains(PlayState::Ready),
                             scaled(8000));
    // Back to Idle by the watch, once the player reports the end.
    QTRY_COMPARE_WITH_TIMEOUT(rec.Command4->text(), RecForm::playCaption, scaled(kEndBoundMs + 5000));
    QVERIFY(rec.List1->isEnabled());
    QVERIFY(log.states.contains(endState));
    QCOMPARE(log.states.contains(PlayState::Reconnecting), reconnects);
    QCOMPARE(engine.status().failure, failure);
    checkRequests(path, ranges);
    checkHeard(&engine, heardWhole, endState == PlayState::Stopped);
}

void TestServerBehaviours::stationThatDrops_data()
{
    QTest::addColumn<FixtureServer::Route>("route");
    QTest::addColumn<bool>("rejoined");
    QTest::newRow("icy-br") << stationRoute(0, true) << true;
    QTest::newRow("titles every 8000 bytes") << stationRoute(8000, true) << true;
    QTest::newRow("titles every 32000 bytes, no icy-br") << stationRoute(32000, false) << true;
    // Nothing in the answer says broadcast: the window knows it plays a station.
    QTest::newRow("no ICY headers") << stationRoute(0, false) << true;
}

void TestServerBehaviours::stationThatDrops()
{
    QFETCH(FixtureServer::Route, route);
    QFETCH(bool, rejoined);
    const QString path = serve(route);
    auto engine = engines_(PlayerSettings{});
    engine->setUrl(server_.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(8000));
    QTRY_VERIFY_WITH_TIMEOUT(tap_->nonSilentSamples(engine.get()) > 0, scaled(4000));
    StateLog log(*engine);

    server_.dropConnections(path);
    if (rejoined) {
        // Rejoined where the broadcast now is: by the engine's schedule
        // (reading 11 meanwhile), or at once by libVLC's own ICY access.
        QTRY_VERIFY_WITH_TIMEOUT(server_.requestCount(path) >= 2, scaled(5000));
        QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(10000));
        QVERIFY(!log.states.contains(PlayState::Stopped) && !log.states.contains(PlayState::Ready));
        const qint64 heard = tap_->nonSilentSamples(engine.get());
        QTRY_VERIFY_WITH_TIMEOUT(tap_->nonSilentSamples(engine.get()) > heard, scaled(4000));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Stopped, scaled(5000));
        QVERIFY(!log.states.contains(PlayState::Reconnecting));
        QCOMPARE(server_.requestCount(path), 1);
    }
    engine->stop();
}

void TestServerBehaviours::stationThatStalls()
{
    const QString path = serve(stationRoute(16000, true));
    VlcOptions options = tap_->vlcOptions();
    options.timing.stationPlan = {300, 1000, {600}, 60000};
    options.timing.liveStallMs = 3000;
    auto engine = vlcEngineFactory(options)(PlayerSettings{});
    engine->setUrl(server_.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(8000));
    StateLog log(*engine);
    server_.holdLiveStreams(path, true);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Reconnecting, scaled(8000));
    server_.holdLiveStreams(path, false);
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(10000));
    QVERIFY(server_.requestCount(path) >= 2);
    engine->stop();
}

QTEST_MAIN(TestServerBehaviours)
#include "test_server_behaviours.moc"
