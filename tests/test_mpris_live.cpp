// The desktop's media controls on the real player, driven by playerctl (and
// by direct calls where playerctl itself refuses) over a private session
// bus: seeking within a surah from the local archive, served with and
// without a length; Next and Previous in Rec and in main, and behind the
// chooser and the about window. Real windows and libVLC; the position-marked
// audio tells which second is heard; no sound device; nothing leaves
// 127.0.0.1.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "catalogue/Catalogue.h"
#include "desktop/MediaControls.h"
#include "fixtures/AudioTap.h"
#include "fixtures/DesktopBus.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/PositionMarks.h"
#include "fixtures/TestContext.h"
#include "fixtures/TimeScale.h"
#include "frame/Forms.h"
#include "player/PlayerWidget.h"
#include "media/VlcFactory.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"

Q_DECLARE_METATYPE(FixtureServer::Framing)

namespace {

constexpr int openTimeoutMs = 15000;
constexpr int streamBytesPerSecond = 16000;
constexpr int longSurahSeconds = 200;  // 3.2 MB: more than is read ahead, so a far seek asks the server
constexpr int shortSurahSeconds = 20;

// Stations 3 and 4 as the local server holds them: a playlist each, naming
// an endless real-time stream.
struct StationRoutes {
    QString playlist;
    QString stream;
};
const StationRoutes station3{QStringLiteral("/winlive/Quran_Karimb.wvx"), QStringLiteral("/saudi-live.mp3")};
const StationRoutes station4{QStringLiteral("/halvet_radio.ram"), QStringLiteral("/halvet-live.mp3")};

Hosts hostsFor(const FixtureServer& server)
{
    Hosts hosts = testHosts();
    hosts.archive = server.hostPort();
    hosts.station3 = server.hostPort();
    hosts.station4 = server.hostPort();
    return hosts;
}

QString trackIdOf(int row)
{
    return QStringLiteral("/org/zelmiran/Zelmiran/reciter/%1/surah/%2").arg(Catalogue::reciters[0].folderNumber).arg(row + 1);
}

// The marked surah without its Info frame (the MP3's own word on its
// length), as older encoders wrote them; made once per run.
QByteArray surahWithoutInfoFrame()
{
    static QByteArray bytes;
    if (!bytes.isEmpty())
        return bytes;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("plain.mp3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-i"), positionMarkedMp3(longSurahSeconds),
                  QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-write_xing"), QStringLiteral("0"),
                  QStringLiteral("-id3v2_version"), QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("mp3"),
                  out});
    if (!ffmpeg.waitForFinished(scaled(30000)) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(out);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    return bytes;
}

// A stretch of the marked audio heard from `second` on: its mark, then the next.
bool heardFrom(const MarkReader::Results& heard, int second)
{
    for (qsizetype i = 0; i + 1 < heard.heard.size(); ++i)
        if (heard.heard[i] % kMarkCount == second % kMarkCount && heard.heard[i + 1] == heard.heard[i] + 1)
            return true;
    return false;
}

QString describe(const MarkReader::Results& heard)
{
    QStringList seconds;
    for (qint64 second : heard.heard)
        seconds << QString::number(second);
    return QStringLiteral("heard: ") + seconds.join(QLatin1Char(' '));
}

bool near(qlonglong us, double seconds, double within = 1.0)
{
    return std::abs(double(us) / 1e6 - seconds) <= within;
}

// Room for the time a position read from a clock that runs on takes to
// reach the test (a process started, a round trip on the bus).
double slack()
{
    return 1.5 * testTimeScale();
}

}  // namespace

// The program's windows on the real player, with the local server as the
// archive and as stations 3 and 4, and its media controls on the test's bus.
struct LiveDesktop {
    explicit LiveDesktop(const QString& busAddress) : busAddress(busAddress)
    {
        server.serveFile(station3.playlist, asxPlaylist({server.url(station3.stream)}), "video/x-ms-wvx");
        server.serveFile(station4.playlist, ramMetafile({server.url(station4.stream)}), "audio/x-pn-realaudio");
        server.serveLiveStream(station3.stream, fixtureAudio("stream.mp3"), streamBytesPerSecond);
        server.serveLiveStream(station4.stream, fixtureAudio("stream.mp3"), streamBytesPerSecond);
        static int sessions = 0;
        connectionName = QStringLiteral("program-%1").arg(++sessions);
        controls = MediaControls::onBus(*app.forms, QDBusConnection::connectToBus(busAddress, connectionName));
        if (controls)
            panel = std::make_unique<MprisPanel>(busAddress, controls->busName());
        app.forms->run([this] { app.forms->show(main()); });
    }

