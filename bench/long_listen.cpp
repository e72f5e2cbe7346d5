// A long listen, compressed, on Debian's real servers: how the player
// recovers. A driver runs Icecast 2 (ffmpeg sources) on 127.0.0.1 and a
// player in a child process (this program with --player), restarts the
// server, stops and continues the child, pauses it, and reads what the child
// heard (position marks, tests/fixtures/PositionMarks.h) once a second.
//   A. a station (a looping marked mount): Icecast restarted twice, the
//      player's process stopped for a minute;
//   B. a 20-minute surah served as a file: the archive restarted every
//      4 minutes, one 2-minute pause.
// Prints a table and one line per goal, met or NOT met. See bench/README.md.
// usage: bench_long_listen [--quick] [--keep]
//        bench_long_listen --player URL live|file   (the child)
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

#include "fixtures/AudioTap.h"
#include "fixtures/IcecastServer.h"
#include "fixtures/PositionMarks.h"
#include "media/VlcFactory.h"

namespace {

// The system-wide monotonic clock: the driver and the child read the same
// one, so that the child's lines can be set against the driver's outages.
qint64 nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long vmRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// ---------------------------------------------------------------------------
// The child: one engine playing into the test tap, a line a second on stdout:
//   tick MS STATE HEARD REPEATED SKIPPED SILENT SOUND RSS TIME_MS FAILURE NEW
// MS the monotonic clock; HEARD, REPEATED, SKIPPED counts of the mark
// reader so far; SILENT and SOUND its seconds; RSS VmRSS in KiB; TIME_MS the
// engine's position; FAILURE its failure's number; NEW the seconds heard
// since the last line, comma-separated ("-" for none).
// stdin takes "pause", "play" and "quit" (also its end).

int runPlayer(const QString& url, PlayerContent content)
{
    // Nothing of the child outlives the driver.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    auto tap = std::make_shared<AudioTap>();
    const EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
    EngineSettings settings;
    settings.content = content;
    std::unique_ptr<MediaEngine> engine = engines(settings);
    tap->readMarks(engine.get());
    engine->setUrl(url);

    qsizetype reported = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const MarkReader::Results marks = tap->marks(engine.get());
        const PlaybackStatus status = engine->status();
        QByteArray fresh;
        for (qsizetype i = reported; i < marks.heard.size(); ++i)
            fresh += (fresh.isEmpty() ? "" : ",") + QByteArray::number(marks.heard.at(i));
        reported = marks.heard.size();
        std::printf("tick %lld %d %lld %lld %lld %.2f %.2f %ld %lld %d %s\n", nowMs(),
                    numberOf(engine->playState()), (long long)marks.heard.size(),
                    (long long)marks.repeated.size(), (long long)marks.skipped.size(), marks.silentSeconds,
                    marks.soundSeconds, vmRssKiB(), status.timeMs, int(status.failure),
                    fresh.isEmpty() ? "-" : fresh.constData());
        std::fflush(stdout);
    });
    tick.start(1000);

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0 && errno != EINTR && errno != EAGAIN) {
            commands.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        input.append(buffer, int(std::max<ssize_t>(got, 0)));
        qsizetype end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QByteArray command = input.left(end).trimmed();
            input.remove(0, end + 1);
            if (command == "pause")
                engine->pause();
            else if (command == "play")
                engine->play();
            else if (command == "quit")
                QCoreApplication::quit();
        }
    });
    const int code = QCoreApplication::exec();
    engine->stop();
    engine.reset();
    shutdownVlc();
    return code;
}

// ---------------------------------------------------------------------------
// The driver.

// One line of the child.
struct Tick {
    qint64 ms = 0;
    int state = 0;
    qint64 heard = 0, repeated = 0, skipped = 0;
    double silent = 0, sound = 0;
    long rssKiB = 0;
    qint64 timeMs = 0;
    int failure = 0;
    QList<qint64> fresh;
};

