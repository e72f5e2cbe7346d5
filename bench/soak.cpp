// Soak: does the player give its memory back? Real libVLC engines, decoded
// audio to the test tap (no device), the local fixture server on 127.0.0.1.
//   1. churn: OPS operations chosen at random (seeded) on two players -- set
//      an MP3 file, a live stream, a 404, a refused connection or a server
//      that never answers (replacing whatever played), stop, wait, and now
//      and then a player destroyed and made again -- with short, bounded waits;
//   2. a live stream played for MINUTES.
// Prints the resident memory (VmRSS) at the start, after WARMUP operations,
// after the churn, every minute of the live stretch and at the end, and the
// growth after warm-up (goal: under 2 MB). "trimmed" is the same figure
// after glibc was asked to return its free heap to the system.
// usage: bench_soak [--ops N=2000] [--warmup N=200] [--minutes M=10] [--seed S=1]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <random>
#include <string>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "media/VlcFactory.h"

namespace {

long vmRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

struct Reading {
    long rawKb;
    long trimmedKb;
};

Reading readMemory()
{
    Reading reading{vmRssKb(), 0};
    malloc_trim(0);
    reading.trimmedKb = vmRssKb();
    return reading;
}

void printReading(const char* when, const Reading& r)
{
    std::printf("%-34s VmRSS %7.1f MiB   trimmed %7.1f MiB\n", when, r.rawKb / 1024.0,
                r.trimmedKb / 1024.0);
    std::fflush(stdout);
}

// Runs the event loop for ms milliseconds, or until done().
void runFor(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done && done())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int ops = 2000;
    int warmup = 200;
    double minutes = 10;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--ops"))
            ops = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--warmup"))
            warmup = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--minutes"))
            minutes = std::max(0.0, std::atof(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seed"))
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: bench_soak [--ops N] [--warmup N] [--minutes M] [--seed S]\n");
            return 2;
        }
    }
    warmup = std::min(warmup, ops);

