// The local servers a build without hosts of its own plays from
// (scripts/local-servers), started as scripts/run starts them and played
// through the program's windows on the real libVLC player: surahs of several
// reciters (and every file of every reciter served, Range answered 206), the
// download hand-off, the .wvx and .ram stations with their changing titles
// (station 4's in Windows-1256), the two MMS stations; and nothing left
// running once they are stopped, or once the process that owns them is gone.
// Everything is on loopback addresses, at ports free when the test starts.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"
#include "fixtures/AudioTap.h"
#include "fixtures/TestContext.h"
#include "fixtures/TimeScale.h"
#include "frame/Forms.h"
#include "media/IcyTitleReader.h"
#include "player/PlayerWidget.h"
#include "media/StationText.h"
#include "media/VlcFactory.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"

namespace {

constexpr int kOpenWithinMs = 15000;
// The audio is made on the first start on a machine (some seconds), and kept.
constexpr int kStartWithinMs = 120000;
constexpr int kStopWithinMs = 15000;
// The stations' titles change every 5 s.
constexpr int kTitleChangeWithinMs = 20000;
// Station 2's address names this port itself; station 1 gets another
// address's free port, Icecast one of 127.0.0.1.
constexpr quint16 kStation2Port = 8088;

bool portFree(const QHostAddress& address, quint16 port)
{
    QTcpServer probe;
    return probe.listen(address, port);
}

quint16 freePort(const QHostAddress& address)
{
    QTcpServer probe;
    return probe.listen(address, 0) ? probe.serverPort() : 0;
}

// A loopback address, other than 127.0.0.2 (scripts/run's), whose port 8088 is free.
QString mmsAddress()
{
    for (int last = 3; last < 255; ++last) {
        const QHostAddress address(QStringLiteral("127.0.0.%1").arg(last));
        if (portFree(address, kStation2Port))
            return address.toString();
    }
    return {};
}

// One set of local servers, started and stopped through the script.
class LocalServers {
public:
    ~LocalServers() { stop(); }

    bool start(const QStringList& extraArguments = {})
    {
        const QString mms = mmsAddress();
        const quint16 httpPort = freePort(QHostAddress::LocalHost);
        const quint16 mmsPort = mms.isEmpty() ? 0 : freePort(QHostAddress(mms));
        if (!dir_.isValid() || httpPort == 0 || mmsPort == 0) {
            qWarning("no state folder or no free port");
            return false;
        }
        httpHostPort = QStringLiteral("127.0.0.1:%1").arg(httpPort);
        mmsHostPort = QStringLiteral("%1:%2").arg(mms).arg(mmsPort);
        QProcess script;
        script.start(QStringLiteral("bash"), QStringList{QStringLiteral(LOCAL_SERVERS_SCRIPT), QStringLiteral("start"),
                                                         dir_.path(), QStringLiteral("--catalogue"),
                                                         QStringLiteral(CATALOGUE_PROGRAM), QStringLiteral("--http"),
                                                         httpHostPort, QStringLiteral("--mms"), mmsHostPort}
                                                 << extraArguments);
        QElapsedTimer clock;
        clock.start();
        const bool finished = script.waitForFinished(scaled(kStartWithinMs));
        startMs = clock.elapsed();
        const QByteArray said = script.readAllStandardError();
        if (!finished || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
            qWarning("scripts/local-servers start failed after %lld ms:\n%s", startMs, said.constData());
            script.kill();
            script.waitForFinished();
            return false;
        }
        started_ = true;
        return readHosts(script.readAllStandardOutput());
    }