std::optional<Tick> parseTick(const QByteArray& line)
{
    const QList<QByteArray> f = line.trimmed().split(' ');
    if (f.size() != 12 || f[0] != "tick")
        return std::nullopt;
    Tick t;
    t.ms = f[1].toLongLong();
    t.state = f[2].toInt();
    t.heard = f[3].toLongLong();
    t.repeated = f[4].toLongLong();
    t.skipped = f[5].toLongLong();
    t.silent = f[6].toDouble();
    t.sound = f[7].toDouble();
    t.rssKiB = f[8].toLong();
    t.timeMs = f[9].toLongLong();
    t.failure = f[10].toInt();
    if (f[11] != "-")
        for (const QByteArray& s : f[11].split(','))
            t.fresh.append(s.toLongLong());
    return t;
}

// What the driver does to the listen, at a time after the first sound.
struct Step {
    enum Kind { Restart, StopProcess, Pause };
    Kind kind;
    int atMs;   // after the first sound
    int forMs;  // the server away, the process stopped, or the pause
};

struct Scenario {
    const char* name;
    PlayerContent content;
    int markedSeconds;  // the marked MP3: the mount's loop, or the surah
    int listenMs;       // a station's listen; a file plays to its end
    std::vector<Step> steps;
};

// A station loop of two mark cycles: the marks go on up across the loop.
constexpr int kStationLoopSeconds = 2 * kMarkCount;
const QString kMount = QStringLiteral("/quran.mp3");
const QString kSurahPath = QStringLiteral("quran3/21/002.mp3");
// After an outage ends, the player is given this long to sound again
// before its silence counts.
constexpr int kGraceMs = 3000;
// Resident memory is read this long after the first sound, once the
// read-ahead buffers are full, and at the end.
constexpr int kRssSettleMs = 45000;
// A file's listen ends at its end, or at the latest this long after it
// should have ended.
constexpr int kFileOverrunMs = 5 * 60 * 1000;
// The child's first sound: libVLC's start, the connection, the buffer.
constexpr int kFirstSoundWithinMs = 30000;
constexpr const char* kProbeAgent = "bench_long_listen probe";
// How far a 206 answer's head can differ from the probe's: the digits of
// Content-Range's first byte and of Content-Length.
constexpr int kHeadDigitsSlack = 16;

const Scenario kStationFull{"station", PlayerContent::LiveStation, kStationLoopSeconds, 10 * 60000,
                            {{Step::Restart, 2 * 60000, 3000},
                             {Step::Restart, 5 * 60000, 3000},
                             {Step::StopProcess, 7 * 60000, 60000}}};
const Scenario kStationQuick{"station", PlayerContent::LiveStation, kStationLoopSeconds, 3 * 60000,
                             {{Step::Restart, 60000, 3000}, {Step::StopProcess, 2 * 60000, 20000}}};
// The pause holds the restart at 8 minutes: the idle connection of a
// paused listener is closed under it.
const Scenario kSurahFull{"surah", PlayerContent::FileOnDemand, 20 * 60, 0,
                          {{Step::Restart, 4 * 60000, 1000},
                           {Step::Pause, 7 * 60000, 2 * 60000},
                           {Step::Restart, 8 * 60000, 1000},
                           {Step::Restart, 12 * 60000, 1000},
                           {Step::Restart, 16 * 60000, 1000},
                           {Step::Restart, 20 * 60000, 1000}}};
const Scenario kSurahQuick{"surah", PlayerContent::FileOnDemand, 4 * 60, 0,
                           {{Step::Pause, 40000, 30000}, {Step::Restart, 2 * 60000, 1000}}};

// An outage: from the server going away (the process stopped, the pause)
// until it came back; silence and jumps count only outside [from, back + grace].
struct Outage {
    Step::Kind kind;
    qint64 from = 0, back = 0;
};

struct Listen {
    std::vector<Tick> ticks;
    std::vector<Outage> outages;
    qint64 firstSoundMs = -1;
    QString error;
    QList<IcecastServer::AccessEntry> log;  // the file's answers
    qint64 fileBytes = 0;
    int head200 = 0, head206 = 0;
    int restarts = 0;
    int fileBufferBytes = 0;
};

