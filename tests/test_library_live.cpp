// A surah on demand from end to end with the real libVLC player and a local
// archive: the chooser, Rec's Play, the address the server is asked for, real
// decoded samples, and the watch that brings the window back to Idle.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <optional>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/TestContext.h"
#include "fixtures/TimeScale.h"
#include "frame/Forms.h"
#include "player/PlayerTexts.h"
#include "player/PlayerWidget.h"
#include "media/VlcFactory.h"
#include "windows/ChangeForm.h"
#include "windows/RecForm.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int openTimeoutMs = 15000;

Hosts hostsFor(const FixtureServer& server)
{
    Hosts hosts = testHosts();
    hosts.archive = server.hostPort();
    return hosts;
}

// The program's windows on the real player, with the local archive as the
// recitation archive and a tap in place of the sound device.
struct LiveLibrary {
    FixtureServer server;
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    TestApp app{hostsFor(server), vlcEngineFactory(tap->vlcOptions())};

    // Recordings button, then OK on the reciter at `row`: Rec is on screen.
    RecForm& chooseReciter(int row)
    {
        ChangeForm& change = app.forms->change();
        app.forms->show(change);
        change.List1->setCurrentRow(row);
        change.Command1->click();
        return app.forms->Rec();
    }
};

bool isIdle(const RecForm& rec)
{
    return rec.Command4->text() == RecForm::playCaption && rec.List1->isEnabled() && rec.Command5->isHidden();
}

// Notes when the player reports that nothing plays, and at which of the
// watch's later ticks the window was Idle.
struct EndWatcher {
    std::optional<Clock::time_point> reportAt;
    std::optional<Clock::time_point> idleAt;
    int ticksAfterReport = 0;
    PlaybackFailure failureAtReport = PlaybackFailure::None;
    QString displayAtReport;  // the player's status line when it reported

    EndWatcher(RecForm& rec, PlayState reportedState)
    {
        MediaEngine& engine = rec.RecPlayer->engine();
        // Connected after the player's own display, which is up to date here.
        QObject::connect(&engine, &MediaEngine::statusChanged, &rec, [this, &rec, &engine, reportedState] {
            if (reportAt || engine.status().playState != reportedState)
                return;
            reportAt = Clock::now();
            failureAtReport = engine.status().failure;
            displayAtReport = rec.RecPlayer->statusLine();
        });
        // Connected after the window's own handler, so it runs right after it.
        QObject::connect(rec.ifstoped, &QTimer::timeout, &rec, [this, &rec] {
            if (!reportAt || idleAt)
                return;
            ++ticksAfterReport;
            if (isIdle(rec))
                idleAt = Clock::now();
        });
    }

    milliseconds reportToIdle() const
    {
        return std::chrono::duration_cast<milliseconds>(*idleAt - *reportAt);
    }
};

}  // namespace

class LibraryLiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstSurahPlaysToItsEnd();
    void row5Surah100AsksForItsFile();
    void missingSurahReturnsToIdle();
    void downloadWhilePlaying();
    void playersOwnPauseAndStop();
};

void LibraryLiveTest::firstSurahPlaysToItsEnd()
{
    LiveLibrary live;
    const QString path = QStringLiteral("/quran3/21/001.mp3");
    live.server.serveFile(path, fixtureAudio("short.mp3"), "audio/mpeg");
    RecForm& rec = live.chooseReciter(0);
    QVERIFY(rec.isVisible());
    QCOMPARE(rec.List1->currentRow(), 0);

    rec.Command4->click();
    // From here on (the Play branch's own stop is behind us) a report of
    // "stopped" is the end of the file.
    EndWatcher end(rec, PlayState::Stopped);
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    QCOMPARE(rec.ReallyURL->text(), live.server.url(path));
    QTRY_VERIFY_WITH_TIMEOUT(live.server.requestCount(path) >= 1, scaled(openTimeoutMs));
    QCOMPARE(live.server.requestedPaths().first(), path);
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(&rec.RecPlayer->engine()) > 4410, scaled(openTimeoutMs));

    // The file is 1.5 s long; when it ends, the watch's next tick puts the
    // window back into Idle.
    QTRY_VERIFY_WITH_TIMEOUT(end.idleAt.has_value(), scaled(openTimeoutMs));
    QVERIFY(end.reportAt.has_value());
    QCOMPARE(end.ticksAfterReport, 1);
    // One interval of the watch, plus the 5 % a coarse timer may be late and
    // some room for a busy machine.
    QVERIFY2(end.reportToIdle() <= milliseconds(600), qPrintable(QString::number(end.reportToIdle().count())));
    QVERIFY(isIdle(rec));
    QVERIFY(!rec.ifstoped->isActive());
    QVERIFY(live.app.failures.isEmpty());
}

