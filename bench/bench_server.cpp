// The local fixture server as a program of its own, for measuring a player
// without the server in its process: serves /tone.mp3, /short.mp3 and the
// real-time 128 kbit/s live stream /live.mp3 on 127.0.0.1, prints the
// address of /live.mp3 and serves until SECONDS have passed or it is ended.
// BYTES_PER_SECOND sets the live stream's pace (16000 is 128 kbit/s; faster
// than that fills a player's buffers sooner).
// usage: bench_server [SECONDS=600] [BYTES_PER_SECOND=16000]
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "fixtures/FixtureServer.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int pace = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 16000;
    FixtureServer server;
    server.serveFile(QStringLiteral("/tone.mp3"), fixtureAudio("tone.mp3"), "audio/mpeg");
    server.serveFile(QStringLiteral("/short.mp3"), fixtureAudio("short.mp3"), "audio/mpeg");
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), pace);
    std::printf("%s\n", qPrintable(server.url(QStringLiteral("/live.mp3"))));
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