// Runs the event loop for ms, or until done().
void runFor(qint64 ms, const std::function<bool()>& done = {})
{
    const qint64 until = nowMs() + ms;
    while (nowMs() < until) {
        if (done && done())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void note(const QString& text)
{
    std::fprintf(stderr, "[%s] %s\n", qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))),
                 qPrintable(text));
    std::fflush(stderr);
}

// The exact head Icecast answers a request for `path` with, with or without a range.
int headBytes(const IcecastServer& icecast, const QString& path, const QByteArray& range)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, icecast.port());
    if (!socket.waitForConnected(3000))
        return -1;
    QByteArray request = "GET /" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + kProbeAgent +
                         "\r\n";
    if (!range.isEmpty())
        request += "Range: " + range + "\r\n";
    socket.write(request + "\r\n");
    QByteArray answer;
    const qint64 until = nowMs() + 5000;
    while (!answer.contains("\r\n\r\n") && nowMs() < until) {
        socket.waitForReadyRead(200);
        answer += socket.readAll();
    }
    socket.abort();
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? -1 : int(end + 4);
}

Listen runListen(const Scenario& scenario, IcecastServer& icecast, const QString& url, const QString& childLog)
{
    Listen listen;
    QProcess child;
    child.setStandardErrorFile(childLog);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--player"), url,
                 scenario.content == PlayerContent::LiveStation ? QStringLiteral("live") : QStringLiteral("file")});
    if (!child.waitForStarted(10000)) {
        listen.error = QStringLiteral("the player did not start");
        return listen;
    }
    QByteArray pending;
    // The child's lines as they came, for --keep.
    QFile lines(QString(childLog).replace(QStringLiteral(".log"), QStringLiteral("-lines.log")));
    lines.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            lines.write(pending.left(end + 1));
            if (const std::optional<Tick> tick = parseTick(pending.left(end))) {
                listen.ticks.push_back(*tick);
                if (listen.firstSoundMs < 0 && tick->sound > 0)
                    listen.firstSoundMs = tick->ms;
            }
            pending.remove(0, end + 1);
        }
    });
    auto alive = [&] { return child.state() == QProcess::Running; };
    runFor(kFirstSoundWithinMs, [&] { return listen.firstSoundMs >= 0 || !alive(); });
    if (listen.firstSoundMs < 0) {
        listen.error = QStringLiteral("no sound within %1 s").arg(kFirstSoundWithinMs / 1000);
        child.kill();
        child.waitForFinished(5000);
        return listen;
    }
    note(QStringLiteral("%1: first sound").arg(QString::fromLatin1(scenario.name)));
    const qint64 start = listen.firstSoundMs;
    const bool isFile = scenario.content == PlayerContent::FileOnDemand;
    auto fileEnded = [&] {
        if (!alive())
            return true;
        if (listen.ticks.empty())
            return false;
        const int state = listen.ticks.back().state;
        return state == numberOf(PlayState::Stopped) || state == numberOf(PlayState::Ready);
    };
    qint64 nextProgress = start + 60000;
    auto progress = [&] {
        if (nowMs() >= nextProgress && !listen.ticks.empty()) {
            const Tick& t = listen.ticks.back();
            note(QStringLiteral("  %1 s: state %2, %3 marks heard, %4 repeated, %5 skipped, %6 s silent, RSS %7 KiB")
                    .arg((nowMs() - start) / 1000).arg(t.state).arg(t.heard).arg(t.repeated).arg(t.skipped)
                    .arg(t.silent, 0, 'f', 1).arg(t.rssKiB));
            while (nextProgress <= nowMs())
                nextProgress += 60000;
        }
        return isFile && fileEnded();
    };
    std::vector<bool> done(scenario.steps.size(), false);
    for (size_t index = 0; index < scenario.steps.size(); ++index) {
        const Step& step = scenario.steps[index];
        if (done[index])
            continue;
        done[index] = true;
        runFor(start + step.atMs - nowMs(), progress);
        if (isFile && fileEnded())
            break;
        Outage outage{step.kind, nowMs(), 0};
        lines.write("# " + QByteArray::number(outage.from) + " " + QByteArray::number(int(step.kind)) + " begins\n");
        switch (step.kind) {
        case Step::Restart:
            note(QStringLiteral("  restart, away %1 ms").arg(step.forMs));
            if (!icecast.restart(step.forMs))
                listen.error = QStringLiteral("Icecast did not come back");
            ++listen.restarts;
            break;
        case Step::StopProcess:
            note(QStringLiteral("  player stopped for %1 s").arg(step.forMs / 1000));
            ::kill(pid_t(child.processId()), SIGSTOP);
            runFor(step.forMs);
            ::kill(pid_t(child.processId()), SIGCONT);
            break;
        case Step::Pause:
            note(QStringLiteral("  paused for %1 s").arg(step.forMs / 1000));
            child.write("pause\n");
            // A step due within the pause happens in it.
            for (size_t other = 0; other < scenario.steps.size(); ++other) {
                const Step& inner = scenario.steps[other];
                if (!done[other] && inner.kind == Step::Restart && inner.atMs > step.atMs &&
                    inner.atMs < step.atMs + step.forMs) {
                    done[other] = true;
                    runFor(start + inner.atMs - nowMs(), progress);
                    Outage within{Step::Restart, nowMs(), 0};
                    note(QStringLiteral("  restart while paused, away %1 ms").arg(inner.forMs));
                    if (!icecast.restart(inner.forMs))
                        listen.error = QStringLiteral("Icecast did not come back");
                    ++listen.restarts;
                    within.back = nowMs();
                    listen.outages.push_back(within);
                }
            }
            runFor(start + step.atMs + step.forMs - nowMs(), progress);
            child.write("play\n");
            break;
        }
        outage.back = nowMs();
        lines.write("# " + QByteArray::number(outage.back) + " back\n");
        listen.outages.push_back(outage);
    }
    if (isFile) {
        qint64 due = start + qint64(scenario.markedSeconds) * 1000 + kFileOverrunMs;
        for (const Step& step : scenario.steps)
            if (step.kind == Step::Pause)
                due += step.forMs;
        runFor(due - nowMs(), progress);
        if (!fileEnded())
            listen.error = QStringLiteral("the file had not ended %1 s after it should have").arg(kFileOverrunMs / 1000);
    } else {
        runFor(start + scenario.listenMs - nowMs(), progress);
    }
    // One more line, so that the end is read.
    const size_t seen = listen.ticks.size();
    runFor(2500, [&] { return listen.ticks.size() > seen + 1 || !alive(); });
    if (!alive() && listen.error.isEmpty())
        listen.error = QStringLiteral("the player's process ended (%1)").arg(child.exitCode());
    child.write("quit\n");
    child.closeWriteChannel();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return listen;
}

