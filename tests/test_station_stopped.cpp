// A listener whose process is stopped (as a suspended laptop's is) for
// longer than Icecast keeps a listener that reads nothing: once continued,
// it shows that it reconnects and is heard again, on its own. Debian's
// Icecast 2 with an ffmpeg source; the listener is station_probe.
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <functional>

#include "fixtures/IcecastServer.h"
#include "fixtures/PositionMarks.h"
#include "fixtures/TimeScale.h"

namespace {

const QString kMount = QStringLiteral("/station.mp3");

// What the probe said so far.
struct ProbeLines {
    QList<int> states;
    qint64 heard = 0;
    void read(QProcess& probe)
    {
        while (probe.canReadLine()) {
            const QList<QByteArray> words = probe.readLine().trimmed().split(' ');
            if (words.value(0) == "state")
                states << words.value(1).toInt();
            else if (words.value(0) == "heard")
                heard = words.value(1).toLongLong();
        }
    }
};

}  // namespace

class TestStationStopped : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void comesBackAfterTheProcessWasStopped();
};

void TestStationStopped::comesBackAfterTheProcessWasStopped()
{
    // Small buffers, so that Icecast drops a listener that reads nothing
    // within seconds rather than minutes.
    IcecastServer::Settings settings;
    settings.sendBufferBytes = 8192;
    settings.queueSizeBytes = 65536;
    settings.burstSizeBytes = 65536;
    IcecastServer icecast(settings);
    QVERIFY(icecast.start());
    QVERIFY(icecast.startSource(kMount, positionMarkedMp3(kMarkCount)));

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(STATION_PROBE), {icecast.url(kMount)});
    QVERIFY(probe.waitForStarted());
    ProbeLines lines;
    const auto until = [&](const std::function<bool()>& done, int boundMs) {
        return QTest::qWaitFor([&] {
            lines.read(probe);
            return done();
        }, boundMs);
    };
    QVERIFY2(until([&] { return lines.states.contains(3) && lines.heard > 44100; }, scaled(15000)),
             "the station played");

    // Stopped for longer than the station stalls and than Icecast keeps it.
    ::kill(static_cast<pid_t>(probe.processId()), SIGSTOP);
    QElapsedTimer stopped;
    stopped.start();
    QVERIFY2(QTest::qWaitFor([&] { return icecast.listeners(kMount) == 0; }, scaled(60000)),
             "Icecast dropped the stopped listener");
    QTest::qWaitFor([&] { return stopped.elapsed() >= 20000; }, 25000);  // the time the process stays stopped
    const QList<IcecastServer::AccessEntry> log = icecast.accessLog();
    // Icecast writes a listener's line when its connection ends: the dropped
    // one (libVLC's first look at an ICY station is a short line of its own).
    const auto dropped = std::count_if(log.begin(), log.end(), [](const auto& entry) {
        return entry.path == kMount.toUtf8();
    });
    lines.states.clear();
    const qint64 heardBefore = lines.heard;
    ::kill(static_cast<pid_t>(probe.processId()), SIGCONT);

    // It says it reconnects, and is heard again within a few seconds.
    QVERIFY2(until([&] { return lines.states.contains(11); }, scaled(20000)), "shown reconnecting");
    QVERIFY2(until([&] { return lines.states.endsWith(3) && lines.heard > heardBefore + 44100; }, scaled(10000)),
             "heard again");
    // Icecast's count of listeners is updated now and then.
    QTRY_COMPARE_WITH_TIMEOUT(icecast.listeners(kMount), 1, scaled(10000));
    QVERIFY(dropped >= 1);

    probe.terminate();
    QVERIFY(probe.waitForFinished(scaled(10000)));
}

QTEST_GUILESS_MAIN(TestStationStopped)
#include "test_station_stopped.moc"
