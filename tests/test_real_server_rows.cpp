// The player engine against a real Icecast 2: a surah file cut by a server
// restart (short and long), a missing file, station titles in UTF-8 and
// Windows-1256, and a station whose server restarts mid-listen. Each row
// checks what the engine shows, what the server saw (its access log) and
// what reached the sink (position marks: no repeat, no skip).
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "fixtures/AudioTap.h"
#include "fixtures/IcecastServer.h"
#include "fixtures/PositionMarks.h"
#include "fixtures/StateLog.h"
#include "fixtures/TimeScale.h"
#include "player/PlayerTexts.h"
#include "media/VlcFactory.h"

namespace {

const QString kFilePath = QStringLiteral("/quran3/21/001.mp3");
const QString kLiveMount = QStringLiteral("/live.mp3");
const QString kCp1256Mount = QStringLiteral("/cp.mp3");
constexpr int kFileSeconds = 40;
// A loop of whole mark cycles, so that the marks go on up across it.
constexpr int kLiveSeconds = 2 * kMarkCount;
const QString kReconnectingText = QStringLiteral("جارٍ إعادة الاتصال…");

QString describe(const MarkReader::Results& marks)
{
    QStringList heard;
    for (qint64 second : marks.heard)
        heard << QString::number(second);
    QStringList repeated;
    for (qint64 second : marks.repeated)
        repeated << QString::number(second);
    QStringList skipped;
    for (qint64 second : marks.skipped)
        skipped << QString::number(second);
    return QStringLiteral("heard [%1] repeated [%2] skipped [%3] silent %4 s")
        .arg(heard.join(u' '), repeated.join(u' '), skipped.join(u' '))
        .arg(marks.silentSeconds, 0, 'f', 1);
}

QString describe(const QList<PlayState>& states)
{
    QStringList numbers;
    for (PlayState state : states)
        numbers << QString::number(numberOf(state));
    return numbers.join(u' ');
}

}  // namespace

class TestRealServerRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void surahCutByARestartPlaysOn_data();
    void surahCutByARestartPlaysOn();
    void missingSurahSaysNotFound();
    void stationShowsItsTitle_data();
    void stationShowsItsTitle();
    void stationComesBackAfterARestart();

private:
    std::unique_ptr<MediaEngine> makeFileEngine() const
    {
        VlcOptions options = tap->vlcOptions();
        // 128 KiB read ahead in all (8 s of the 640 KB file), so that the
        // cut comes while it plays, not after the whole file was read.
        options.fileSource.bufferBytes = 64 * 1024;
        options.fileReadAheadKiB = 64;
        EngineSettings settings;
        settings.content = PlayerContent::FileOnDemand;
        return vlcEngineFactory(options)(settings);
    }
    std::unique_ptr<MediaEngine> makeStationEngine() const
    {
        EngineSettings settings;
        settings.content = PlayerContent::LiveStation;
        return vlcEngineFactory(tap->vlcOptions())(settings);
    }
    // Access-log lines for `path` from index `from` on, with `status` (0: any).
    int countInLog(const QString& path, qsizetype from = 0, int status = 0) const
    {
        const QList<IcecastServer::AccessEntry> log = icecast->accessLog();
        int count = 0;
        for (qsizetype i = from; i < log.size(); ++i) {
            if (log[i].path == path.toUtf8() && (status == 0 || log[i].status == status))
                ++count;
        }
        return count;
    }
    QString logLines(const QString& path) const
    {
        QStringList lines;
        for (const IcecastServer::AccessEntry& entry : icecast->accessLog()) {
            if (entry.path == path.toUtf8())
                lines << QStringLiteral("%1 %2 %3B %4s").arg(QString::fromUtf8(entry.method)).arg(entry.status)
                             .arg(entry.bytesSent).arg(entry.seconds);
        }
        return lines.join(QStringLiteral(" | "));
    }

    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    std::unique_ptr<IcecastServer> icecast;
    qint64 fileSize = 0;
};

