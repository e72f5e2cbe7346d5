// Player figures, on the local fixture server with real libVLC and no sound
// device (decoded audio goes to the test tap):
//   - libVLC instance creation (a few ms when the plugin cache is used);
//   - time from setting an address to the first non-silent decoded samples,
//     for a file and for a real-time 128 kbit/s live stream, and how often
//     the stream fell back to buffering once it played;
//   - the longest stall of the user-interface thread (a 5 ms heartbeat)
//     while setting, stopping and replacing addresses of a server that
//     never answers and of one that stalls mid-body, raw and less the time
//     the thread slept or waited for a processor (the machine's load);
//   - CPU seconds and peak resident memory for SECONDS of MP3 playback.
// usage: bench_player [SECONDS=60] [RUNS=5]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/Heartbeat.h"
#include "media/VlcFactory.h"

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Waits, with the event loop running, until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

struct Runs {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    QString text() const
    {
        if (values.empty())
            return QStringLiteral("none");
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return QStringLiteral("median %1 s, min %2 s, max %3 s (%4 runs)")
            .arg(sorted[sorted.size() / 2], 0, 'f', 3)
            .arg(sorted.front(), 0, 'f', 3)
            .arg(sorted.back(), 0, 'f', 3)
            .arg(sorted.size());
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    FixtureServer server;
    server.serveFile(QStringLiteral("/tone.mp3"), fixtureAudio("tone.mp3"), "audio/mpeg");
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), 16000);
    FixtureServer::Route hung;
    hung.behaviour = FixtureServer::Behaviour::NeverAnswer;
    server.setRoute(QStringLiteral("/hung.mp3"), hung);
    FixtureServer::Route stalled;
    stalled.behaviour = FixtureServer::Behaviour::StallMidBody;
    stalled.body = fixtureAudio("tone.mp3");
    stalled.contentType = "audio/mpeg";
    stalled.stallAfterBytes = 16000;
    server.setRoute(QStringLiteral("/stalled.mp3"), stalled);

    auto tap = std::make_shared<AudioTap>();
    const EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
    {
        auto warm = engines(EngineSettings{});
        waitFor([] { return vlcInstanceCreationSeconds() > 0; }, 10000);
    }
    std::printf("libVLC instance created in %.3f s (plugin cache in use if a few ms)\n",
                vlcInstanceCreationSeconds());

    // Time to first sound.
    auto firstSound = [&](const QString& path, Runs& result, int* rebuffers) {
        for (int i = 0; i < runs; ++i) {
            auto engine = engines(EngineSettings{});
            const auto started = AudioTap::Clock::now();
            engine->setUrl(server.url(path));
            if (!waitFor([&] { return tap->firstNonSilentAt(engine.get()).has_value(); }, 10000))
                continue;
            result.add(std::chrono::duration<double>(*tap->firstNonSilentAt(engine.get()) - started).count());
            if (rebuffers) {
                // Watch it play for a few seconds: a fall back to buffering
                // is an underrun.
                bool playing = false;
                QObject::connect(engine.get(), &MediaEngine::statusChanged, engine.get(), [&] {
                    if (engine->playState() == PlayState::Playing)
                        playing = true;
                    else if (playing && engine->playState() == PlayState::Buffering) {
                        ++*rebuffers;
                        playing = false;
                    }
                });
                waitFor([] { return false; }, 3000);
            }
            engine->stop();
        }
    };
    Runs fileRuns, liveRuns;
    int rebuffers = 0;
    firstSound(QStringLiteral("/tone.mp3"), fileRuns, nullptr);
    firstSound(QStringLiteral("/live.mp3"), liveRuns, &rebuffers);
    std::printf("set address -> first decoded samples, MP3 file:         %s\n", qPrintable(fileRuns.text()));
    std::printf("set address -> first decoded samples, 128 kbit/s live:  %s\n", qPrintable(liveRuns.text()));
    std::printf("live stream fell back to buffering while playing: %d times in %d x 3 s\n", rebuffers, runs);

    // UI-thread stalls. The meter also tells the stall less the time the
    // thread slept past a tick or waited for a processor: on a loaded machine
    // the raw gap is mostly other programs' time.
    {
        auto idle = [](int ms) { runEventsUntil([] { return false; }, ms); };
        Heartbeat heartbeat(5);
        // The machine's own noise: the same heartbeat with nothing to do.
        idle(200);
        heartbeat.start();
        idle(3300);
        heartbeat.stop();
        const qint64 idleGap = heartbeat.longestGapMs();
        const qint64 idleStall = heartbeat.longestStallMs();
        qint64 longestCall = 0;
        auto timed = [&](const std::function<void()>& call) {
            QElapsedTimer c;
            c.start();
            call();
            longestCall = std::max(longestCall, c.elapsed());
        };
        int operations = 0;
        heartbeat.start();
        for (int round = 0; round < 3; ++round) {
            auto a = engines(EngineSettings{});
            auto b = engines(EngineSettings{});
            timed([&] { a->setUrl(server.url(QStringLiteral("/hung.mp3"))); });
            timed([&] { b->setUrl(server.url(QStringLiteral("/stalled.mp3"))); });
            idle(400);
            timed([&] { a->setUrl(server.url(QStringLiteral("/stalled.mp3"))); });
            timed([&] { b->setUrl(server.url(QStringLiteral("/hung.mp3"))); });
            idle(400);
            timed([&] { a->stop(); });
            timed([&] { b->stop(); });
            timed([&] { a->setUrl(server.url(QStringLiteral("/hung.mp3"))); });
            idle(200);
            timed([&] { a.reset(); });  // destroyed while it opens
            timed([&] { b.reset(); });
            operations += 9;
        }
        idle(300);
        heartbeat.stop();
        std::printf("longest UI-thread stall over %d operations on hung/stalled servers: %lld ms "
                    "(heartbeat 5 ms; idle, same length: %lld ms); longest single call %lld ms\n",
                    operations, static_cast<long long>(heartbeat.longestGapMs()),
                    static_cast<long long>(idleGap), static_cast<long long>(longestCall));
        std::printf("the same less sleep past a tick and waits for a processor%s: %lld ms (idle: %lld ms)\n",
                    heartbeat.knowsProcessorWaits() ? "" : " (processor waits unknown here)",
                    static_cast<long long>(heartbeat.longestStallMs()), static_cast<long long>(idleStall));
    }

    // CPU and memory for a stretch of playback.
    {
        auto engine = engines(EngineSettings{});
        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        engine->setUrl(server.url(QStringLiteral("/live.mp3")));
        waitFor([] { return false; }, seconds * 1000);
        const double wall = clock.elapsed() / 1000.0;
        const double cpu = cpuSeconds() - cpuBefore;
        std::printf("%.0f s of 128 kbit/s MP3 (state %d, %lld samples): %.2f CPU s (%.1f%% of a core, "
                    "fixture server included), peak RSS %ld MiB\n",
                    wall, numberOf(engine->playState()), static_cast<long long>(tap->samples(engine.get())), cpu,
                    100.0 * cpu / wall, peakRssKb() / 1024);
        engine->stop();
    }
    return 0;
}