void LibraryLiveTest::row5Surah100AsksForItsFile()
{
    LiveLibrary live;
    const QString path = QStringLiteral("/quran3/147/100.mp3");
    live.server.serveFile(path, fixtureAudio("tone.mp3"), "audio/mpeg");
    RecForm& rec = live.chooseReciter(4);
    rec.List1->setCurrentRow(99);
    rec.Command4->click();
    QCOMPARE(rec.ReallyURL->text(), live.server.url(path));
    QTRY_VERIFY_WITH_TIMEOUT(live.server.requestCount(path) >= 1, scaled(openTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(&rec.RecPlayer->engine()) > 0, scaled(openTimeoutMs));
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    rec.Command4->click();  // Stop
    QVERIFY(isIdle(rec));
    QCOMPARE(rec.RecPlayer->playState(), PlayState::Stopped);
}

void LibraryLiveTest::missingSurahReturnsToIdle()
{
    LiveLibrary live;  // nothing served: every surah is missing (404)
    RecForm& rec = live.chooseReciter(0);
    rec.List1->setCurrentRow(1);
    rec.Command4->click();
    EndWatcher end(rec, PlayState::Ready);
    const QString path = QStringLiteral("/quran3/21/002.mp3");
    QTRY_VERIFY_WITH_TIMEOUT(live.server.requestCount(path) >= 1, scaled(openTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(end.idleAt.has_value(), scaled(openTimeoutMs));
    QCOMPARE(end.ticksAfterReport, 1);
    QVERIFY(isIdle(rec));
    QVERIFY(!rec.ifstoped->isActive());
    QCOMPARE(end.failureAtReport, PlaybackFailure::NotFound);
    PlaybackStatus notFound;
    notFound.playState = PlayState::Ready;
    notFound.failure = PlaybackFailure::NotFound;
    QCOMPARE(end.displayAtReport, playerStatusText(notFound));
    // The window has stopped the player; the display still says why.
    QCOMPARE(rec.RecPlayer->playState(), PlayState::Stopped);
    QCOMPARE(rec.RecPlayer->statusLine(), QStringLiteral("الملف غير موجود على الخادم"));
    QCOMPARE(live.tap->nonSilentSamples(&rec.RecPlayer->engine()), 0);
}

void LibraryLiveTest::downloadWhilePlaying()
{
    LiveLibrary live;
    const QString path = QStringLiteral("/quran3/21/001.mp3");
    live.server.serveFile(path, fixtureAudio("tone.mp3"), "audio/mpeg");
    RecForm& rec = live.chooseReciter(0);
    rec.Command4->click();
    MediaEngine& engine = rec.RecPlayer->engine();
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(&engine) > 0, scaled(openTimeoutMs));

    rec.Command5->click();
    QCOMPARE(live.app.starter->commandLines, QStringList{QStringLiteral("explorer.exe ") + live.server.url(path)});
    // Playback goes on: more samples arrive and the window stays Playing.
    const qint64 before = live.tap->nonSilentSamples(&engine);
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(&engine) > before + 4410, scaled(openTimeoutMs));
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    QCOMPARE(live.server.requestCount(path), 1);
}

void LibraryLiveTest::playersOwnPauseAndStop()
{
    LiveLibrary live;
    const QString path = QStringLiteral("/quran3/21/001.mp3");
    live.server.serveFile(path, fixtureAudio("tone.mp3"), "audio/mpeg");
    RecForm& rec = live.chooseReciter(0);
    rec.Command4->click();
    MediaEngine& engine = rec.RecPlayer->engine();
    QTRY_COMPARE_WITH_TIMEOUT(engine.playState(), PlayState::Playing, scaled(openTimeoutMs));

    // The player's own pause: the window stays Playing over the watch's ticks.
    engine.pause();
    QTRY_COMPARE_WITH_TIMEOUT(engine.playState(), PlayState::Paused, scaled(openTimeoutMs));
    QSignalSpy ticks(rec.ifstoped, &QTimer::timeout);
    QVERIFY(ticks.wait(scaled(2000)));
    QVERIFY(ticks.wait(scaled(2000)));
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    QVERIFY(rec.ifstoped->isActive());

    // The player's own stop: Idle at the watch's next tick.
    EndWatcher end(rec, PlayState::Stopped);
    engine.stop();
    QTRY_VERIFY_WITH_TIMEOUT(end.idleAt.has_value(), scaled(2000));
    QCOMPARE(end.ticksAfterReport, 1);
    QVERIFY(isIdle(rec));
    QVERIFY(!rec.ifstoped->isActive());
}

QTEST_MAIN(LibraryLiveTest)
#include "test_library_live.moc"