void TestRealServerRows::initTestCase()
{
    IcecastServer::Settings settings;
    settings.mountCharsets.insert(kCp1256Mount, "cp1256");
    // On loopback the kernel would take the whole surah into the socket's
    // send buffer at once (Icecast is then done with it): a small buffer
    // keeps the server sending as the player reads, so a restart cuts it.
    settings.sendBufferBytes = 8192;
    // A burst of about a second: a new listener of a station then holds
    // little more than that ahead of what it plays, so that a 3 s restart
    // outlasts it (with Icecast's 4 s burst the player plays on through it).
    settings.burstSizeBytes = 16384;
    icecast = std::make_unique<IcecastServer>(settings);
    QVERIFY(icecast->start());
    const QString fileMarks = positionMarkedMp3(kFileSeconds);
    const QString liveMarks = positionMarkedMp3(kLiveSeconds);
    QVERIFY(!fileMarks.isEmpty() && !liveMarks.isEmpty());
    const QByteArray bytes = positionMarkedMp3Bytes(kFileSeconds);
    fileSize = bytes.size();
    QVERIFY(fileSize > kFileSeconds * 16000 * 9 / 10);
    QVERIFY(icecast->addFile(kFilePath.mid(1), bytes));
    QVERIFY(icecast->startSource(kLiveMount, liveMarks));
    QVERIFY(icecast->startSource(kCp1256Mount, liveMarks));
}

void TestRealServerRows::surahCutByARestartPlaysOn_data()
{
    QTest::addColumn<int>("awayMs");
    // Icecast takes about a second to end: the shortest time away there is.
    QTest::newRow("server away 1 s") << 1000;
    // Longer than what was read ahead: the sink runs dry, the player waits.
    QTest::newRow("server away 20 s") << 20000;
}

void TestRealServerRows::surahCutByARestartPlaysOn()
{
    QFETCH(int, awayMs);
    auto engine = makeFileEngine();
    StateLog log(*engine);
    tap->readMarks(engine.get());
    engine->setUrl(icecast->url(kFilePath));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    // Let it play 12 s: the cut then comes in the middle of the file.
    QVERIFY2(QTest::qWaitFor([&] { return tap->marks(engine.get()).heard.size() > 12; }, scaled(25000)),
             qPrintable(describe(tap->marks(engine.get()))));

    // For the long outage: what the engine showed and whether the sink had
    // run dry, seen twice while the server was away (at its return the
    // engine may already have reconnected).
    qint64 samplesWhileAway[2] = {-1, -1};
    PlayState stateWhileAway = PlayState::Undefined;
    QString textWhileAway;
    if (awayMs > 5000) {
        QTimer::singleShot(awayMs - 3000, engine.get(), [&] { samplesWhileAway[0] = tap->samples(engine.get()); });
        QTimer::singleShot(awayMs - 1000, engine.get(), [&] {
            samplesWhileAway[1] = tap->samples(engine.get());
            stateWhileAway = engine->playState();
            textWhileAway = playerStatusText(engine->status());
        });
    }
    // The player may ask again as soon as the server listens, before
    // restart() returns: what follows is counted from before the restart.
    const qsizetype logAtReturn = icecast->accessLog().size();
    QVERIFY(icecast->restart(awayMs));
    QElapsedTimer sinceReturn;
    sinceReturn.start();

    if (awayMs > 5000) {
        // Away far longer than its read-ahead: it says it is reconnecting.
        QVERIFY2(log.states.contains(PlayState::Reconnecting), qPrintable(describe(log.states)));
        QCOMPARE(stateWhileAway, PlayState::Reconnecting);
        QCOMPARE(textWhileAway, kReconnectingText);
        // How much was read ahead (the kernel's socket buffers on loopback
        // grow with the load) decides whether the listener heard the outage.
        if (samplesWhileAway[0] == samplesWhileAway[1]) {
            // It did: heard again soon after the server is back (its retries are 2 s apart).
            QVERIFY2(QTest::qWaitFor([&] { return tap->samples(engine.get()) > samplesWhileAway[1]; }, scaled(3000)),
                     qPrintable(QStringLiteral("state %1, %2 ms after the return")
                                    .arg(numberOf(engine->playState()))
                                    .arg(sinceReturn.elapsed())));
            qInfo("heard again %lld ms after the server's return", sinceReturn.elapsed());
        } else {
            qInfo("what was read ahead outlasted the outage: %lld then %lld samples", samplesWhileAway[0],
                  samplesWhileAway[1]);
        }
    }

    QTRY_VERIFY2_WITH_TIMEOUT(engine->playState() == PlayState::Stopped,
                              qPrintable(playerStatusText(engine->status()) + QStringLiteral(" states ") +
                                         describe(log.states)),
                              scaled(60000));
    QVERIFY2(!log.states.contains(PlayState::Ready), qPrintable(describe(log.states)));
    QCOMPARE(engine->status().failure, PlaybackFailure::None);

    const MarkReader::Results marks = tap->marks(engine.get());
    qInfo("states %s; %s", qPrintable(describe(log.states)), qPrintable(describe(marks)));
    QVERIFY2(marks.repeated.isEmpty(), qPrintable(describe(marks)));
    QVERIFY2(marks.skipped.isEmpty(), qPrintable(describe(marks)));
    QVERIFY2(marks.heard.size() >= kFileSeconds - 1, qPrintable(describe(marks)));
    QCOMPARE(marks.heard, consecutiveSeconds(0, marks.heard.size()));
    if (awayMs < 5000)
        QVERIFY2(marks.silentSeconds <= 0.5, qPrintable(describe(marks)));

    // The new server was asked for the rest, from a byte past the start.
    QVERIFY2(QTest::qWaitFor([&] { return countInLog(kFilePath, logAtReturn, 206) >= 1; }, scaled(5000)),
             qPrintable(logLines(kFilePath)));
    const QList<IcecastServer::AccessEntry> entries = icecast->accessLog();
    for (qsizetype i = logAtReturn; i < entries.size(); ++i) {
        if (entries[i].path == kFilePath.toUtf8() && entries[i].status == 206)
            QVERIFY2(entries[i].bytesSent < fileSize * 3 / 4, qPrintable(logLines(kFilePath)));
    }
    qInfo("access log: %s", qPrintable(logLines(kFilePath)));
}

