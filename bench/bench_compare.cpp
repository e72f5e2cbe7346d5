// Zelmiran's player beside other players on the same local fixture server
// (127.0.0.1), each figure measured in this one run, runs alternating between
// the players so that the machine's load falls on both alike:
//   - set address -> first non-silent decoded samples, for an MP3 file and a
//     real-time 128 kbit/s live stream: Zelmiran's engine in this process
//     (decoded audio to the test tap) against cvlc with default options,
//     idle first, given the address through its command interface, its
//     decoded audio written by its "afile" output to a file watched here;
//   - CPU seconds and peak resident memory of a whole process playing the
//     live stream for SECONDS, and the CPU of the part after the first 10 s
//     scaled to SECONDS (playing once started): bench_listen (the player widget, shown, on
//     Zelmiran's engine), cvlc and mpv, each with an output that decodes and
//     plays to nothing (libVLC "adummy", mpv "null").
// VLC refuses to run as root; when root, cvlc runs as the user "nobody".
// Prints one "key value" line per figure (medians) for run-all.sh.
// usage: bench_compare --listen PATH [--seconds 60] [--runs 3] [--first-runs 5]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "media/VlcFactory.h"

namespace {

void runFor(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done && done())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// CPU seconds (user + system) and peak resident memory of a live process.
struct ProcessCost {
    double cpuSeconds = -1;
    long peakKb = -1;
};

ProcessCost costOf(qint64 pid)
{
    ProcessCost cost;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto paren = text.rfind(')');
    if (paren != std::string::npos) {
        std::istringstream fields(text.substr(paren + 2));
        std::string field;
        std::vector<std::string> all;
        while (fields >> field)
            all.push_back(field);
        if (all.size() > 12)  // after the name: state is field 3, utime 14, stime 15
            cost.cpuSeconds = (std::stod(all[11]) + std::stod(all[12])) / sysconf(_SC_CLK_TCK);
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            cost.peakKb = std::stol(line.substr(6));
    return cost;
}

void endProcess(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// A peer's command line; as "nobody" when we are root (VLC will not run as root).
void startPeer(QProcess& process, const QStringList& command, bool dropRoot, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    QStringList args = command;
    if (dropRoot && geteuid() == 0)
        args = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                           QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} +
               args;
    process.start(args.first(), args.mid(1));
    process.waitForStarted(5000);
}

bool anyNonSilent(const QByteArray& bytes)
{
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / 2; ++i)
        if (samples[i] > 64 || samples[i] < -64)  // the test tap's threshold
            return true;
    return false;
}

// cvlc, idle with its command interface on a loopback port, is given the
// address; seconds until its afile output wrote the first non-silent sample.
double cvlcFirstSamples(const QString& url, const QString& dir)
{
    static int counter = 0;
    const QString file = QStringLiteral("%1/cvlc-%2.s16").arg(dir).arg(++counter);
    const quint16 port = FixtureServer::closedPort();
    QProcess vlc;
    startPeer(vlc,
              {QStringLiteral("cvlc"), QStringLiteral("-I"), QStringLiteral("rc"),
               QStringLiteral("--rc-host=127.0.0.1:%1").arg(port), QStringLiteral("--aout=afile"),
               QStringLiteral("--audiofile-file=%1").arg(file), QStringLiteral("--no-audiofile-wav"),
               QStringLiteral("--audiofile-format=s16")},
              true, dir);
    QTcpSocket control;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        control.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (control.waitForConnected(200))
            break;
        control.abort();
        runFor(20);
    }
    QByteArray greeting;
    while (control.state() == QAbstractSocket::ConnectedState && !greeting.contains("> ") &&
           clock.elapsed() < 10000) {
        control.waitForReadyRead(100);
        greeting += control.readAll();
    }
    double seconds = -1;
    if (greeting.contains("> ")) {
        runFor(300);  // idle, as Zelmiran's player is when an address comes
        control.write("add " + url.toUtf8() + "\n");
        control.flush();
        control.waitForBytesWritten(1000);
        QElapsedTimer sinceSet;
        sinceSet.start();
        QFile out(file);
        qint64 offset = 0;
        while (sinceSet.elapsed() < 15000) {
            if (out.isOpen() || out.open(QIODevice::ReadOnly)) {
                out.seek(offset);
                const QByteArray fresh = out.read(1 << 20);
                offset += fresh.size() & ~qsizetype(1);
                if (anyNonSilent(fresh)) {
                    seconds = sinceSet.nsecsElapsed() / 1e9;
                    break;
                }
            }
            QThread::usleep(500);
        }
    }
    control.abort();
    endProcess(vlc);
    QFile::remove(file);
    return seconds;
}