    ~LiveDesktop()
    {
        controls.reset();
        panel.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    MainForm& main() { return app.forms->main(); }
    RecForm& rec() { return app.forms->Rec(); }
    const MediaEngine* mainEngine() { return &main().player->engine(); }
    const MediaEngine* recEngine() { return &rec().RecPlayer->engine(); }

    // playerctl on this program's player.
    PlayerctlRun ctl(const QStringList& arguments)
    {
        return playerctl(busAddress, QStringList{QStringLiteral("--player=zelmiran")} + arguments, scaled(10000));
    }

    // The first reciter's surah at list position `row`, on the server.
    QString surahPath(int row)
    {
        return QUrl(Catalogue::surahAddress(Catalogue::folderAddress(0, hostsFor(server)), row)).path();
    }
    void serveSurah(int row, const QByteArray& body, FixtureServer::Framing framing = FixtureServer::Framing::Length)
    {
        FixtureServer::Route route;
        route.body = body;
        route.contentType = "audio/mpeg";
        route.framing = framing;
        server.setRoute(surahPath(row), route);
    }

    // Station `number` pressed on main, as the listener does; true once it sounds.
    bool playStation(int number)
    {
        tap->reset(mainEngine());
        app.forms->run([&] { main().pressStation(number); });
        return QTest::qWaitFor([&] { return tap->nonSilentSamples(mainEngine()) > 4410; }, scaled(openTimeoutMs));
    }

    // The recordings button, then the first reciter: Rec on screen.
    RecForm& toRec()
    {
        main().Command5->click();
        app.forms->change().Command1->click();
        return rec();
    }

    // The surah at `row` selected and Play pressed; true once it sounds.
    bool playSurah(int row)
    {
        rec().List1->setCurrentRow(row);
        tap->reset(recEngine());
        rec().Command4->click();
        return QTest::qWaitFor([&] { return tap->nonSilentSamples(recEngine()) > 4410; }, scaled(openTimeoutMs));
    }

    FixtureServer server;
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    TestApp app{hostsFor(server), vlcEngineFactory(tap->vlcOptions())};
    QString busAddress;
    QString connectionName;
    std::unique_ptr<MediaControls> controls;
    std::unique_ptr<MprisPanel> panel;
};

class TestMprisLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { bus_.reset(); }
    void seekInASurah_data();
    void seekInASurah();
    void seekPastTheEndPlaysTheNextSurah();
    void nextAndPreviousInRec_data();
    void nextAndPreviousInRec();
    void nextAndPreviousInMain_data();
    void nextAndPreviousInMain();
    void nothingBehindChooserOrAbout_data();
    void nothingBehindChooserOrAbout();

private:
    std::unique_ptr<PrivateSessionBus> bus_;
};

void TestMprisLive::initTestCase()
{
    bus_ = std::make_unique<PrivateSessionBus>();
    QVERIFY2(!bus_->address().isEmpty(), "dbus-daemon could not be started");
    QVERIFY2(!positionMarkedMp3Bytes(longSurahSeconds).isEmpty(), "no marked audio (ffmpeg)");
    QVERIFY2(!positionMarkedMp3Bytes(shortSurahSeconds).isEmpty(), "no marked audio (ffmpeg)");
    QVERIFY2(!surahWithoutInfoFrame().isEmpty(), "no marked audio without its Info frame (ffmpeg)");
    const PlayerctlRun version = playerctl(bus_->address(), {QStringLiteral("--version")});
    QVERIFY2(version.exitCode == 0, "playerctl is missing (scripts/debian-packages.txt)");
}

// A surah's length is known from its Content-Length (with its bitrate),
// whether or not the MP3 carries an Info frame; served without a length
// (closed at its end, or chunked), libVLC reads the file without knowing
// its size, tells no length, and neither the seek bar nor the desktop
// seeks: the surah plays on.
void TestMprisLive::seekInASurah_data()
{
    QTest::addColumn<FixtureServer::Framing>("framing");
    QTest::addColumn<bool>("infoFrame");
    QTest::addColumn<bool>("lengthKnown");
    QTest::newRow("Content-Length") << FixtureServer::Framing::Length << true << true;
    QTest::newRow("Content-Length, no Info frame") << FixtureServer::Framing::Length << false << true;
    QTest::newRow("no length, closed at the end") << FixtureServer::Framing::CloseDelimited << true << false;
    QTest::newRow("no length, chunked") << FixtureServer::Framing::Chunked << true << false;
}