    bool stop()
    {
        if (!started_)
            return true;
        started_ = false;
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(LOCAL_SERVERS_SCRIPT), QStringLiteral("stop"), dir_.path()});
        return script.waitForFinished(scaled(kStopWithinMs)) && script.exitCode() == 0;
    }

    // The supervisor and every server it started.
    QList<qint64> processes() const
    {
        QList<qint64> pids;
        for (const QString& name : {QStringLiteral("supervisor.pid"), QStringLiteral("pids")}) {
            QFile file(dir_.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (!line.trimmed().isEmpty())
                        pids << line.trimmed().toLongLong();
        }
        return pids;
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    Hosts hosts;
    QString httpHostPort;
    QString mmsHostPort;
    qint64 startMs = 0;

private:
    bool readHosts(const QByteArray& lines)
    {
        QHash<QString, QString> values;
        for (const QByteArray& line : lines.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        hosts = Hosts{values.value(QStringLiteral("ZELMIRAN_ARCHIVE_HOST")),
                      values.value(QStringLiteral("ZELMIRAN_STATION1_HOST")),
                      values.value(QStringLiteral("ZELMIRAN_STATION2_HOST")),
                      values.value(QStringLiteral("ZELMIRAN_STATION3_HOST")),
                      values.value(QStringLiteral("ZELMIRAN_STATION4_HOST")),
                      values.value(QStringLiteral("ZELMIRAN_FORUM_HOST"))};
        if (values.size() == 6)
            return true;
        qWarning("the script printed no six hosts:\n%s", lines.constData());
        return false;
    }

    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/zelmiran-local-test-XXXXXX")};
    bool started_ = false;
};

// A process that runs (not ended, not a zombie waiting for its parent).
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

bool noneRunning(const QList<qint64>& pids)
{
    return std::none_of(pids.begin(), pids.end(), isRunning);
}

bool allRunning(const QList<qint64>& pids)
{
    return !pids.isEmpty() && std::all_of(pids.begin(), pids.end(), isRunning);
}

// The head of one GET over a plain socket.
struct Answer {
    int status = 0;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

Answer get(const QString& address, const QList<QByteArray>& headers = {}, bool wholeBody = false)
{
    Answer answer;
    const QUrl url(address);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port(80)));
    if (!socket.waitForConnected(scaled(3000)))
        return answer;
    QByteArray request = "GET " + url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: " +
                         url.authority().toUtf8() + "\r\nUser-Agent: test_local_servers\r\n";
    for (const QByteArray& header : headers)
        request += header + "\r\n";
    socket.write(request + "\r\n");
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < scaled(5000)) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0 && !wholeBody)
            break;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200) &&
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        buffer += socket.readAll();
    }
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            answer.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    answer.body = buffer.mid(end + 4);
    return answer;
}

// What the stations say they play: the surahs in turn.
QSet<QString> stationTitles()
{
    QSet<QString> titles;
    for (const QString& name : Catalogue::surahList())
        titles.insert(QStringLiteral("سورة ") + name);
    return titles;
}

bool isIdle(const RecForm& rec)
{
    return rec.Command4->text() == RecForm::playCaption && rec.List1->isEnabled() && rec.Command5->isHidden();
}

QString describe(const PlaybackStatus& status)
{
    return QStringLiteral("state %1, failure %2, title \"%3\", now playing \"%4\"")
        .arg(numberOf(status.playState))
        .arg(int(status.failure))
        .arg(status.title, status.nowPlaying);
}

}  // namespace

class TestLocalServers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everySurahOfEveryReciterIsServed();
    void surahPlaysAndIsHandedOn_data();
    void surahPlaysAndIsHandedOn();
    void playlistStationPlaysWithChangingTitles_data();
    void playlistStationPlaysWithChangingTitles();
    void station4SendsWindows1256();
    void mmsStationPlays_data();
    void mmsStationPlays();
    void serversEndWithTheirOwner();
    void stopLeavesNothingRunning();

private:
    std::unique_ptr<TestApp> makeApp(int rawTitleRereadMs = 0)
    {
        VlcOptions options = tap->vlcOptions();
        if (rawTitleRereadMs > 0)
            options.rawTitleRereadMs = rawTitleRereadMs;
        return std::make_unique<TestApp>(servers.hosts, vlcEngineFactory(options));
    }

    LocalServers servers;
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
};

void TestLocalServers::initTestCase()
{
    QVERIFY(servers.start());
    qInfo("local servers answer after %lld ms, at %s and %s", servers.startMs, qPrintable(servers.httpHostPort),
          qPrintable(servers.mmsHostPort));
    // The layout scripts/run builds with: stations 1 and 2 share the MMS
    // address (2 on its own port), the rest is Icecast's.
    QCOMPARE(servers.hosts.archive, servers.httpHostPort);
    QCOMPARE(servers.hosts.station1, servers.mmsHostPort);
    QCOMPARE(servers.hosts.station2, servers.mmsHostPort.section(u':', 0, 0));
    QCOMPARE(servers.hosts.station3, servers.httpHostPort);
    QCOMPARE(servers.hosts.station4, servers.httpHostPort);
    QCOMPARE(servers.hosts.forum, servers.httpHostPort);
}

