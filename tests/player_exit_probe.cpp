// A program that ends while the player is busy, as main() ends the program:
// the engine goes, shutdownVlc(), return from main. It prints "ending" just
// before, so that a test can time the rest. Modes:
//   opening  the engine's worker is inside libVLC, stopping a connection to a
//            server that never answers and opening another such one
//   title    the engine reads a station's title (Windows-1256, which libVLC
//            cannot pass on) from a server that sends no metadata for long
// Exits 2 when the situation could not be brought about, 3 when the end
// left a thread of the player neither joined nor given up (the message says).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <memory>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/TimeScale.h"
#include "media/VlcFactory.h"
#include "media/VlcRuntime.h"

namespace {

constexpr int kWaitBoundMs = 20000;

bool bringAboutOpening(FixtureServer& server, MediaEngine& engine)
{
    FixtureServer::Route silent;
    silent.behaviour = FixtureServer::Behaviour::NeverAnswer;
    server.setRoute(QStringLiteral("/silent-1.mp3"), silent);
    server.setRoute(QStringLiteral("/silent-2.mp3"), silent);
    engine.setUrl(server.url(QStringLiteral("/silent-1.mp3")));
    if (!QTest::qWaitFor([&] { return server.requestCount(QStringLiteral("/silent-1.mp3")) >= 1; },
                         scaled(kWaitBoundMs))) {
        std::fprintf(stderr, "player_exit_probe: the engine never asked for the first address\n");
        return false;
    }
    // The worker now stops the hanging connection and opens the next one.
    engine.setUrl(server.url(QStringLiteral("/silent-2.mp3")));
    return true;
}

bool bringAboutTitleRead(FixtureServer& server, MediaEngine& engine)
{
    const QString path = QStringLiteral("/station.mp3");
    FixtureServer::Route station;
    station.behaviour = FixtureServer::Behaviour::LiveStream;
    station.body = fixtureAudio("stream.mp3");
    station.contentType = "audio/mpeg";
    station.bytesPerSecond = 16000;
    station.icyMetaInterval = 16000;
    station.streamTitle = "\xC7\xE1\xDE\xD1\xC2\xE4";  // Windows-1256, not UTF-8
    server.setRoute(path, station);
    engine.setUrl(server.url(path));
    // libVLC's own connection asks for metadata and gets it every second.
    if (!QTest::qWaitFor([&] { return server.icyRequests(path) >= 1; }, scaled(kWaitBoundMs))) {
        std::fprintf(stderr, "player_exit_probe: libVLC never asked the station for metadata\n");
        return false;
    }
    // Any later connection waits for its first metadata block for ages.
    station.icyMetaInterval = 1'000'000'000;
    server.setRoute(path, station);
    if (!QTest::qWaitFor([&] { return server.icyRequests(path) >= 2; }, scaled(kWaitBoundMs))) {
        std::fprintf(stderr, "player_exit_probe: the engine never read the title itself\n");
        return false;
    }
    // The engine's read is still waiting, beside libVLC's connection.
    if (server.openConnections(path) < 2) {
        std::fprintf(stderr, "player_exit_probe: the title read ended before the program did (%d open)\n",
                     server.openConnections(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    if (mode != QLatin1String("opening") && mode != QLatin1String("title")) {
        std::fprintf(stderr, "usage: player_exit_probe opening|title\n");
        return 64;
    }

    FixtureServer server;
    auto tap = std::make_shared<AudioTap>();
    VlcOptions options = tap->vlcOptions();
    options.rawTitleWaitMs = 200;  // the engine reads the title soon after the station plays
    EngineFactory engines = vlcEngineFactory(options);
    std::unique_ptr<MediaEngine> engine = engines(EngineSettings{});

    const bool busy = mode == QLatin1String("opening") ? bringAboutOpening(server, *engine)
                                                       : bringAboutTitleRead(server, *engine);

    // As main() ends the program: the windows (and their players) go, then
    // the player's threads are ended, then main returns.
    std::printf("ending\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    engine.reset();
    shutdownVlc();
    std::printf("player's threads ended after %lld ms\n", static_cast<long long>(clock.elapsed()));
    std::fflush(stdout);
    // Joined, or given up on: none is still the runtime's to wait for.
    const int unjoined = VlcRuntime::existing() ? VlcRuntime::existing()->threads().running() : 0;
    if (unjoined > 0) {
        std::fprintf(stderr, "player_exit_probe: %d player thread(s) neither joined nor given up\n", unjoined);
        return 3;
    }
    return busy ? 0 : 2;
}
