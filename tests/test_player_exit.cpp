// The end of the program while the player is busy: a worker inside a libVLC
// call that blocks on a server that never answers, or a title read waiting
// on a station. The program still ends at once (within a second of main()
// ending it), with exit status 0 and no report of a sanitizer, and every
// thread of the player ended rather than left to the end of the process.
// Each case is a process of its own (player_exit_probe), timed from its
// "ending" line.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "fixtures/TimeScale.h"

namespace {

QByteArray lineStarting(const QByteArray& text, const QByteArray& start)
{
    const qsizetype at = text.indexOf(start);
    return at < 0 ? QByteArray() : text.mid(at, text.indexOf('\n', at) - at);
}

}  // namespace

class TestPlayerExit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsPromptlyAndCleanly_data();
    void endsPromptlyAndCleanly();
};

void TestPlayerExit::endsPromptlyAndCleanly_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("worker inside a blocking libVLC call") << QStringLiteral("opening");
    QTest::newRow("title read in progress") << QStringLiteral("title");
}

void TestPlayerExit::endsPromptlyAndCleanly()
{
    QFETCH(QString, mode);
    constexpr qint64 kEndWithinMs = 1000;

    QProcess probe;
    probe.setProgram(QStringLiteral(PLAYER_EXIT_PROBE));
    probe.setArguments({mode});
    QByteArray out;
    QElapsedTimer sinceEnding;
    qint64 endedAfterMs = -1;
    connect(&probe, &QProcess::readyReadStandardOutput, this, [&] {
        out += probe.readAllStandardOutput();
        if (!sinceEnding.isValid() && out.contains("ending\n"))
            sinceEnding.start();
    });
    connect(&probe, &QProcess::finished, this, [&] {
        out += probe.readAllStandardOutput();
        if (!sinceEnding.isValid() && out.contains("ending\n"))
            endedAfterMs = 0;  // both came at once
        else if (sinceEnding.isValid())
            endedAfterMs = sinceEnding.elapsed();
    });
    // An event loop rather than a polling wait: the line and the end are
    // seen the moment they come, so the time between them is exact.
    QEventLoop loop;
    connect(&probe, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    probe.start();
    QVERIFY2(probe.waitForStarted(scaled(10000)), qPrintable(probe.errorString()));
    bound.start(scaled(60000));
    if (probe.state() != QProcess::NotRunning)
        loop.exec();
    const bool finished = probe.state() == QProcess::NotRunning;
    if (!finished) {
        probe.kill();
        probe.waitForFinished(5000);
    }
    const QByteArray err = probe.readAllStandardError();
    const QByteArray report = "stdout:\n" + out + "\nstderr:\n" + err;
    QVERIFY2(finished, report.constData());
    QVERIFY2(out.contains("ending\n"), report.constData());

    QVERIFY2(probe.exitStatus() == QProcess::NormalExit, report.constData());
    QVERIFY2(probe.exitCode() == 0, report.constData());
    QVERIFY2(endedAfterMs >= 0, report.constData());
    qInfo("%s: ended %lld ms after \"ending\" (%s)", qPrintable(mode), endedAfterMs,
          lineStarting(out, "player's threads ended").constData());
    QVERIFY2(endedAfterMs < scaled(kEndWithinMs),
             qPrintable(QStringLiteral("ended %1 ms after \"ending\"\n").arg(endedAfterMs) +
                        QString::fromLocal8Bit(report)));
    for (const char* sanitizer : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error"})
        QVERIFY2(!err.contains(sanitizer), report.constData());
    // The bound of the end is for threads stuck inside libVLC; these two
    // hear the end and go (ThreadSet says so when one does not).
    QVERIFY2(!err.contains("did not end in time"), report.constData());
}

QTEST_GUILESS_MAIN(TestPlayerExit)
#include "test_player_exit.moc"