void TestLocalServers::everySurahOfEveryReciterIsServed()
{
    // Each file answers a resumed read as the player asks it (206, from the
    // byte asked for to the end); the reciter's name and the surah's make
    // every file of a surah differ.
    QElapsedTimer clock;
    clock.start();
    for (int reciter = 0; reciter < Catalogue::reciterCount; ++reciter) {
        const QString folder = Catalogue::folderAddress(reciter, servers.hosts);
        QSet<qint64> sizes;
        for (int surah = 0; surah < Catalogue::surahCount; ++surah) {
            const QString address = Catalogue::surahAddress(folder, surah);
            const Answer answer = get(address, {"Range: bytes=100-"});
            QVERIFY2(answer.status == 206, qPrintable(address + u' ' + QString::number(answer.status)));
            QCOMPARE(answer.headers.value("content-type"), QByteArray("audio/mpeg"));
            const QByteArray range = answer.headers.value("content-range");
            QVERIFY2(range.startsWith("bytes 100-"), range.constData());
            const qint64 size = range.mid(range.indexOf('/') + 1).toLongLong();
            QCOMPARE(answer.headers.value("content-length").toLongLong(), size - 100);
            sizes.insert(size);
        }
        // The tone after the names is 25 ms longer for each surah.
        QVERIFY2(sizes.size() > Catalogue::surahCount / 2, qPrintable(QString::number(sizes.size())));
    }
    qInfo("%d files answered 206 in %lld ms", Catalogue::reciterCount * Catalogue::surahCount, clock.elapsed());
    QCOMPARE(get(Catalogue::surahAddress(Catalogue::folderAddress(0, servers.hosts), -1)).status, 404);
}

void TestLocalServers::surahPlaysAndIsHandedOn_data()
{
    QTest::addColumn<int>("reciter");
    QTest::addColumn<int>("surah");
    QTest::addColumn<bool>("toItsEnd");
    QTest::newRow("reciter 1, surah 1, to its end") << 0 << 0 << true;
    QTest::newRow("reciter 9, surah 114") << 8 << 113 << false;
}

void TestLocalServers::surahPlaysAndIsHandedOn()
{
    QFETCH(int, reciter);
    QFETCH(int, surah);
    QFETCH(bool, toItsEnd);
    auto app = makeApp();
    ChangeForm& change = app->forms->change();
    app->forms->show(change);
    change.List1->setCurrentRow(reciter);
    change.Command1->click();
    RecForm& rec = app->forms->Rec();
    rec.List1->setCurrentRow(surah);
    rec.Command4->click();
    const QString address = Catalogue::surahAddress(Catalogue::folderAddress(reciter, servers.hosts), surah);
    QCOMPARE(rec.ReallyURL->text(), address);
    MediaEngine& engine = rec.RecPlayer->engine();
    QTRY_VERIFY2_WITH_TIMEOUT(tap->nonSilentSamples(&engine) > 4410, qPrintable(describe(engine.status())),
                              scaled(kOpenWithinMs));

    // The download hands the local address to the desktop.
    rec.Command5->click();
    QCOMPARE(app->starter->commandLines, QStringList{QStringLiteral("explorer.exe ") + address});
    QVERIFY(app->failures.isEmpty());

    if (toItsEnd) {
        // A few seconds of names and tone, to its end: the window is Idle again.
        QTRY_VERIFY2_WITH_TIMEOUT(isIdle(rec), qPrintable(describe(engine.status())), scaled(kOpenWithinMs));
        QCOMPARE(engine.status().failure, PlaybackFailure::None);
    }
}

void TestLocalServers::playlistStationPlaysWithChangingTitles_data()
{
    QTest::addColumn<int>("station");
    QTest::newRow("station 3, .wvx, titles in UTF-8") << 3;
    QTest::newRow("station 4, .ram, titles in Windows-1256") << 4;
}

