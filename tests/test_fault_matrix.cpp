// Bad servers and broken files, each through the real libVLC player inside
// the real windows: a surah in Rec (recordings, OK, Play), stations 3 and 4 in
// main, and the start sound of the splash. For every case: the program lives
// on and its windows answer, the user-interface thread never stalls for long,
// the window comes back (Rec to Idle, main's player to "ready", the splash to
// main) within the case's bound, and the player's display says why.
// Nothing leaves 127.0.0.1: the unknown host is a name the resolver refuses
// without asking anybody.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <optional>
#include <thread>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/Heartbeat.h"
#include "fixtures/TestContext.h"
#include "fixtures/TimeScale.h"
#include "windows/Windows.h"
#include "media/PlayState.h"
#include "player/PlayerTexts.h"
#include "player/PlayerWidget.h"
#include "media/VlcFactory.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

namespace {

enum class Fault {
    NotFound,
    ServerError,
    RefusedConnection,
    UnknownHost,
    NeverAnswers,
    HeadersThenNothing,
    StallsMidBody,
    RandomBytes,
    EmptyFile,
    TruncatedMp3,
    RedirectLoop,
    Trickle,
    DeadWvxEntry,
    EmptyRam,
    StartSoundMissing,
    StartSoundNotAudio,
};

// Where the fault is met.
enum class Place {
    Rec,       // a surah: recordings, OK on the first reciter, Play
    Station3,  // main's station 3, a .wvx playlist
    Station4,  // main's station 4, a .ram metafile
    Splash,    // the start sound
};

// What the listener may hear before the end.
enum class Sound { Silent, Heard, Either };

}  // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Sound)
Q_DECLARE_METATYPE(PlaybackFailure)