// What the listen's lines say, outside the outages.
struct Figures {
    double listenedSeconds = 0;  // first sound to the end
    double outsideSeconds = 0;   // of that, outside the outages (with their grace)
    qint64 heard = 0;            // marks heard, all
    qint64 repeated = 0, skipped = 0;  // within continuous listening
    double silence = 0;          // outside the outages
    long rssStartKiB = -1, rssEndKiB = -1;
    std::vector<double> backToSound;  // after each outage: its end to sound again (s), -1 never
};

Figures analyse(const Listen& full)
{
    Figures f;
    if (full.ticks.empty() || full.firstSoundMs < 0)
        return f;
    // The listen ends with its last sound: the lines after a file's end
    // (or a player that went quiet for good) are no silence within it.
    Listen listen = full;
    for (size_t i = listen.ticks.size(); i-- > 1;) {
        if (listen.ticks[i].sound > listen.ticks[i - 1].sound) {
            listen.ticks.resize(i + 1);
            break;
        }
    }
    const qint64 start = listen.firstSoundMs;
    const qint64 end = listen.ticks.back().ms;
    f.listenedSeconds = (end - start) / 1000.0;
    f.heard = listen.ticks.back().heard;
    auto inOutage = [&](qint64 from, qint64 to) {
        for (const Outage& o : listen.outages)
            if (from < o.back + kGraceMs && to > o.from)
                return true;
        return false;
    };
    // Continuous stretches: runs of consecutive lines whose intervals touch no outage.
    const Tick* stretchStart = nullptr;
    const Tick* previous = nullptr;
    qint64 latest = -1;
    bool haveLatest = false;
    auto closeStretch = [&] {
        if (stretchStart && previous && previous != stretchStart) {
            f.outsideSeconds += (previous->ms - stretchStart->ms) / 1000.0;
            f.silence += std::max(0.0, (previous->ms - stretchStart->ms) / 1000.0 -
                                           (previous->sound - stretchStart->sound));
        }
        stretchStart = nullptr;
        haveLatest = false;
    };
    for (const Tick& t : listen.ticks) {
        if (t.ms < start) {
            previous = &t;
            continue;
        }
        const bool continuous = previous && previous->ms >= start && !inOutage(previous->ms, t.ms);
        if (!continuous) {
            closeStretch();
            stretchStart = &t;
            previous = &t;
            continue;
        }
        // Seconds heard within this interval, against those heard before it in the stretch.
        for (qint64 second : t.fresh) {
            if (haveLatest && second <= latest) {
                ++f.repeated;
            } else {
                if (haveLatest)
                    f.skipped += second - latest - 1;
                latest = second;
                haveLatest = true;
            }
        }
        previous = &t;
    }
    closeStretch();
    for (const Tick& t : listen.ticks)
        if (t.ms >= start + kRssSettleMs) {
            f.rssStartKiB = t.rssKiB;
            break;
        }
    f.rssEndKiB = listen.ticks.back().rssKiB;
    for (const Outage& o : listen.outages) {
        double back = -1;
        double soundBefore = -1;
        for (const Tick& t : listen.ticks) {
            if (t.ms <= o.back) {
                soundBefore = t.sound;
                continue;
            }
            if (soundBefore >= 0 && t.sound > soundBefore + 0.5) {
                back = (t.ms - o.back) / 1000.0;
                break;
            }
        }
        f.backToSound.push_back(back);
    }
    return f;
}

