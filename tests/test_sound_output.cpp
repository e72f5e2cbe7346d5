// The sound server going away while the player plays, and coming back: a
// private PulseAudio with a null sink, killed and started again by the
// test. The display says so at once; the sound returns by itself, a
// station where it now is, a surah where it was; a server that stays away
// ends as a failure. What reaches the sink is recorded and checked.
#include <QElapsedTimer>
#include <QTest>

#include "fixtures/FixtureServer.h"
#include "fixtures/SoundServer.h"
#include "fixtures/StateLog.h"
#include "fixtures/TimeScale.h"
#include "player/PlayerTexts.h"
#include "media/VlcFactory.h"

Q_DECLARE_METATYPE(PlaybackFailure)

namespace {

// From the sound server's return to sound in its sink.
constexpr int kSoundBackWithinMs = 5000;
// From its loss to the display saying so: at once, within libVLC's next
// blocks of sound.
constexpr int kLossShownWithinMs = 2000;

QByteArray longSurah()
{
    // About a minute: the same MP3 frames one after another.
    return fixtureAudio("stream.mp3").repeated(12);
}

}  // namespace

class TestSoundOutput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void soundComesBack_data();
    void soundComesBack();
    void serverThatStaysAwayEndsAsFailure();

private:
    std::unique_ptr<MediaEngine> playUntilHeard(const VlcOptions& options, const QString& path);

    SoundServer sound_;
    FixtureServer server_;
};

void TestSoundOutput::initTestCase()
{
    QVERIFY2(sound_.start(), "the private sound server starts");
    // libVLC's PulseAudio output finds the server through the environment.
    qputenv("PULSE_SERVER", sound_.address().toUtf8());
    server_.serveLiveStream(QStringLiteral("/station.mp3"), fixtureAudio("stream.mp3"), 16000);
    server_.serveFile(QStringLiteral("/surah.mp3"), longSurah(), "audio/mpeg");
}

std::unique_ptr<MediaEngine> TestSoundOutput::playUntilHeard(const VlcOptions& options, const QString& path)
{
    // What the window would say it plays.
    EngineSettings settings;
    settings.content = path == QLatin1String("/surah.mp3") ? PlayerContent::FileOnDemand : PlayerContent::LiveStation;
    auto engine = vlcEngineFactory(options)(settings);
    if (!sound_.startRecording())
        return nullptr;
    engine->setUrl(server_.url(path));
    if (!QTest::qWaitFor([&] { return engine->playState() == PlayState::Playing; }, scaled(8000)) ||
        !QTest::qWaitFor([&] { return sound_.loudFrames() > 4410; }, scaled(8000)))
        return nullptr;
    return engine;
}

void TestSoundOutput::soundComesBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<PlayState>("waitingState");
    QTest::newRow("station") << "/station.mp3" << PlayState::Reconnecting;
    QTest::newRow("surah") << "/surah.mp3" << PlayState::Paused;
}

void TestSoundOutput::soundComesBack()
{
    QFETCH(QString, path);
    QFETCH(PlayState, waitingState);
    QVERIFY(sound_.start());
    VlcOptions options;
    options.audioOutput = QStringLiteral("pulse");
    auto engine = playUntilHeard(options, path);
    QVERIFY2(engine, "played into the sound server");
    if (path == QLatin1String("/surah.mp3"))
        QTRY_VERIFY_WITH_TIMEOUT(engine->status().timeMs >= 3000, scaled(8000));
    const long long heardUntilMs = engine->status().timeMs;
    const int requests = server_.requestCount(path);

    StateLog log(*engine);
    // The earliest point of the file heard once the sound is back.
    long long earliestAfterMs = -1;
    connect(engine.get(), &MediaEngine::statusChanged, this, [&] {
        const PlaybackStatus status = engine->status();
        if (status.playState == PlayState::Playing && log.states.size() > 1 && status.timeMs > 0 &&
            (earliestAfterMs < 0 || status.timeMs < earliestAfterMs))
            earliestAfterMs = status.timeMs;
    });
    sound_.kill();
    QTRY_VERIFY_WITH_TIMEOUT(engine->status().soundOutputLost, scaled(kLossShownWithinMs));
    QCOMPARE(engine->playState(), waitingState);
    QCOMPARE(playerStatusText(engine->status()), QStringLiteral("انقطع مخرج الصوت، جارٍ انتظار عودته…"));

    QVERIFY(sound_.start());
    QElapsedTimer back;
    back.start();
    QVERIFY(sound_.startRecording());
    QTRY_VERIFY_WITH_TIMEOUT(sound_.loudFrames() > 4410, qMax<qint64>(1, scaled(kSoundBackWithinMs) - back.elapsed()));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Playing, scaled(5000));
    QVERIFY(!engine->status().soundOutputLost);
    // While it was away, the display never said "playing".
    QCOMPARE(log.states.first(), PlayState::Playing);
    QVERIFY(!log.states.mid(1, log.states.size() - 2).contains(PlayState::Playing));
    QVERIFY(server_.requestCount(path) > requests);
    if (path == QLatin1String("/surah.mp3")) {
        // Where it was, not from its start.
        QVERIFY2(earliestAfterMs >= heardUntilMs - 1000,
                 qPrintable(QStringLiteral("%1 ms after %2 ms").arg(earliestAfterMs).arg(heardUntilMs)));
    }
    engine->stop();
}

void TestSoundOutput::serverThatStaysAwayEndsAsFailure()
{
    QVERIFY(sound_.start());
    VlcOptions options;
    options.audioOutput = QStringLiteral("pulse");
    options.timing.soundOutputForMs = 3000;
    auto engine = playUntilHeard(options, QStringLiteral("/station.mp3"));
    QVERIFY2(engine, "played into the sound server");
    sound_.kill();
    QTRY_VERIFY_WITH_TIMEOUT(engine->status().soundOutputLost, scaled(kLossShownWithinMs));
    QTRY_COMPARE_WITH_TIMEOUT(engine->playState(), PlayState::Ready, scaled(10000));
    QCOMPARE(engine->status().failure, PlaybackFailure::NoSoundOutput);
    QCOMPARE(playerStatusText(engine->status()), QStringLiteral("تعذّر الوصول إلى مخرج الصوت"));
}

QTEST_MAIN(TestSoundOutput)
#include "test_sound_output.moc"