void TestMprisLive::seekInASurah()
{
    QFETCH(FixtureServer::Framing, framing);
    QFETCH(bool, infoFrame);
    QFETCH(bool, lengthKnown);
    LiveDesktop live(bus_->address());
    QVERIFY(live.controls);
    live.serveSurah(0, infoFrame ? positionMarkedMp3Bytes(longSurahSeconds) : surahWithoutInfoFrame(), framing);
    RecForm& rec = live.toRec();
    live.tap->readMarks(live.recEngine());
    QVERIFY(live.playSurah(0));
    QTRY_COMPARE_WITH_TIMEOUT(rec.RecPlayer->playState(), PlayState::Playing, scaled(openTimeoutMs));
    MprisPanel& panel = *live.panel;
    if (lengthKnown)
        QVERIFY(panel.hears(QStringLiteral("CanSeek"), true, scaled(openTimeoutMs)));
    QCOMPARE(panel.property(QStringLiteral("CanSeek")), QVariant(lengthKnown));

    const PlayerctlRun shown =
        live.ctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{mpris:trackid}} {{mpris:length}}")});
    QVERIFY2(shown.exitCode == 0, qPrintable(shown.err));
    const QStringList fields = shown.out.split(QLatin1Char(' '));
    QCOMPARE(fields.value(0), QLatin1Char('\'') + trackIdOf(0) + QLatin1Char('\''));  // as GLib prints an object path
    if (lengthKnown)
        QVERIFY2(near(fields.value(1).toLongLong(), longSurahSeconds), qPrintable(shown.out));
    else
        QCOMPARE(fields.value(1), QString());
    auto* seekBar = rec.RecPlayer->findChild<QSlider*>(QStringLiteral("seekBar"));
    QCOMPARE(seekBar->isEnabled(), lengthKnown);

    // Past the length: nothing.
    QVERIFY(live.ctl({QStringLiteral("position"), QString::number(longSurahSeconds + 5)}).finished);
    panel.sync();
    QCOMPARE(panel.seeks, QList<qlonglong>{});

    // To 150 s: asked of the server from that byte, heard from that second.
    live.tap->reset(live.recEngine());
    const int rangesBefore = int(live.server.ranges(live.surahPath(0)).size());
    const PlayerctlRun to150 = live.ctl({QStringLiteral("position"), QStringLiteral("150")});
    QVERIFY(to150.finished);
    panel.sync();
    if (!lengthKnown) {
        // Nothing moves: the surah plays on from where it was.
        QCOMPARE(panel.seeks, QList<qlonglong>{});
        QVERIFY2(panel.position() < 30'000'000, qPrintable(QString::number(panel.position())));
        QVERIFY(QTest::qWaitFor([&] { return live.tap->marks(live.recEngine()).heard.size() >= 2; }, scaled(5000)));
        QVERIFY2(live.tap->marks(live.recEngine()).heard.last() < 30, qPrintable(describe(live.tap->marks(live.recEngine()))));
        QCOMPARE(int(live.server.ranges(live.surahPath(0)).size()), rangesBefore);
        // Nor does a direct call of either method.
        panel.call(mprisPlayerInterface, QStringLiteral("SetPosition"),
                   {QVariant::fromValue(QDBusObjectPath(trackIdOf(0))), qlonglong(150'000'000)});
        panel.call(mprisPlayerInterface, QStringLiteral("Seek"), {qlonglong(60'000'000)});
        panel.sync();
        QCOMPARE(panel.seeks, QList<qlonglong>{});
        QVERIFY(live.app.failures.isEmpty());
        return;
    }
    QCOMPARE(panel.seeks.size(), 1);
    QVERIFY2(near(panel.seeks.last(), 150), qPrintable(QString::number(panel.seeks.last())));
    QVERIFY2(near(panel.position(), 150), qPrintable(QString::number(panel.position())));
    QVERIFY2(QTest::qWaitFor([&] { return heardFrom(live.tap->marks(live.recEngine()), 150); }, scaled(openTimeoutMs)),
             qPrintable(describe(live.tap->marks(live.recEngine()))));
    QVERIFY(live.server.ranges(live.surahPath(0)).size() > rangesBefore);

    // 10 s back (Seek), from where it is.
    const qlonglong before = panel.position();
    QVERIFY(live.ctl({QStringLiteral("position"), QStringLiteral("10-")}).finished);
    panel.sync();
    QCOMPARE(panel.seeks.size(), 2);
    QVERIFY2(near(panel.seeks.last(), double(before) / 1e6 - 10, slack()), qPrintable(QString::number(panel.seeks.last())));
    QVERIFY2(near(panel.position(), double(panel.seeks.last()) / 1e6, 1.0), qPrintable(QString::number(panel.position())));

    // Back past the start: the start.
    live.tap->reset(live.recEngine());
    QVERIFY(live.ctl({QStringLiteral("position"), QStringLiteral("500-")}).finished);
    panel.sync();
    QCOMPARE(panel.seeks.size(), 3);
    QCOMPARE(panel.seeks.last(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return heardFrom(live.tap->marks(live.recEngine()), 0); }, scaled(openTimeoutMs)),
             qPrintable(describe(live.tap->marks(live.recEngine()))));

    // The player's own seek bar: 30 s on; the desktop hears of it too.
    QTRY_VERIFY_WITH_TIMEOUT(seekBar->isEnabled(), scaled(openTimeoutMs));
    const qlonglong beforeBar = panel.position();
    QTest::keyClick(seekBar, Qt::Key_PageUp);
    QVERIFY(QTest::qWaitFor([&] { return panel.seeks.size() == 4; }, MprisPanel::timeoutMs));
    QVERIFY2(near(panel.seeks.last(), double(beforeBar) / 1e6 + 30, slack()), qPrintable(QString::number(panel.seeks.last())));
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    QVERIFY(live.app.failures.isEmpty());
}