// The table.
int goalsNotMet = 0;
std::vector<QString> summaries;

void row(const QString& listen, const QString& figure, const QString& value, const QString& goal = {},
         std::optional<bool> met = std::nullopt)
{
    std::printf("%-8s %-50s %24s  %-26s %s\n", qPrintable(listen), qPrintable(figure), qPrintable(value),
                qPrintable(goal.isEmpty() ? QStringLiteral("-") : goal),
                met ? (*met ? "met" : "NOT met") : "");
    if (met) {
        if (!*met)
            ++goalsNotMet;
        summaries.push_back(QStringLiteral("%1: %2 = %3, goal %4: %5")
                                .arg(listen, figure, value, goal, *met ? QStringLiteral("met")
                                                                       : QStringLiteral("NOT met")));
    }
}

QString seconds(double s)
{
    return QString::number(s, 'f', 1);
}

QString mib(long kib)
{
    return QString::number(kib / 1024.0, 'f', 2);
}

QString backList(const Figures& f, const Listen& l)
{
    QStringList parts;
    for (size_t i = 0; i < f.backToSound.size() && i < l.outages.size(); ++i) {
        const Outage& o = l.outages[i];
        const char* kind = o.kind == Step::Restart ? "restart" : o.kind == Step::Pause ? "pause" : "stop";
        // A restart within a pause sounds again only after Play: the pause's figure says when.
        const bool paused = std::any_of(l.outages.begin(), l.outages.end(), [&](const Outage& other) {
            return other.kind == Step::Pause && other.from <= o.from && o.back <= other.back;
        });
        if (paused && o.kind != Step::Pause)
            parts << QStringLiteral("%1 (paused) -").arg(QLatin1String(kind));
        else
            parts << QStringLiteral("%1 %2").arg(QLatin1String(kind), f.backToSound[i] < 0
                                                                           ? QStringLiteral("never")
                                                                           : seconds(f.backToSound[i]));
    }
    return parts.join(QStringLiteral(", "));
}