    FixtureServer server;
    server.serveFile(QStringLiteral("/tone.mp3"), fixtureAudio("tone.mp3"), "audio/mpeg");
    server.serveFile(QStringLiteral("/short.mp3"), fixtureAudio("short.mp3"), "audio/mpeg");
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), 16000);
    FixtureServer::Route hung;
    hung.behaviour = FixtureServer::Behaviour::NeverAnswer;
    server.setRoute(QStringLiteral("/hung.mp3"), hung);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/refused.mp3").arg(FixtureServer::closedPort());

    struct Target {
        const char* name;
        QString url;
        int weight;
    };
    const std::vector<Target> targets = {
        {"file", server.url(QStringLiteral("/tone.mp3")), 4},
        {"short file", server.url(QStringLiteral("/short.mp3")), 2},
        {"live", server.url(QStringLiteral("/live.mp3")), 4},
        {"404", server.url(QStringLiteral("/missing.mp3")), 2},
        {"refused", refused, 2},
        {"never answers", server.url(QStringLiteral("/hung.mp3")), 1},
    };
    std::vector<int> weights;
    for (const auto& t : targets)
        weights.push_back(t.weight);

    auto tap = std::make_shared<AudioTap>();
    VlcOptions options = tap->vlcOptions();
    // A server that never answers counts as failed after this long, so that
    // its connections do not pile up over the churn.
    options.timing.noProgressMs = 1500;
    const EngineFactory engines = vlcEngineFactory(options);
    std::unique_ptr<MediaEngine> players[2] = {engines(EngineSettings{}), engines(EngineSettings{})};
    runFor(10000, [] { return vlcInstanceCreationSeconds() > 0; });

    std::printf("bench_soak: %d operations (warm-up %d), then %.1f min of a live stream; seed %u\n", ops,
                warmup, minutes, seed);
    const Reading atStart = readMemory();
    printReading("start (libVLC instance made)", atStart);

    std::mt19937 rng(seed);
    std::discrete_distribution<int> pickTarget(weights.begin(), weights.end());
    std::uniform_int_distribution<int> pickOperation(0, 99);
    std::uniform_int_distribution<int> pickWait(10, 250);
    std::vector<int> setCounts(targets.size(), 0);
    int stops = 0, remakes = 0, longWaits = 0;
    qint64 decoded = 0;
    Reading afterWarmup = atStart;
    QElapsedTimer churnClock;
    churnClock.start();
    const qint64 churnLimitMs = static_cast<qint64>(ops) * 2000;  // a bound, never reached when sound
    for (int op = 0; op < ops && churnClock.elapsed() < churnLimitMs; ++op) {
        auto& player = players[rng() % 2];
        const int kind = pickOperation(rng);
        if (kind < 60) {
            const int t = pickTarget(rng);
            ++setCounts[t];
            player->setUrl(targets[t].url);
        } else if (kind < 85) {
            ++stops;
            player->stop();
        } else if (kind < 95) {
            // Let what plays play a while, as a listener would.
            ++longWaits;
            runFor(1000);
        } else {
            ++remakes;
            decoded += tap->samples(player.get());
            player = engines(EngineSettings{});
        }
        runFor(pickWait(rng));
        if (op + 1 == warmup) {
            afterWarmup = readMemory();
            printReading(qPrintable(QStringLiteral("after warm-up (%1 operations)").arg(warmup)), afterWarmup);
        }
        if ((op + 1) % 500 == 0) {
            std::printf("  %d operations, %.0f s, VmRSS %.1f MiB\n", op + 1, churnClock.elapsed() / 1000.0,
                        vmRssKb() / 1024.0);
            std::fflush(stdout);
        }
    }
    for (auto& player : players) {
        decoded += tap->samples(player.get());
        player->stop();
    }
    runFor(2000);  // let the workers finish the stops
    const Reading afterChurn = readMemory();
    printReading(qPrintable(QStringLiteral("after the churn (%1 operations)").arg(ops)), afterChurn);
    std::printf("  set:");
    for (size_t t = 0; t < targets.size(); ++t)
        std::printf(" %s %d,", targets[t].name, setCounts[t]);
    std::printf(" stop %d, player made again %d, 1 s listens %d; %.1f s; %lld samples decoded\n", stops,
                remakes, longWaits, churnClock.elapsed() / 1000.0, static_cast<long long>(decoded));

    // The live stretch.
    auto& listener = players[0];
    listener->setUrl(server.url(QStringLiteral("/live.mp3")));
    const qint64 liveMs = static_cast<qint64>(minutes * 60000);
    QElapsedTimer liveClock;
    liveClock.start();
    qint64 nextReport = 60000;
    while (liveClock.elapsed() < liveMs) {
        runFor(static_cast<int>(std::min<qint64>(1000, liveMs - liveClock.elapsed())));
        if (liveClock.elapsed() >= nextReport && liveClock.elapsed() < liveMs) {
            printReading(qPrintable(QStringLiteral("  live, %1 min").arg(nextReport / 60000)), readMemory());
            nextReport += 60000;
        }
    }
    const int stateAtEnd = numberOf(listener->playState());
    const qint64 liveSamples = tap->samples(listener.get());
    const Reading atEnd = readMemory();
    printReading(qPrintable(QStringLiteral("end (%1 min live)").arg(minutes, 0, 'f', 1)), atEnd);
    std::printf("  live stream: state %d at the end (3 = playing), %lld samples decoded\n", stateAtEnd,
                static_cast<long long>(liveSamples));
    listener->stop();
    runFor(500);

    const double growthRaw = (atEnd.rawKb - afterWarmup.rawKb) / 1024.0;
    const double growthTrimmed = (atEnd.trimmedKb - afterWarmup.trimmedKb) / 1024.0;
    std::printf("growth after warm-up: %+.2f MiB (trimmed %+.2f MiB); churn alone %+.2f MiB; goal < 2 MB: %s\n",
                growthRaw, growthTrimmed, (afterChurn.rawKb - afterWarmup.rawKb) / 1024.0,
                growthRaw * 1.048576 < 2.0 ? "met" : "not met");
    return 0;
}