double zelmiranFirstSamples(const EngineFactory& engines, AudioTap& tap, const QString& url)
{
    auto engine = engines(EngineSettings{});
    runFor(300);  // the player exists and is idle, as in a window
    const auto started = AudioTap::Clock::now();
    engine->setUrl(url);
    runFor(15000, [&] { return tap.firstNonSilentAt(engine.get()).has_value(); });
    const auto first = tap.firstNonSilentAt(engine.get());
    engine->stop();
    runFor(300);
    return first ? std::chrono::duration<double>(*first - started).count() : -1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString listen;
    int seconds = 60, runs = 3, firstRuns = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--listen"))
            listen = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--first-runs"))
            firstRuns = std::max(1, std::atoi(argv[i + 1]));
    }
    if (listen.isEmpty()) {
        std::fprintf(stderr, "usage: bench_compare --listen PATH [--seconds 60] [--runs 3] [--first-runs 5]\n");
        return 2;
    }

    FixtureServer server;
    server.serveFile(QStringLiteral("/tone.mp3"), fixtureAudio("tone.mp3"), "audio/mpeg");
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), 16000);
    const QString file = server.url(QStringLiteral("/tone.mp3"));
    const QString live = server.url(QStringLiteral("/live.mp3"));
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther);

    // First decoded samples, alternating.
    {
        auto tap = std::make_shared<AudioTap>();
        const EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
        runFor(10000, [] { return vlcInstanceCreationSeconds() > 0; });
        std::vector<double> zFile, zLive, cFile, cLive;
        for (int i = 0; i < firstRuns; ++i) {
            zFile.push_back(zelmiranFirstSamples(engines, *tap, file));
            cFile.push_back(cvlcFirstSamples(file, dir.path()));
            zLive.push_back(zelmiranFirstSamples(engines, *tap, live));
            cLive.push_back(cvlcFirstSamples(live, dir.path()));
            std::fprintf(stderr, "first samples run %d: file %.3f / %.3f s, live %.3f / %.3f s\n", i + 1,
                         zFile.back(), cFile.back(), zLive.back(), cLive.back());
        }
        std::printf("first_file zelmiran %.3f\nfirst_file cvlc %.3f\n", median(zFile), median(cFile));
        std::printf("first_live zelmiran %.3f\nfirst_live cvlc %.3f\n", median(zLive), median(cLive));
        std::fflush(stdout);
    }

    // CPU and peak memory of a minute of the live stream, alternating.
    struct Peer {
        const char* name;
        QStringList command;
        bool dropRoot;
        std::vector<double> cpu, steadyCpu, peakMb;
        int notPlaying = 0;
    };
    std::vector<Peer> peers = {
        {"zelmiran", {listen, live}, false, {}, {}, {}},
        {"cvlc", {QStringLiteral("cvlc"), QStringLiteral("--aout=adummy"), live}, true, {}, {}, {}},
        {"mpv",
         {QStringLiteral("mpv"), QStringLiteral("--no-config"), QStringLiteral("--no-video"),
          QStringLiteral("--ao=null"), QStringLiteral("--really-quiet"), live},
         false, {}, {}, {}},
    };
    for (int r = 0; r < runs; ++r) {
        for (auto& peer : peers) {
            QProcess process;
            startPeer(process, peer.command, peer.dropRoot, dir.path());
            // The last part alone tells what playing costs once started.
            const int settleMs = std::min(10000, seconds * 500);
            runFor(settleMs);
            const ProcessCost settled = costOf(process.processId());
            runFor(seconds * 1000 - settleMs);
            const ProcessCost cost = costOf(process.processId());
            peer.steadyCpu.push_back((cost.cpuSeconds - settled.cpuSeconds) * seconds * 1000.0 /
                                     (seconds * 1000 - settleMs));
            if (server.openConnections(QStringLiteral("/live.mp3")) < 1)
                ++peer.notPlaying;
            endProcess(process);
            peer.cpu.push_back(cost.cpuSeconds);
            peer.peakMb.push_back(cost.peakKb / 1024.0);
            std::fprintf(stderr, "%s run %d: %.2f CPU s, peak %.1f MiB\n", peer.name, r + 1, cost.cpuSeconds,
                         cost.peakKb / 1024.0);
            runFor(1000, [&] { return server.openConnections(QStringLiteral("/live.mp3")) == 0; });
        }
    }
    for (const auto& peer : peers) {
        std::printf("cpu %s %.2f\n", peer.name, median(peer.cpu));
        std::printf("cpu_steady %s %.2f\n", peer.name, median(peer.steadyCpu));
        std::printf("peak %s %.1f\n", peer.name, median(peer.peakMb));
        std::printf("not_playing %s %d\n", peer.name, peer.notPlaying);
    }
    std::printf("seconds %d\nruns %d\nfirst_runs %d\n", seconds, runs, firstRuns);
    return 0;
}