void memoryRows(const QString& name, const Figures& f)
{
    const bool known = f.rssStartKiB > 0 && f.rssEndKiB > 0;
    row(name, QStringLiteral("resident memory, %1 s in (MiB)").arg(kRssSettleMs / 1000),
        f.rssStartKiB > 0 ? mib(f.rssStartKiB) : QStringLiteral("none"));
    row(name, QStringLiteral("resident memory at the last sound (MiB)"),
        f.rssEndKiB > 0 ? mib(f.rssEndKiB) : QStringLiteral("none"));
    row(name, QStringLiteral("growth (MiB)"), known ? mib(f.rssEndKiB - f.rssStartKiB) : QStringLiteral("none"),
        QStringLiteral("<= 1.00 MiB"), known && f.rssEndKiB - f.rssStartKiB <= 1024);
}

void stationRows(const Scenario& s, const Listen& l)
{
    const QString name = QStringLiteral("station");
    if (!l.error.isEmpty())
        row(name, QStringLiteral("FAILED: ") + l.error, QString());
    const Figures f = analyse(l);
    int restarts = 0, stops = 0;
    for (const Step& step : s.steps)
        (step.kind == Step::Restart ? restarts : stops) += 1;
    row(name, QStringLiteral("listened, first sound to end (s)"), seconds(f.listenedSeconds));
    row(name, QStringLiteral("  of it continuous, outside outages + %1 s (s)").arg(kGraceMs / 1000),
        seconds(f.outsideSeconds));
    row(name, QStringLiteral("outages: Icecast restarts, player stopped"),
        QStringLiteral("%1, %2").arg(restarts).arg(stops));
    row(name, QStringLiteral("seconds of sound after an outage's end (s)"), backList(f, l));
    row(name, QStringLiteral("marks heard (s)"), QString::number(f.heard));
    row(name, QStringLiteral("seconds heard twice, continuous listening"), QString::number(f.repeated),
        QStringLiteral("0"), f.repeated == 0 && l.error.isEmpty());
    row(name, QStringLiteral("seconds skipped, continuous listening"), QString::number(f.skipped),
        QStringLiteral("0"), f.skipped == 0 && l.error.isEmpty());
    const double limit = f.outsideSeconds / 100.0;
    row(name, QStringLiteral("silence outside outages (s)"), seconds(f.silence),
        QStringLiteral("<= %1 s (1 %)").arg(seconds(limit)), f.silence <= limit && l.error.isEmpty());
    memoryRows(name, f);
}