namespace {

const QString surahPath = QStringLiteral("/quran3/21/001.mp3");  // first reciter, first surah
const QString wvxPath = QStringLiteral("/winlive/Quran_Karimb.wvx");
const QString ramPath = QStringLiteral("/halvet_radio.ram");

// The longest the user-interface thread may be held at once.
constexpr qint64 stallLimitMs = 100;
// One interval of Rec's watch: the window notices a stopped player at its next tick.
constexpr int watchTickMs = 500;
constexpr int quickMs = 2000;    // refused, missing, broken: said at once
constexpr int silentMs = 15000;  // a server that says nothing: given up on
constexpr int splashMs = 9000;
// The splash's tick is a precise timer; a loaded machine may still deliver it late.
constexpr int splashLatenessMs = 1000;

constexpr int trickleBytesPerSecond = 2000;
constexpr int trickleBodyBytes = 12000;  // six seconds at the trickle's pace
constexpr qint64 stallAfterBytes = 4000;

QByteArray randomBytes(int size)
{
    QRandomGenerator generator(20240601);  // the same bytes on every run
    QByteArray bytes(size, Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray truncatedTone()
{
    const QByteArray tone = fixtureAudio("tone.mp3");
    return tone.left(tone.size() * 3 / 10);
}

// tone.mp3 is 128 kbit/s: 16000 bytes a second.
int playingMsOf(qsizetype mp3Bytes)
{
    return static_cast<int>(mp3Bytes * 1000 / 16000);
}

Hosts hostsFor(const FixtureServer& server, Fault fault)
{
    Hosts hosts = testHosts();
    hosts.archive = server.hostPort();
    hosts.station3 = server.hostPort();
    hosts.station4 = server.hostPort();
    if (fault == Fault::RefusedConnection)
        hosts.archive = QStringLiteral("127.0.0.1:%1").arg(FixtureServer::closedPort());
    if (fault == Fault::UnknownHost)
        hosts.archive = QStringLiteral("no_such_host!");
    return hosts;
}

void arrange(FixtureServer& server, Fault fault, const QString& programDir)
{
    using Behaviour = FixtureServer::Behaviour;
    auto route = [&](Behaviour behaviour, QByteArray body = {}) {
        FixtureServer::Route r;
        r.behaviour = behaviour;
        r.body = std::move(body);
        r.contentType = "audio/mpeg";
        return r;
    };
    switch (fault) {
    case Fault::NotFound: break;  // nothing served: the server says 404
    case Fault::ServerError: server.setRoute(surahPath, route(Behaviour::ServerError)); break;
    case Fault::RefusedConnection:
    case Fault::UnknownHost: break;  // the archive host says it all
    case Fault::NeverAnswers: server.setRoute(surahPath, route(Behaviour::NeverAnswer)); break;
    case Fault::HeadersThenNothing:
        server.setRoute(surahPath, route(Behaviour::HeadersThenNothing, fixtureAudio("tone.mp3")));
        break;
    case Fault::StallsMidBody: {
        FixtureServer::Route r = route(Behaviour::StallMidBody, fixtureAudio("tone.mp3"));
        r.stallAfterBytes = stallAfterBytes;
        server.setRoute(surahPath, r);
        break;
    }
    case Fault::RandomBytes: server.serveFile(surahPath, randomBytes(64 * 1024), "audio/mpeg"); break;
    case Fault::EmptyFile: server.serveFile(surahPath, QByteArray(), "audio/mpeg"); break;
    case Fault::TruncatedMp3: server.serveFile(surahPath, truncatedTone(), "audio/mpeg"); break;
    case Fault::RedirectLoop: server.setRoute(surahPath, route(Behaviour::RedirectLoop)); break;
    case Fault::Trickle: {
        FixtureServer::Route r = route(Behaviour::Trickle, fixtureAudio("tone.mp3").left(trickleBodyBytes));
        r.bytesPerSecond = trickleBytesPerSecond;
        server.setRoute(surahPath, r);
        break;
    }
    case Fault::DeadWvxEntry:
        // The playlist is there; the stream it names is on a port where nobody listens.
        server.serveFile(wvxPath,
                         asxPlaylist({QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(FixtureServer::closedPort())}),
                         "video/x-ms-wvx");
        break;
    case Fault::EmptyRam: server.serveFile(ramPath, ramMetafile({}), "audio/x-pn-realaudio"); break;
    case Fault::StartSoundMissing: break;  // an empty program folder
    case Fault::StartSoundNotAudio: {
        QFile file(programDir + QStringLiteral("/start.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(randomBytes(44 * 1024)), qint64(44 * 1024));
        break;
    }
    }
}

bool isIdle(const RecForm& rec)
{
    return rec.Command4->text() == RecForm::playCaption && rec.List1->isEnabled() && rec.Command5->isHidden();
}

QString displayFor(PlayState playState, PlaybackFailure failure)
{
    PlaybackStatus status;
    status.playState = playState;
    status.failure = failure;
    return playerStatusText(status);
}

// One case's figures, for the table printed at the end.
struct Figures {
    QString name;
    qint64 toEndMs = -1;
    qint64 stallMs = -1;  // the program's own
    qint64 gapMs = -1;    // with the machine's waits for a processor
};
QList<Figures> figures;

}  // namespace

class FaultMatrix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void stallMeterCountsABlockingHandler();
    void fault_data();
    void fault();
    void cleanupTestCase();
};

void FaultMatrix::initTestCase()
{
    // libVLC's instance is made once for the process: not part of any case.
    auto tap = std::make_shared<AudioTap>();
    vlcEngineFactory(tap->vlcOptions());
    QVERIFY(runEventsUntil([] { return vlcInstanceCreationSeconds() > 0; }, scaled(30000)));
}

void FaultMatrix::stallMeterCountsABlockingHandler()
{
    // The meter leaves out the machine's own delays; a handler that holds
    // the thread in a blocking call must still count in full.
    Heartbeat heartbeat;
    heartbeat.start();
    bool blocked = false;
    QTimer::singleShot(20, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the blocking call
        blocked = true;
    });
    QVERIFY(runEventsUntil([&] { return blocked; }, scaled(5000)));
    heartbeat.stop();
    QVERIFY2(heartbeat.longestStallMs() >= 140, qPrintable(QString::number(heartbeat.longestStallMs())));
    QVERIFY(heartbeat.longestGapMs() >= heartbeat.longestStallMs());
}

void FaultMatrix::fault_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Place>("place");
    // What the display says at the end; None: the address played to its end.
    QTest::addColumn<PlaybackFailure>("failure");
    QTest::addColumn<Sound>("sound");
    // From the press to Idle (Rec), to "ready" (main), to main on screen (splash).
    QTest::addColumn<int>("boundMs");

    const int quick = quickMs + watchTickMs;
    const int silent = silentMs + watchTickMs;
    using F = PlaybackFailure;
    QTest::newRow("404") << Fault::NotFound << Place::Rec << F::NotFound << Sound::Silent << quick;
    QTest::newRow("500") << Fault::ServerError << Place::Rec << F::Unreachable << Sound::Silent << quick;
    QTest::newRow("refused connection")
        << Fault::RefusedConnection << Place::Rec << F::Unreachable << Sound::Silent << quick;
    QTest::newRow("unknown host") << Fault::UnknownHost << Place::Rec << F::Unreachable << Sound::Silent << quick;
    QTest::newRow("accepts, never answers")
        << Fault::NeverAnswers << Place::Rec << F::NoAnswer << Sound::Silent << silent;
    QTest::newRow("headers, then nothing")
        << Fault::HeadersThenNothing << Place::Rec << F::NoAnswer << Sound::Silent << silent;
    // Asked again from its byte until the (here shortened) schedule gives up.
    QTest::newRow("stalls mid-body") << Fault::StallsMidBody << Place::Rec << F::ConnectionLost << Sound::Either
                                     << silent;
    QTest::newRow("random bytes as audio/mpeg")
        << Fault::RandomBytes << Place::Rec << F::NotPlayable << Sound::Silent << quick;
    QTest::newRow("0-byte file") << Fault::EmptyFile << Place::Rec << F::NotPlayable << Sound::Silent << quick;
    // Plays what is there, then ends as a file does.
    QTest::newRow("truncated MP3") << Fault::TruncatedMp3 << Place::Rec << F::None << Sound::Heard
                                   << playingMsOf(truncatedTone().size()) + quick;
    QTest::newRow("redirect loop") << Fault::RedirectLoop << Place::Rec << F::Unreachable << Sound::Silent << quick;
    // Plays what arrives; ends when the last byte has come and played.
    QTest::newRow("2 KB/s trickle") << Fault::Trickle << Place::Rec << F::None << Sound::Heard
                                    << trickleBodyBytes * 1000 / trickleBytesPerSecond + quick + watchTickMs;
    QTest::newRow("station 3: .wvx with a dead entry")
        << Fault::DeadWvxEntry << Place::Station3 << F::Unreachable << Sound::Silent << quickMs;
    QTest::newRow("station 4: empty .ram")
        << Fault::EmptyRam << Place::Station4 << F::NotPlayable << Sound::Silent << quickMs;
    QTest::newRow("start.wav missing")
        << Fault::StartSoundMissing << Place::Splash << F::NotPlayable << Sound::Silent << splashMs + splashLatenessMs;
    QTest::newRow("start.wav not audio")
        << Fault::StartSoundNotAudio << Place::Splash << F::NotPlayable << Sound::Silent << splashMs + splashLatenessMs;
}

void FaultMatrix::fault()
{
    QFETCH(Fault, fault);
    QFETCH(Place, place);
    QFETCH(PlaybackFailure, failure);
    QFETCH(Sound, sound);
    QFETCH(int, boundMs);

    FixtureServer server;  // outlives the players: its end unblocks any read still waiting
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    arrange(server, fault, programDir.path());
    if (QTest::currentTestFailed())
        return;
    auto tap = std::make_shared<AudioTap>();
    VlcOptions options = tap->vlcOptions();
    // A file that stays broken is asked for again for 4 s here, not 2 minutes.
    options.timing.filePlan = {2000, 4000, {2000}, 4000};
    options.fileSource.stallTimeoutMs = 3000;
    TestApp app(hostsFor(server, fault), vlcEngineFactory(options));
    app.context.programDir = programDir.path();  // read by the splash when it is created
    Windows& forms = *app.forms;

    Heartbeat heartbeat;
    QElapsedTimer sincePress;
    std::optional<qint64> endMs;  // when the window came back, from the press
    PlayerWidget* player = nullptr;

    if (place == Place::Splash) {
        sincePress.start();
        forms.start();
        // Measured once the splash is on screen, as in the other places once
        // their windows are: making the windows costs the same whatever the
        // start sound is, and the start-up benchmark watches it.
        heartbeat.start();
        WelcomeForm& welcome = forms.welcome();
        player = welcome.player;
        QVERIFY(welcome.isVisible());
        // Right after the splash's own handler: is main on screen?
        connect(welcome.Timer1, &QTimer::timeout, &welcome, [&] {
            if (!endMs && forms.main().isVisible())
                endMs = sincePress.elapsed();
        });
        // The start sound fails long before the tick, and the splash waits on.
        QVERIFY(runEventsUntil([&] { return player->playState() == PlayState::Ready; }, scaled(quickMs)));
        QCOMPARE(player->engine().status().failure, failure);
        QVERIFY(welcome.isVisible());
    } else if (place == Place::Rec) {
        forms.run([&] { forms.show(forms.main()); });
        forms.main().Command5->click();
        ChangeForm& change = forms.change();
        QVERIFY(change.isVisible());
        change.Command1->click();
        RecForm& rec = forms.Rec();
        QVERIFY(rec.isVisible());
        QCOMPARE(rec.List1->currentRow(), 0);
        player = rec.RecPlayer;
        // Right after the window's own watch handler: is Rec Idle again?
        connect(rec.ifstoped, &QTimer::timeout, &rec, [&] {
            if (!endMs && isIdle(rec))
                endMs = sincePress.elapsed();
        });
        heartbeat.start();
        sincePress.start();
        rec.Command4->click();
        QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
        QVERIFY(rec.ReallyURL->text().endsWith(surahPath));
    } else {
        MainForm& main = forms.main();
        forms.run([&] { forms.show(main); });
        player = main.player;
        connect(&player->engine(), &MediaEngine::statusChanged, &main, [&] {
            if (!endMs && player->playState() == PlayState::Ready)
                endMs = sincePress.elapsed();
        });
        heartbeat.start();
        sincePress.start();
        (place == Place::Station3 ? main.Command3 : main.Command4)->click();
    }

    // Waited on with some room past the bound, so that a late end is
    // measured and reported rather than only timed out.
    runEventsUntil([&] { return endMs.has_value(); }, scaled(boundMs + 5000));
    heartbeat.stop();
    figures << Figures{QString::fromUtf8(QTest::currentDataTag()), endMs.value_or(-1), heartbeat.longestStallMs(),
                       heartbeat.longestGapMs()};
    qInfo("back after %lld ms (bound %d ms); longest stall %lld ms, ending %lld ms into the case "
          "(longest gap %lld ms with the waits for a processor)",
          endMs.value_or(-1), scaled(boundMs), heartbeat.longestStallMs(), heartbeat.longestStallEndedAtMs(),
          heartbeat.longestGapMs());

    QVERIFY2(endMs.has_value(), "the window never came back");
    QVERIFY2(*endMs <= scaled(boundMs), qPrintable(QStringLiteral("%1 ms").arg(*endMs)));
    QVERIFY2(heartbeat.longestStallMs() < scaled(stallLimitMs),
             qPrintable(QStringLiteral("the user-interface thread stalled %1 ms").arg(heartbeat.longestStallMs())));

    // What was heard, and what the display says now.
    const qint64 heard = tap->nonSilentSamples(&player->engine());
    if (sound == Sound::Silent)
        QCOMPARE(heard, 0);
    if (sound == Sound::Heard)
        QVERIFY(heard > 0);
    if (place == Place::Splash) {
        WelcomeForm& welcome = forms.welcome();
        QVERIFY(*endMs >= splashMs);
        QVERIFY(!welcome.isVisible());
        QVERIFY(!welcome.Timer1->isActive());
        QCOMPARE(player->playState(), PlayState::Stopped);
        QVERIFY(player->statusLine().isEmpty());  // the splash's player shows nothing
    } else if (place == Place::Rec) {
        RecForm& rec = forms.Rec();
        QVERIFY(isIdle(rec));
        QVERIFY(!rec.ifstoped->isActive());
        // The watch has stopped the player; after a failure the display still says why.
        QCOMPARE(player->playState(), PlayState::Stopped);
        QCOMPARE(player->statusLine(), displayFor(PlayState::Stopped, failure));
    } else {
        QCOMPARE(player->playState(), PlayState::Ready);
        QCOMPARE(player->statusLine(), displayFor(PlayState::Ready, failure));
    }
    if (fault != Fault::RefusedConnection && fault != Fault::UnknownHost && place != Place::Splash)
        QVERIFY(!server.requestedPaths().isEmpty());

    // The program lives on and its windows answer.
    QVERIFY(!forms.ended());
    QCOMPARE(app.quitCode, -1);
    QVERIFY(app.failures.isEmpty());
    if (place == Place::Rec) {
        forms.Rec().Command3->click();  // back
        QVERIFY(!forms.Rec().isVisible());
    }
    MainForm& main = forms.main();
    QVERIFY(main.isVisible());
    main.Command7->click();  // about
    QVERIFY(forms.abt().isVisible());
    forms.abt().Command2->click();  // back
    QVERIFY(main.isVisible());
    QVERIFY(!forms.ended());
}

void FaultMatrix::cleanupTestCase()
{
    qInfo("%-36s %12s %14s %12s", "case", "back after", "longest stall", "longest gap");
    for (const Figures& f : figures)
        qInfo("%-36s %9lld ms %11lld ms %9lld ms", qPrintable(f.name), f.toEndMs, f.stallMs, f.gapMs);
}

QTEST_MAIN(FaultMatrix)
#include "test_fault_matrix.moc"