// Seeking past the end of a surah goes on to the next one, as Next does: it
// plays as Play plays it; the station heard before the recordings stays silent.
void TestMprisLive::seekPastTheEndPlaysTheNextSurah()
{
    LiveDesktop live(bus_->address());
    QVERIFY(live.controls);
    live.serveSurah(0, positionMarkedMp3Bytes(shortSurahSeconds));
    live.serveSurah(1, positionMarkedMp3Bytes(shortSurahSeconds));
    QVERIFY(live.playStation(3));
    RecForm& rec = live.toRec();
    QTRY_COMPARE_WITH_TIMEOUT(live.server.openConnections(station3.stream), 0, scaled(openTimeoutMs));
    live.tap->reset(live.mainEngine());
    QVERIFY(live.playSurah(0));
    MprisPanel& panel = *live.panel;
    QVERIFY(panel.hears(QStringLiteral("CanSeek"), true, scaled(openTimeoutMs)));
    live.tap->reset(live.recEngine());

    QVERIFY(live.ctl({QStringLiteral("position"), QStringLiteral("60+")}).finished);
    QCOMPARE(rec.List1->currentRow(), 1);
    QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
    QTRY_COMPARE_WITH_TIMEOUT(live.server.requestCount(live.surahPath(1)), 1, scaled(openTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.recEngine()) > 4410, scaled(openTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(panel.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                              trackIdOf(1), scaled(openTimeoutMs));
    panel.sync();
    QCOMPARE(panel.seeks, QList<qlonglong>{});  // another surah, not a seek
    QCOMPARE(live.tap->nonSilentSamples(live.mainEngine()), 0);
    QCOMPARE(live.server.openConnections(live.surahPath(0)), 0);
    QVERIFY(live.app.failures.isEmpty());
}

// Next and Previous in Rec, as the listener would: while a surah sounds, the
// toggle's Stop, the new selection and Play, which plays it; paused or idle,
// the selection moves and nothing starts; at the ends of the list, nothing.
void TestMprisLive::nextAndPreviousInRec_data()
{
    QTest::addColumn<QString>("state");  // playing, paused, idle
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<bool>("plays");     // the surah at rowAfter is played
    QTest::newRow("playing: next") << "playing" << 4 << "next" << 5 << true;
    QTest::newRow("playing: previous") << "playing" << 4 << "previous" << 3 << true;
    QTest::newRow("paused: next, selected only") << "paused" << 4 << "next" << 5 << false;
    QTest::newRow("idle: previous, selected only") << "idle" << 4 << "previous" << 3 << false;
    QTest::newRow("playing surah 114: no next") << "playing" << 113 << "next" << 113 << false;
    QTest::newRow("idle on surah 1: no previous") << "idle" << 0 << "previous" << 0 << false;
}

void TestMprisLive::nextAndPreviousInRec()
{
    QFETCH(QString, state);
    QFETCH(int, row);
    QFETCH(QString, command);
    QFETCH(int, rowAfter);
    QFETCH(bool, plays);
    LiveDesktop live(bus_->address());
    QVERIFY(live.controls);
    for (int served : {row - 1, row, row + 1})
        if (served >= 0 && served < 114)
            live.serveSurah(served, positionMarkedMp3Bytes(shortSurahSeconds));
    if (state != QLatin1String("idle"))
        QVERIFY(live.playStation(3));  // heard before the recordings: must stay silent
    RecForm& rec = live.toRec();
    MprisPanel& panel = *live.panel;
    if (state == QLatin1String("idle")) {
        rec.List1->setCurrentRow(row);
    } else {
        QVERIFY(live.playSurah(row));
        if (state == QLatin1String("paused")) {
            QVERIFY(live.ctl({QStringLiteral("pause")}).finished);
            QTRY_COMPARE_WITH_TIMEOUT(rec.RecPlayer->playState(), PlayState::Paused, scaled(openTimeoutMs));
        }
    }
    live.tap->reset(live.mainEngine());
    const QString canGo = command == QLatin1String("next") ? QStringLiteral("CanGoNext") : QStringLiteral("CanGoPrevious");
    QTRY_COMPARE_WITH_TIMEOUT(panel.property(canGo), QVariant(rowAfter != row), MprisPanel::timeoutMs);
    const QStringList requestedBefore = live.server.requestedPaths();
    const PlayState stateBefore = rec.RecPlayer->playState();

    const PlayerctlRun run = live.ctl({command});
    QVERIFY(run.finished);
    if (rowAfter == row) {
        // playerctl refuses what the player says it cannot do: the
        // player is asked directly as well.
        QCOMPARE(panel.call(mprisPlayerInterface, command == QLatin1String("next") ? QStringLiteral("Next")
                                                                                 : QStringLiteral("Previous"))
                     .type(),
                 QDBusMessage::ReplyMessage);
    } else {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    QCOMPARE(rec.List1->currentRow(), rowAfter);
    if (plays) {
        QCOMPARE(rec.Command4->text(), RecForm::stopCaption);
        QVERIFY(!rec.List1->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(live.server.requestCount(live.surahPath(rowAfter)), 1, scaled(openTimeoutMs));
        live.tap->reset(live.recEngine());
        QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.recEngine()) > 4410, scaled(openTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(rec.RecPlayer->playState(), PlayState::Playing, scaled(openTimeoutMs));
        QCOMPARE(live.server.openConnections(live.surahPath(row)), 0);
        QCOMPARE(live.tap->nonSilentSamples(live.mainEngine()), 0);  // one player heard
        QTRY_COMPARE_WITH_TIMEOUT(
            panel.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), trackIdOf(rowAfter),
            MprisPanel::timeoutMs);
    } else {
        QCOMPARE(live.server.requestedPaths(), requestedBefore);
        if (rowAfter == row) {
            QCOMPARE(rec.RecPlayer->playState(), stateBefore);  // untouched
        } else {
            // The list moves only in Idle: a paused surah is stopped first.
            QCOMPARE(rec.Command4->text(), RecForm::playCaption);
            QVERIFY(rec.List1->isEnabled());
            QCOMPARE(rec.RecPlayer->playState(), state == QLatin1String("idle") ? stateBefore : PlayState::Stopped);
        }
    }
    QCOMPARE(live.main().player->playState() == PlayState::Stopped ||
                 live.main().player->playState() == PlayState::Undefined,
             true);
    QVERIFY(live.app.failures.isEmpty());
}

// Next and Previous in main, while a station plays: the button of the
// station numbered next to it, as the listener presses it. A station cannot
// be sought in. Not past station 4, and not while no station plays.
void TestMprisLive::nextAndPreviousInMain_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("before");  // plays, stopped (the player's own stop, from the desktop)
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("stationAfter");  // 0: nothing pressed
    QTest::newRow("station 3 plays: next") << 3 << "plays" << "next" << 4;
    QTest::newRow("station 4 plays: previous") << 4 << "plays" << "previous" << 3;
    QTest::newRow("station 4 plays: no next") << 4 << "plays" << "next" << 0;
    QTest::newRow("station 3 stopped: no next") << 3 << "stopped" << "next" << 0;
}

void TestMprisLive::nextAndPreviousInMain()
{
    QFETCH(int, station);
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(int, stationAfter);
    LiveDesktop live(bus_->address());
    QVERIFY(live.controls);
    MprisPanel& panel = *live.panel;
    QVERIFY(live.playStation(station));
    const StationRoutes& from = station == 3 ? station3 : station4;
    QCOMPARE(panel.property(QStringLiteral("CanSeek")), QVariant(false));
    QVERIFY(live.ctl({QStringLiteral("position"), QStringLiteral("30")}).finished);
    panel.call(mprisPlayerInterface, QStringLiteral("Seek"), {qlonglong(30'000'000)});
    panel.sync();
    QCOMPARE(panel.seeks, QList<qlonglong>{});
    QVERIFY(!panel.metadata().contains(QStringLiteral("mpris:length")));
    if (before == QLatin1String("stopped")) {
        QVERIFY(live.ctl({QStringLiteral("stop")}).finished);
        QTRY_COMPARE_WITH_TIMEOUT(live.main().player->playState(), PlayState::Stopped, scaled(openTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(live.server.openConnections(from.stream), 0, scaled(openTimeoutMs));
    }
    const QString canGo = command == QLatin1String("next") ? QStringLiteral("CanGoNext") : QStringLiteral("CanGoPrevious");
    QCOMPARE(panel.property(canGo), QVariant(stationAfter != 0));
    const QStringList requestedBefore = live.server.requestedPaths();

    const PlayerctlRun run = live.ctl({command});
    QVERIFY(run.finished);
    if (stationAfter == 0) {
        QCOMPARE(panel.call(mprisPlayerInterface, command == QLatin1String("next") ? QStringLiteral("Next")
                                                                                 : QStringLiteral("Previous"))
                     .type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(live.main().station(), station);
        QCOMPARE(live.server.requestedPaths(), requestedBefore);
        QCOMPARE(live.server.openConnections(from.stream), before == QLatin1String("plays") ? 1 : 0);
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(live.main().station(), stationAfter);
    const StationRoutes& to = stationAfter == 3 ? station3 : station4;
    // The first stream is closed by the time the next is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(live.server.requestCount(to.stream) >= 1, scaled(openTimeoutMs));
    QCOMPARE(live.server.openConnections(from.stream), 0);
    live.tap->reset(live.mainEngine());
    QTRY_VERIFY_WITH_TIMEOUT(live.tap->nonSilentSamples(live.mainEngine()) > 4410, scaled(openTimeoutMs));
    QCOMPARE(live.server.openConnections(to.stream), 1);
    QVERIFY(live.app.failures.isEmpty());
}

// Behind the chooser or the about window there is no list to move in: Next
// does nothing, and says so.
void TestMprisLive::nothingBehindChooserOrAbout_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("about, station 3 plays") << "abt";
    QTest::newRow("chooser, after a surah") << "change";
}

void TestMprisLive::nothingBehindChooserOrAbout()
{
    QFETCH(QString, window);
    LiveDesktop live(bus_->address());
    QVERIFY(live.controls);
    MprisPanel& panel = *live.panel;
    live.serveSurah(4, positionMarkedMp3Bytes(shortSurahSeconds));
    live.serveSurah(5, positionMarkedMp3Bytes(shortSurahSeconds));
    if (window == QLatin1String("abt")) {
        QVERIFY(live.playStation(3));
        live.main().Command7->click();
        QVERIFY(live.app.forms->abt().isVisible());
    } else {
        RecForm& rec = live.toRec();
        QVERIFY(live.playSurah(4));
        rec.Command1->click();  // change the reciter: the surah stops, the chooser shows
        QVERIFY(live.app.forms->change().isVisible());
    }
    QVERIFY(panel.hears(QStringLiteral("CanGoNext"), false));
    QCOMPARE(panel.property(QStringLiteral("CanGoPrevious")), QVariant(false));
    const QStringList requestedBefore = live.server.requestedPaths();

    QVERIFY(live.ctl({QStringLiteral("next")}).finished);
    panel.call(mprisPlayerInterface, QStringLiteral("Next"));
    panel.call(mprisPlayerInterface, QStringLiteral("Previous"));
    panel.sync();
    QCOMPARE(live.server.requestedPaths(), requestedBefore);
    if (window == QLatin1String("abt")) {
        QCOMPARE(live.main().station(), 3);
        QCOMPARE(live.server.openConnections(station3.stream), 1);  // plays on
    } else {
        QCOMPARE(live.rec().List1->currentRow(), 4);
        QCOMPARE(live.rec().Command4->text(), RecForm::playCaption);
        QCOMPARE(live.rec().RecPlayer->playState(), PlayState::Stopped);
    }
    QVERIFY(live.app.failures.isEmpty());
}

QTEST_MAIN(TestMprisLive)
#include "test_mpris_live.moc"