void surahRows(const Scenario& s, const Listen& l)
{
    const QString name = QStringLiteral("surah");
    if (!l.error.isEmpty())
        row(name, QStringLiteral("FAILED: ") + l.error, QString());
    const Figures f = analyse(l);
    // Every second of the file, over the whole listen, outages or not.
    QList<qint64> heard;
    for (const Tick& t : l.ticks)
        heard += t.fresh;
    qint64 repeated = 0, skipped = 0, latest = -1;
    for (qint64 second : heard) {
        if (second <= latest) {
            ++repeated;
        } else {
            skipped += second - latest - 1;
            latest = second;
        }
    }
    skipped += std::max<qint64>(0, s.markedSeconds - 1 - latest);  // never reached
    const Tick last = l.ticks.empty() ? Tick{} : l.ticks.back();
    int pauses = 0, pauseMs = 0;
    for (const Step& step : s.steps)
        if (step.kind == Step::Pause) {
            ++pauses;
            pauseMs += step.forMs;
        }
    row(name, QStringLiteral("file (s), its end state, failure"),
        QStringLiteral("%1, %2, %3").arg(s.markedSeconds).arg(last.state).arg(last.failure));
    row(name, QStringLiteral("listened, first sound to end (s)"), seconds(f.listenedSeconds));
    row(name, QStringLiteral("  of it continuous, outside outages + %1 s (s)").arg(kGraceMs / 1000),
        seconds(f.outsideSeconds));
    row(name, QStringLiteral("outages: archive restarts, pauses (s)"),
        QStringLiteral("%1, %2 x %3").arg(l.restarts).arg(pauses).arg(pauseMs / 1000));
    row(name, QStringLiteral("seconds of sound after an outage's end (s)"), backList(f, l));
    row(name, QStringLiteral("seconds of the file heard"), QString::number(heard.size()));
    row(name, QStringLiteral("seconds heard twice"), QString::number(repeated), QStringLiteral("0"),
        repeated == 0 && l.error.isEmpty());
    row(name, QStringLiteral("seconds skipped"), QString::number(skipped), QStringLiteral("0"),
        skipped == 0 && l.error.isEmpty());
    const double limit = s.markedSeconds / 100.0;
    row(name, QStringLiteral("silence outside outages (s)"), seconds(f.silence),
        QStringLiteral("<= %1 s (1 %)").arg(seconds(limit)), f.silence <= limit && l.error.isEmpty());
    // The wall clock against the sound: a pause aside, what the listener
    // waited in silence anywhere, outages included.
    const double allSilence = std::max(0.0, f.listenedSeconds - pauseMs / 1000.0 - last.sound);
    row(name, QStringLiteral("silence anywhere, the pause aside (s)"), seconds(allSilence));
    // Bytes: what Icecast sent for the file, heads taken off.
    qint64 sent = 0;
    int requests = 0;
    for (const IcecastServer::AccessEntry& e : l.log) {
        ++requests;
        const int head = e.status == 206 ? l.head206 : e.status == 200 ? l.head200 : int(e.bytesSent);
        sent += std::max<qint64>(0, e.bytesSent - head);
    }
    row(name, QStringLiteral("requests for the file (answers: 200/206/other)"),
        QStringLiteral("%1: %2/%3/%4")
            .arg(requests)
            .arg(std::count_if(l.log.begin(), l.log.end(), [](auto& e) { return e.status == 200; }))
            .arg(std::count_if(l.log.begin(), l.log.end(), [](auto& e) { return e.status == 206; }))
            .arg(std::count_if(l.log.begin(), l.log.end(), [](auto& e) { return e.status != 200 && e.status != 206; })));
    // Icecast logs an answer when its connection ends (also one it was
    // stopped under): fewer bytes than the file means an answer went
    // unlogged, and the figure below is too low. A 206's head is longer or
    // shorter than the probe's by the digits of its range: a few bytes.
    const qint64 headSlack = kHeadDigitsSlack * qint64(requests);
    const bool logComplete = sent >= l.fileBytes - headSlack;
    row(name, QStringLiteral("bytes sent for the file, heads off"),
        QString::number(sent) + (logComplete ? QString() : QStringLiteral(" (answers missing from the log)")));
    const qint64 twice = sent - l.fileBytes;
    const qint64 allowed = qint64(l.restarts) * l.fileBufferBytes;
    row(name, QStringLiteral("bytes fetched twice (sent - file's %1)").arg(l.fileBytes), QString::number(twice),
        QStringLiteral("<= %1 (%2 x %3)").arg(allowed).arg(l.restarts).arg(l.fileBufferBytes),
        twice <= allowed && logComplete && l.error.isEmpty());
    memoryRows(name, f);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int runDriver(bool quick, bool keep)
{
    const Scenario& station = quick ? kStationQuick : kStationFull;
    const Scenario& surah = quick ? kSurahQuick : kSurahFull;
    const QString logs = QDir::tempPath() + QStringLiteral("/bench_long_listen-%1").arg(getpid());
    QDir().mkpath(logs);
    const qint64 began = nowMs();
    note(QStringLiteral("making the marked audio (cached after the first time)"));
    const QString loop = positionMarkedMp3(station.markedSeconds);
    const QString surahMp3 = positionMarkedMp3(surah.markedSeconds);
    const QByteArray surahBytes = readAll(surahMp3);
    if (loop.isEmpty() || surahBytes.isEmpty()) {
        std::fprintf(stderr, "bench_long_listen: the marked audio could not be made (ffmpeg)\n");
        return 1;
    }
    IcecastServer icecast;
    if (!icecast.start() || !icecast.startSource(kMount, loop) || !icecast.addFile(kSurahPath, surahBytes)) {
        std::fprintf(stderr, "bench_long_listen: Icecast did not start (icecast2, ffmpeg installed?)\n%s\n",
                     icecast.errorLog().constData());
        return 1;
    }
    note(QStringLiteral("Icecast at %1; the player's output goes to %2").arg(icecast.hostPort(), logs));

    note(QStringLiteral("A. station, %1 min").arg(station.listenMs / 60000.0));
    const Listen a = runListen(station, icecast, icecast.url(kMount), logs + QStringLiteral("/station.log"));

    note(QStringLiteral("B. surah of %1 min").arg(surah.markedSeconds / 60.0));
    const int logBefore = int(icecast.accessLog().size());
    Listen b = runListen(surah, icecast, icecast.url(kSurahPath), logs + QStringLiteral("/surah.log"));
    // Icecast logs a connection when it ends: the player's last has.
    runFor(3000);
    const QByteArray path = "/" + kSurahPath.toUtf8();
    const QList<IcecastServer::AccessEntry> all = icecast.accessLog();
    for (qsizetype i = logBefore; i < all.size(); ++i)
        if (all[i].path == path && all[i].userAgent != kProbeAgent)
            b.log.append(all[i]);
    b.fileBytes = surahBytes.size();
    b.head200 = headBytes(icecast, kSurahPath, {});
    b.head206 = headBytes(icecast, kSurahPath, "bytes=" + QByteArray::number(surahBytes.size() / 2) + "-");
    const VlcOptions options;
    b.fileBufferBytes = int(options.fileSource.bufferBytes) + options.fileReadAheadKiB * 1024;
    {
        QFile entries(logs + QStringLiteral("/surah-access.log"));
        if (entries.open(QIODevice::WriteOnly))
            for (const IcecastServer::AccessEntry& e : b.log)
                entries.write(QByteArray::number(e.status) + " " + QByteArray::number(e.bytesSent) + " " +
                              QByteArray::number(e.seconds) + " " + e.userAgent + "\n");
    }
    icecast.stop();

    std::printf("\nLong listen%s, %s, %d cores, %.1f min in all; Icecast 2 + ffmpeg on 127.0.0.1, no sound device\n",
                quick ? " (quick)" : "", qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)),
                QThread::idealThreadCount(), (nowMs() - began) / 60000.0);
    std::printf("%-8s %-50s %24s  %-26s %s\n", "listen", "figure", "value", "goal", "");
    stationRows(station, a);
    surahRows(surah, b);
    std::printf("\n");
    for (const QString& line : summaries)
        std::printf("%s\n", qPrintable(line));
    std::printf("%s\n", goalsNotMet == 0 ? "all goals met" : qPrintable(QStringLiteral("%1 goal(s) NOT met").arg(goalsNotMet)));
    std::fflush(stdout);
    if (keep)
        note(QStringLiteral("the player's output and the file's access log: %1").arg(logs));
    else
        QDir(logs).removeRecursively();
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QStringLiteral("--player"))
        return runPlayer(args[1], args[2] == QStringLiteral("file") ? PlayerContent::FileOnDemand
                                                                     : PlayerContent::LiveStation);
    bool quick = false, keep = false;
    for (const QString& arg : args) {
        if (arg == QStringLiteral("--quick"))
            quick = true;
        else if (arg == QStringLiteral("--keep"))
            keep = true;
        else {
            std::fprintf(stderr, "usage: bench_long_listen [--quick] [--keep]\n");
            return 2;
        }
    }
    return runDriver(quick, keep);
}