void TestRealServerRows::missingSurahSaysNotFound()
{
    auto engine = makeFileEngine();
    engine->setUrl(icecast->url(QStringLiteral("/quran3/21/999.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Ready, scaled(5000));
    QCOMPARE(engine->status().failure, PlaybackFailure::NotFound);
    QCOMPARE(playerStatusText(engine->status()), QStringLiteral("الملف غير موجود على الخادم"));
    QVERIFY(QTest::qWaitFor([&] { return countInLog(QStringLiteral("/quran3/21/999.mp3"), 0, 404) >= 1; },
                            scaled(5000)));
}

void TestRealServerRows::stationShowsItsTitle_data()
{
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QByteArray>("titleBytes");
    QTest::addColumn<QString>("expected");
    const QString fatiha = QStringLiteral("سورة الفاتحة");
    QTest::newRow("UTF-8") << kLiveMount << fatiha.toUtf8() << fatiha;
    // Icecast passes the bytes on unchanged: the player gets Windows-1256
    // and must read it itself (Qt has no codec for it without ICU).
    QTest::newRow("Windows-1256") << kCp1256Mount << QByteArray("\xd3\xe6\xd1\xc9 \xc7\xe1\xdd\xc7\xca\xcd\xc9")
                                  << fatiha;
}

void TestRealServerRows::stationShowsItsTitle()
{
    QFETCH(QString, mount);
    QFETCH(QByteArray, titleBytes);
    QFETCH(QString, expected);
    auto engine = makeStationEngine();
    engine->setUrl(icecast->url(mount));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(10000));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > 44100, scaled(10000));
    QCOMPARE(playerStatusText(engine->status()), QStringLiteral("جارٍ التشغيل"));
    QVERIFY(QTest::qWaitFor([&] { return icecast->listeners(mount) >= 1; }, scaled(5000)));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(icecast->setTitle(mount, titleBytes));
    // The raw title is read from the server at most every 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(engine->status().nowPlaying, expected, scaled(40000));
    qInfo("title shown %lld ms after it was set", clock.elapsed());
    QCOMPARE(engine->playState(), PlayState::Playing);
}

void TestRealServerRows::stationComesBackAfterARestart()
{
    auto engine = makeStationEngine();
    StateLog log(*engine);
    tap->readMarks(engine.get());
    engine->setUrl(icecast->url(kLiveMount));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(10000));
    QVERIFY2(QTest::qWaitFor([&] { return tap->marks(engine.get()).heard.size() >= 3; }, scaled(10000)),
             qPrintable(describe(tap->marks(engine.get()))));

    const qsizetype heardAtCut = tap->marks(engine.get()).heard.size();
    bool reconnectingShown = false;
    QString textWhileAway;
    QTimer::singleShot(2500, engine.get(), [&] {
        reconnectingShown = engine->playState() == PlayState::Reconnecting;
        textWhileAway = playerStatusText(engine->status());
    });
    // A timeline of the outage, for the report when a check fails.
    QStringList timeline;
    QElapsedTimer sinceCut;
    sinceCut.start();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        timeline << QStringLiteral("%1ms:s%2:%3").arg(sinceCut.elapsed()).arg(numberOf(engine->playState()))
                        .arg(tap->samples(engine.get()) / 8820);
    });
    probe.start(250);
    // Whether the sink had run dry while the server was away.
    qint64 samplesWhileAway[2] = {-1, -1};
    QTimer::singleShot(1500, engine.get(), [&] { samplesWhileAway[0] = tap->samples(engine.get()); });
    QTimer::singleShot(2500, engine.get(), [&] { samplesWhileAway[1] = tap->samples(engine.get()); });
    QVERIFY(icecast->restart(3000));
    timeline << QStringLiteral("back");
    const auto printTimeline = qScopeGuard([&] {
        probe.stop();
        qInfo("timeline (ms:state:decoded tenths) %s", qPrintable(timeline.join(u' ')));
    });
    // restart() returns once the server and its sources are back.
    QElapsedTimer sinceBack;
    sinceBack.start();
    const qsizetype logAtBack = icecast->accessLog().size();
    QVERIFY2(log.states.contains(PlayState::Reconnecting), qPrintable(describe(log.states)));
    QVERIFY2(reconnectingShown, qPrintable(textWhileAway));
    QCOMPARE(textWhileAway, kReconnectingText);

    // The sink had run dry: the time to the first new sample is the real wait.
    QVERIFY2(samplesWhileAway[0] == samplesWhileAway[1], qPrintable(timeline.join(u' ')));
    QVERIFY2(QTest::qWaitFor([&] { return tap->samples(engine.get()) > samplesWhileAway[1]; }, scaled(3000)),
             qPrintable(QStringLiteral("state %1 after %2 ms; states %3")
                            .arg(numberOf(engine->playState()))
                            .arg(sinceBack.elapsed())
                            .arg(describe(log.states))));
    const qint64 heardAfterMs = sinceBack.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    qInfo("heard again %lld ms after the server was back; playing after %lld ms; states %s", heardAfterMs,
          sinceBack.elapsed(), qPrintable(describe(log.states)));
    // A few seconds of the new stream, in order. The server's source began
    // its file again with the restart, so the station itself goes back to
    // its first mark there: one step back is the station's, not a replay.
    QVERIFY2(QTest::qWaitFor([&] { return tap->marks(engine.get()).heard.size() >= heardAtCut + 3; },
                             scaled(10000)),
             qPrintable(describe(tap->marks(engine.get()))));
    const MarkReader::Results marks = tap->marks(engine.get());
    // Two runs of consecutive seconds at most: before the cut, and the new stream.
    qsizetype breaks = 0;
    for (qsizetype i = 1; i < marks.heard.size(); ++i)
        breaks += marks.heard[i] != marks.heard[i - 1] + 1 ? 1 : 0;
    // (Whether the reader counts that step as a repeat or a skip depends on
    // how far the station had got: it is the one break either way.)
    QVERIFY2(breaks <= 1, qPrintable(describe(marks)));
    QCOMPARE(engine->playState(), PlayState::Playing);

    // The second request is logged when that listener leaves.
    probe.stop();
    engine->stop();
    engine.reset();
    QVERIFY2(QTest::qWaitFor([&] { return countInLog(kLiveMount, logAtBack, 200) >= 1; }, scaled(5000)),
             qPrintable(logLines(kLiveMount)));
    qInfo("access log: %s", qPrintable(logLines(kLiveMount)));
}

QTEST_MAIN(TestRealServerRows)
#include "test_real_server_rows.moc"
