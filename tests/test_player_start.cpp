// libVLC held back while the program's first window is drawn: an engine made
// meanwhile takes its address at once and plays it when libVLC is let start,
// or when the hold runs out. Each case needs a process whose libVLC has not
// started yet, so the cases run as separate processes (see player.cmake).
#include <QElapsedTimer>
#include <QTest>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/TimeScale.h"
#include "media/VlcFactory.h"

class TestPlayerStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldUntilReleased();
    void holdRunsOut();

private:
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
};

void TestPlayerStart::heldUntilReleased()
{
    holdVlcStart();
    const EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
    auto engine = engines(EngineSettings{});
    engine->setUrl(fixtureAudioPath("tone.wav"));
    QCOMPARE(engine->playState(), PlayState::Transitioning);

    // Half the hold goes by with the events running: nothing starts.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < kVlcStartHoldMs / 2)
        QTest::qWait(10);
    QCOMPARE(vlcInstanceCreationSeconds(), 0.0);
    QCOMPARE(tap->samples(engine.get()), qint64(0));
    QCOMPARE(engine->playState(), PlayState::Transitioning);

    releaseVlcStart();
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > 4410, scaled(5000));
    QVERIFY(vlcInstanceCreationSeconds() > 0);
}

void TestPlayerStart::holdRunsOut()
{
    // A program that never says its window was drawn still gets its sound.
    holdVlcStart();
    QElapsedTimer clock;
    clock.start();
    const EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
    auto engine = engines(EngineSettings{});
    engine->setUrl(fixtureAudioPath("tone.wav"));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(engine.get()) > 4410, scaled(5000));
    QVERIFY2(clock.elapsed() >= kVlcStartHoldMs - 50, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestPlayerStart)
#include "test_player_start.moc"
