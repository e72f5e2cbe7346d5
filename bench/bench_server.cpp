// The local fixture server as a program of its own, for measuring a player
// without the server in its process: serves /tone.mp3, /short.mp3 and the
// real-time 128 kbit/s live stream /live.mp3 on 127.0.0.1, prints the
// address of /live.mp3 and serves until SECONDS have passed or it is ended.
// BYTES_PER_SECOND sets the live stream's pace (16000 is 128 kbit/s; faster
// than that fills a player's buffers sooner).
//
// With STATION_PORT it also stands in for stations 3 and 4 as the real
// program reaches them when built with ZELMIRAN_STATION3_HOST and
// ZELMIRAN_STATION4_HOST set to 127.0.0.1:STATION_PORT: that port (the
// fixture server's own is chosen by the system) carries every request on
// to the fixture server, which serves the stations' playlists
// (/winlive/Quran_Karimb.wvx, /halvet_radio.ram) naming /radio.mp3 on the
// same host, an endless stream as internet radio sends it: "icy-br",
// "icy-name", and a now-playing title every 16000 bytes to a player that
// asks for it. It then prints the address of the .wvx playlist instead, or
// "cannot listen" and exits 3 when that port is taken.
// usage: bench_server [SECONDS=600] [BYTES_PER_SECOND=16000] [STATION_PORT]
#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "fixtures/FixtureServer.h"

namespace {

// Carries each connection made to it, both ways, to a port of 127.0.0.1.
class Relay : public QObject {
public:
    explicit Relay(quint16 to) : to_(to)
    {
        connect(&listener_, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    bool listen(quint16 port) { return listener_.listen(QHostAddress::LocalHost, port); }

private:
    void accept()
    {
        while (QTcpSocket* client = listener_.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(client);
            QPointer<QTcpSocket> c(client);
            connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
                upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::connected, client, [client, upstream] {
                upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] {
                client->write(upstream->readAll());
            });
            connect(upstream, &QTcpSocket::disconnected, client, [c] {
                if (c)
                    c->disconnectFromHost();
            });
            connect(upstream, &QTcpSocket::errorOccurred, client, [c] {
                if (c)
                    c->disconnectFromHost();
            });
            connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
                upstream->abort();
                client->deleteLater();
            });
            upstream->connectToHost(QHostAddress::LocalHost, to_);
        }
    }

    QTcpServer listener_;
    quint16 to_;
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int pace = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 16000;
    const int stationPort = argc > 3 ? std::atoi(argv[3]) : 0;
    FixtureServer server;
    server.serveFile(QStringLiteral("/tone.mp3"), fixtureAudio("tone.mp3"), "audio/mpeg");
    server.serveFile(QStringLiteral("/short.mp3"), fixtureAudio("short.mp3"), "audio/mpeg");
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), pace);

    Relay relay(server.port());
    if (stationPort > 0) {
        if (stationPort > 65535 || !relay.listen(quint16(stationPort))) {
            std::printf("cannot listen\n");
            return 3;
        }
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(stationPort);
        const QString radio = host + QStringLiteral("/radio.mp3");
        server.serveFile(QStringLiteral("/winlive/Quran_Karimb.wvx"), asxPlaylist({radio}), "video/x-ms-wvx");
        server.serveFile(QStringLiteral("/halvet_radio.ram"), ramMetafile({radio}), "audio/x-pn-realaudio");
        FixtureServer::Route route;
        route.behaviour = FixtureServer::Behaviour::LiveStream;
        route.body = fixtureAudio("stream.mp3");
        route.contentType = "audio/mpeg";
        route.bytesPerSecond = pace;
        route.icyMetaInterval = 16000;
        route.streamTitle = QStringLiteral("تلاوة مباشرة").toUtf8();
        server.setRoute(QStringLiteral("/radio.mp3"), route);
        std::printf("%s\n", qPrintable(host + QStringLiteral("/winlive/Quran_Karimb.wvx")));
    } else {
        std::printf("%s\n", qPrintable(server.url(QStringLiteral("/live.mp3"))));
    }
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