void TestLocalServers::playlistStationPlaysWithChangingTitles()
{
    QFETCH(int, station);
    // A title libVLC cannot pass on (Windows-1256) is read from the server
    // at most every 30 s: every 2 s here, to see it change in seconds.
    auto app = makeApp(2000);
    app->forms->run([&] { app->forms->show(app->forms->main()); });
    MainForm& main = app->forms->main();
    (station == 3 ? main.Command3 : main.Command4)->click();
    QCOMPARE(main.player->URL(), Stations::station(station, servers.hosts).address);
    MediaEngine& engine = main.player->engine();
    QTRY_COMPARE_WITH_TIMEOUT(engine.playState(), PlayState::Playing, scaled(kOpenWithinMs));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(&engine) > 4410, scaled(kOpenWithinMs));

    const QSet<QString> titles = stationTitles();
    QTRY_VERIFY2_WITH_TIMEOUT(titles.contains(engine.status().nowPlaying), qPrintable(describe(engine.status())),
                              scaled(kTitleChangeWithinMs));
    const QString first = engine.status().nowPlaying;
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY2_WITH_TIMEOUT(engine.status().nowPlaying != first, qPrintable(describe(engine.status())),
                              scaled(kTitleChangeWithinMs));
    qInfo("\"%s\", then \"%s\" %lld ms later", qPrintable(first), qPrintable(engine.status().nowPlaying),
          clock.elapsed());
    QVERIFY2(titles.contains(engine.status().nowPlaying), qPrintable(describe(engine.status())));
    QCOMPARE(engine.playState(), PlayState::Playing);
    QVERIFY(app->failures.isEmpty());
}

void TestLocalServers::station4SendsWindows1256()
{
    // What the .ram names, read as any player reads it: the title's bytes
    // are Windows-1256, not UTF-8.
    const Answer ram = get(Stations::station(4, servers.hosts).address, {}, true);
    QCOMPARE(ram.status, 200);
    const QString stream = QString::fromUtf8(ram.body.trimmed());
    QVERIFY2(stream.startsWith(QStringLiteral("http://") + servers.httpHostPort), qPrintable(stream));
    const std::optional<QByteArray> title = readIcyStreamTitle(stream, scaled(10000));
    QVERIFY(title.has_value());
    QVERIFY2(stationTitles().contains(decodeWindows1256(*title)), title->toHex().constData());
    QVERIFY(!stationTitles().contains(QString::fromUtf8(*title)));
}

void TestLocalServers::mmsStationPlays_data()
{
    QTest::addColumn<int>("station");
    QTest::newRow("station 1") << 1;
    QTest::newRow("station 2, port 8088") << 2;
}

void TestLocalServers::mmsStationPlays()
{
    QFETCH(int, station);
    auto app = makeApp();
    app->forms->run([&] { app->forms->show(app->forms->main()); });
    MainForm& main = app->forms->main();
    (station == 1 ? main.Command1 : main.Command2)->click();
    const QString address = Stations::station(station, servers.hosts).address;
    QVERIFY(address.startsWith(QStringLiteral("mms://")));
    QCOMPARE(main.player->URL(), address);
    MediaEngine& engine = main.player->engine();
    QTRY_COMPARE_WITH_TIMEOUT(engine.playState(), PlayState::Playing, scaled(kOpenWithinMs));
    // A second and a half of the station's name, at least.
    QTRY_VERIFY2_WITH_TIMEOUT(tap->nonSilentSamples(&engine) > 66150, qPrintable(describe(engine.status())),
                              scaled(kOpenWithinMs));
    QCOMPARE(engine.status().failure, PlaybackFailure::None);
    QVERIFY(app->failures.isEmpty());
}

void TestLocalServers::serversEndWithTheirOwner()
{
    // As scripts/run starts them: should it end without stopping them (it
    // was killed), they stop by themselves.
    QProcess owner;
    owner.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(owner.waitForStarted());
    LocalServers second;
    QVERIFY(second.start({QStringLiteral("--owner"), QString::number(owner.processId())}));
    const QList<qint64> pids = second.processes();
    QVERIFY2(pids.size() == 6, qPrintable(QString::number(pids.size())));  // the supervisor and five servers
    QVERIFY(allRunning(pids));
    owner.kill();
    owner.waitForFinished();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor([&] { return noneRunning(pids); }, scaled(kStopWithinMs)));
    qInfo("every server ended %lld ms after its owner", clock.elapsed());
    QVERIFY(portFree(QHostAddress::LocalHost, quint16(second.httpHostPort.section(u':', 1).toUInt())));
}

void TestLocalServers::stopLeavesNothingRunning()
{
    const QList<qint64> pids = servers.processes();
    QCOMPARE(pids.size(), 6);
    QVERIFY(allRunning(pids));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(servers.stop());
    qInfo("stopped in %lld ms", clock.elapsed());
    QVERIFY(noneRunning(pids));
    QVERIFY(portFree(QHostAddress::LocalHost, quint16(servers.httpHostPort.section(u':', 1).toUInt())));
    QVERIFY(portFree(QHostAddress(servers.mmsHostPort.section(u':', 0, 0)), kStation2Port));
}

QTEST_MAIN(TestLocalServers)
#include "test_local_servers.moc"
