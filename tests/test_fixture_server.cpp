// The local HTTP fixture server answers as each route says, paces live
// streams in real time, counts connections; the test audio files are what
// the player tests expect.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <functional>

#include "fixtures/FixtureServer.h"

// Tests the in-process HTTP fixture server over real localhost sockets, and checks the canned
// audio and playlist bodies it is given. Each test builds a FixtureServer, installs routes (plain
// files, live streams, error or silent behaviours), then sends raw HTTP/1.1 with the helpers in
// the anonymous namespace. sendRequest writes the request, readUntil gathers bytes, and parse
// splits head from body. Assertions then compare the reply with the server's own bookkeeping of
// requested paths and open and closed connections. Behaviour is declared as a metatype so QTest
// data columns can carry it.
Q_DECLARE_METATYPE(FixtureServer::Behaviour)

namespace {

using Behaviour = FixtureServer::Behaviour;

// Minimal view of an HTTP answer, built from raw bytes by parse; nothing here checks
// Content-Length, so a body may be partial.
struct Reply {
    int status = 0;                          // 0 while no complete head arrived
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
};

// Splits what arrived so far into head and body.
Reply parse(const QByteArray& raw)
{
    // With no blank line yet, the default Reply (status 0, no headers, empty body) comes back,
    // which callers read as "no head arrived".
    Reply reply;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    // Splitting on '\n' leaves a '\r' on each line; trimmed() below removes it from names and
    // values, and from the status token when the first line has only two words.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // The status is the second space-separated token of the status line, e.g. "HTTP/1.1 206
    // Partial Content" gives 206; a malformed line yields 0.
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a colon, or starting with one, are skipped; a repeated header name keeps
        // only its last value.
        if (colon > 0)
            reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // The body is everything after the blank line, however much has arrived, so callers can poll
    // its growing size.
    reply.body = raw.mid(end + 4);
    return reply;
}

// Reads into `buffer` until `done` holds, the peer closes, or the bound passes.
bool readUntil(QTcpSocket& socket, QByteArray& buffer, const std::function<bool()>& done, int timeoutMs = 5000)
{
    // A single deadline covers the whole loop, so many short reads still end within timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            break;
        // remainingTime() is -1 for a deadline that never expires and 0 once it has; clamping to
        // at least 1 ms keeps this from blocking forever or turning into a pure poll.
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            buffer += socket.readAll();
    }
    // Bytes that arrived together with the peer's close are still buffered, so they are drained
    // once more after the loop.
    buffer += socket.readAll();
    // The condition is checked again so the caller learns whether it was met, rather than whether
    // the wait ended by close or timeout.
    return done();
}

// Sends one request head and no body; each line in extraHeaders must end in "\r\n", and the final
// "\r\n" here ends the head. Returns false if connecting or writing does not finish within 5 s.
bool sendRequest(QTcpSocket& socket, quint16 port, const QByteArray& method, const QString& target,
                 const QByteArray& extraHeaders = {})
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(method + ' ' + target.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
    return socket.waitForBytesWritten(5000);
}

// One whole exchange with an answer that ends by the server closing.
Reply fetch(const FixtureServer& server, const QString& target, const QByteArray& method = "GET",
            const QByteArray& extraHeaders = {})
{
    // The socket lives only for this call; the server's close is the only end condition, so an
    // answer that stays open (a live stream) runs into the 5 s bound and comes back as whatever
    // arrived.
    QTcpSocket socket;
    QByteArray raw;
    // A failed connect or write leaves raw empty, so parse returns status 0 instead of failing
    // here.
    if (sendRequest(socket, server.port(), method, target, extraHeaders))
        readUntil(socket, raw, [&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    return parse(raw);
}

// Deterministic non-silent filler. The i / 256 term shifts each 256-byte block by one: byte 1 is
// 7, byte 256 is (1792 + 1) mod 256 = 1. Blocks therefore differ, and a body served from the wrong
// offset does not match.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 256);
    return bytes;
}

// The same bytes as `body` repeated from its start, as a looped stream sends them.
bool isLoopOf(const QByteArray& received, const QByteArray& body)
{
    // Compares each body-sized slice of what arrived with the body's start; the last slice may be
    // short and is matched against a prefix. An empty `received` counts as a loop.
    for (qsizetype at = 0; at < received.size(); at += body.size()) {
        const QByteArray piece = received.mid(at, body.size());
        if (piece != body.left(piece.size()))
            return false;
    }
    return true;
}

}  // namespace

class TestFixtureServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingAnswers_data();
    void closingAnswers();
    void liveStreamPacesInRealTime_data();
    void liveStreamPacesInRealTime();
    void liveStreamCountsClientCloses();
    void dropConnectionsEndsStreams();
    void silentAnswers_data();
    void silentAnswers();
    void playlistBodiesHoldTheirEntries();
    void closedPortRefuses();
    void audioFiles_data();
    void audioFiles();
};

// Each row names a route and a request plus the expected answer; "routed" false leaves the server
// without any route, for the 404 case.
void TestFixtureServer::closingAnswers_data()
{
    QTest::addColumn<bool>("routed");
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("requestHeaders");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expectedBody");
    // Expected header names must be lower case because parse lowercases received names; only the
    // listed headers are checked, others may be present.
    QTest::addColumn<QByteArrayList>("expectedHeaders");  // "name: value"; {server} is http://127.0.0.1:<port>

    const QByteArray mp3 = fixtureAudio("short.mp3");
    const QByteArray size = QByteArray::number(mp3.size());
    const QByteArray wvx = asxPlaylist({QStringLiteral("http://127.0.0.1:1/a.mp3")});

    // Body and Content-Length must match the route's bytes exactly; the server closes after the
    // answer, which is what fetch waits for.
    QTest::newRow("file") << true << Behaviour::File << mp3 << QByteArray("audio/mpeg") << QByteArray("GET")
                          << "/r" << QByteArray() << 200 << mp3
                          << QByteArrayList{"content-length: " + size, "content-type: audio/mpeg"};
    // The route is set for "/r", so the server must match on the path alone and drop the query.
    QTest::newRow("file, query ignored")
        << true << Behaviour::File << mp3 << QByteArray("audio/mpeg") << QByteArray("GET") << "/r?x=1&y=2"
        << QByteArray() << 200 << mp3 << QByteArrayList{"content-length: " + size};
    // HEAD keeps the full Content-Length of a GET but sends no body bytes.
    QTest::newRow("file, HEAD") << true << Behaviour::File << mp3 << QByteArray("audio/mpeg") << QByteArray("HEAD")
                                << "/r" << QByteArray() << 200 << QByteArray()
                                << QByteArrayList{"content-length: " + size};
    // Byte ranges are inclusive: 100-199 is 100 bytes, the 206 answer echoes the span, and the
    // total size follows the slash.
    QTest::newRow("file, range") << true << Behaviour::File << mp3 << QByteArray("audio/mpeg") << QByteArray("GET")
                                 << "/r" << QByteArray("Range: bytes=100-199\r\n") << 206 << mp3.mid(100, 100)
                                 << QByteArrayList{"content-length: 100", "content-range: bytes 100-199/" + size};
    // An open-ended range runs to the last byte, so the end shown is size - 1.
    QTest::newRow("file, open range")
        << true << Behaviour::File << mp3 << QByteArray("audio/mpeg") << QByteArray("GET") << "/r"
        << QByteArray("Range: bytes=24000-\r\n") << 206 << mp3.mid(24000)
        << QByteArrayList{"content-range: bytes 24000-" + QByteArray::number(mp3.size() - 1) + '/' + size};
    // A start beyond the body gives 416 with "*" in place of a span and no body.
    QTest::newRow("file, range past the end")
        << true << Behaviour::File << mp3 << QByteArray("audio/mpeg") << QByteArray("GET") << "/r"
        << QByteArray("Range: bytes=999999-\r\n") << 416 << QByteArray()
        << QByteArrayList{"content-range: bytes */" + size};
    QTest::newRow("wvx playlist") << true << Behaviour::File << wvx << QByteArray("video/x-ms-wvx")
                                  << QByteArray("GET") << "/r.wvx" << QByteArray() << 200 << wvx
                                  << QByteArrayList{"content-type: video/x-ms-wvx"};
    // Unrouted paths answer with a short text body rather than an empty one.
    QTest::newRow("unknown path") << false << Behaviour::File << QByteArray() << QByteArray() << QByteArray("GET")
                                  << "/nothing" << QByteArray() << 404 << QByteArray("404 Not Found\n")
                                  << QByteArrayList{};
    QTest::newRow("server error") << true << Behaviour::ServerError << mp3 << QByteArray() << QByteArray("GET")
                                  << "/r" << QByteArray() << 500 << QByteArray("500 Internal Server Error\n")
                                  << QByteArrayList{};
    // The Location header points back to the same path and query, so a client that follows it
    // never ends up anywhere else.
    QTest::newRow("redirect loop") << true << Behaviour::RedirectLoop << QByteArray() << QByteArray()
                                   << QByteArray("GET") << "/r?n=1" << QByteArray() << 302 << QByteArray()
                                   << QByteArrayList{"location: {server}/r?n=1"};
    // The whole pattern must still arrive intact and with its declared length, however the server
    // spaces the writes.
    QTest::newRow("trickle") << true << Behaviour::Trickle << pattern(4000) << QByteArray("audio/mpeg")
                             << QByteArray("GET") << "/r" << QByteArray() << 200 << pattern(4000)
                             << QByteArrayList{"content-length: 4000"};
}

void TestFixtureServer::closingAnswers()
{
    QFETCH(bool, routed);
    QFETCH(Behaviour, behaviour);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, requestHeaders);
    QFETCH(int, status);
    QFETCH(QByteArray, expectedBody);
    QFETCH(QByteArrayList, expectedHeaders);

    FixtureServer server;
    // Routes and the server's request records are keyed by path without the query, so the query
    // part is cut off before both setRoute and the checks below.
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    if (routed) {
        FixtureServer::Route route;
        route.behaviour = behaviour;
        route.body = body;
        route.contentType = contentType;
        // The same rate is set on every row; only behaviours that pace their output make use of
        // it.
        route.bytesPerSecond = 16000;
        server.setRoute(path, route);
    }

    const Reply reply = fetch(server, target, method, requestHeaders);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body.size(), expectedBody.size());
    QCOMPARE(reply.body, expectedBody);
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(server.port());
    // The copy per iteration lets "{server}" be replaced with this run's origin, since the port
    // differs each time.
    for (QByteArray expected : expectedHeaders) {
        expected.replace("{server}", origin);
        const qsizetype colon = expected.indexOf(':');
        // mid(colon + 2) skips the ": " separator in the "name: value" strings of the data rows.
        QCOMPARE(reply.headers.value(expected.left(colon)), expected.mid(colon + 2));
    }
    // Exactly one request must have been recorded per exchange, with the query stripped.
    QCOMPARE(server.requestedPaths(), QStringList{path});
    QCOMPARE(server.requestCount(path), 1);
    // The server can register the close after the client has already seen it, so the count is
    // polled rather than read once.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(path), 0, 5000);
}

void TestFixtureServer::liveStreamPacesInRealTime_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("bytesPerSecond");

    // 16000 bytes per second is 128 kbit/s, the bitrate the MP3 fixtures are checked for in
    // audioFiles.
    QTest::newRow("mp3 at 128 kbit/s") << fixtureAudio("stream.mp3") << 16000;
    // 1000 bytes at 8000 bytes per second wraps about eight times in the measured second, so
    // isLoopOf exercises the wrap-around.
    QTest::newRow("short body loops") << pattern(1000) << 8000;
}

void TestFixtureServer::liveStreamPacesInRealTime()
{
    QFETCH(QByteArray, body);
    QFETCH(int, bytesPerSecond);

    FixtureServer server;
    server.serveLiveStream(QStringLiteral("/live"), body, bytesPerSecond);

    QTcpSocket socket;
    QByteArray raw;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sendRequest(socket, server.port(), "GET", QStringLiteral("/live?session=1")));
    // One second's worth of audio should take about a second.
    QVERIFY(readUntil(socket, raw, [&] { return parse(raw).body.size() >= bytesPerSecond; }, 5000));
    const qint64 elapsed = clock.elapsed();
    // The wide bounds allow for scheduling; an unpaced server would deliver the bytes almost at
    // once and fail the lower bound.
    QVERIFY2(elapsed >= 500 && elapsed <= 2000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));

    const Reply reply = parse(raw);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("content-type"), QByteArray("audio/mpeg"));
    // A live stream has no end, so it must not announce a length, and the server stays connected
    // afterwards.
    QVERIFY(!reply.headers.contains("content-length"));
    QVERIFY(!reply.headers.contains("icy-name"));
    QVERIFY(isLoopOf(reply.body, body));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server.openConnections(QStringLiteral("/live")), 1);
}

void TestFixtureServer::liveStreamCountsClientCloses()
{
    FixtureServer server;
    const QString path = QStringLiteral("/live");
    server.serveLiveStream(path, fixtureAudio("stream.mp3"), 16000);

    // Two listeners, each paced on its own.
    QTcpSocket first;
    QTcpSocket second;
    QByteArray firstRaw;
    QByteArray secondRaw;
    QVERIFY(sendRequest(first, server.port(), "GET", path));
    QVERIFY(sendRequest(second, server.port(), "GET", path));
    // 1600 bytes at 16000 bytes per second is about a tenth of a second of audio for each
    // listener.
    QVERIFY(readUntil(first, firstRaw, [&] { return parse(firstRaw).body.size() >= 1600; }));
    QVERIFY(readUntil(second, secondRaw, [&] { return parse(secondRaw).body.size() >= 1600; }));
    QCOMPARE(server.openConnections(path), 2);
    QCOMPARE(server.closedConnections(path), 0);

    // abort() drops the connection at once while disconnectFromHost() closes it in an orderly way;
    // both must count as closes by the client.
    first.abort();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(path), 1, 5000);
    QCOMPARE(server.closedConnections(path), 1);

    second.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(path), 0, 5000);
    QCOMPARE(server.closedConnections(path), 2);
    // Closing does not change the request count: two listeners, two requests.
    QCOMPARE(server.requestCount(path), 2);
}

void TestFixtureServer::dropConnectionsEndsStreams()
{
    FixtureServer server;
    const QString path = QStringLiteral("/live");
    server.serveLiveStream(path, fixtureAudio("stream.mp3"), 16000);

    QTcpSocket socket;
    QByteArray raw;
    QVERIFY(sendRequest(socket, server.port(), "GET", path));
    QVERIFY(readUntil(socket, raw, [&] { return parse(raw).body.size() > 0; }));

    // The open count is compared without polling, so dropConnections must update it before
    // returning.
    server.dropConnections(path);
    QCOMPARE(server.openConnections(path), 0);
    QVERIFY(readUntil(socket, raw, [&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    // Closes started by the server are kept out of closedConnections, which counts only those
    // started by the client.
    QCOMPARE(server.closedConnections(path), 0);  // the server closed it, not the client
}

void TestFixtureServer::silentAnswers_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<int>("status");         // 0: no head at all
    QTest::addColumn<int>("bodyBytes");      // what arrives before the silence

    QTest::newRow("never answer") << Behaviour::NeverAnswer << 0 << 0;
    QTest::newRow("headers then nothing") << Behaviour::HeadersThenNothing << 200 << 0;
    QTest::newRow("stall mid body") << Behaviour::StallMidBody << 200 << 300;
}

void TestFixtureServer::silentAnswers()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(int, status);
    QFETCH(int, bodyBytes);

    FixtureServer server;
    const QString path = QStringLiteral("/silent.mp3");
    FixtureServer::Route route;
    route.behaviour = behaviour;
    route.body = pattern(1000);
    // Only StallMidBody uses the 300-byte limit; the expected bodyBytes of 300 in that row depends
    // on it.
    route.stallAfterBytes = 300;
    server.setRoute(path, route);
    // A second, normal route shows the server is still responsive while the first request is left
    // hanging.
    server.serveFile(QStringLiteral("/ping"), "pong", "text/plain");

    QTcpSocket socket;
    QByteArray raw;
    QVERIFY(sendRequest(socket, server.port(), "GET", path));
    // The server must have seen the request before the silence means anything; polling lets it
    // process the incoming bytes.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(path), 1, 5000);
    if (status != 0) {
        // Waits for both a head and at least bodyBytes of body; for "headers then nothing"
        // bodyBytes is 0, so the head alone is enough.
        QVERIFY(readUntil(socket, raw, [&] { return parse(raw).body.size() >= bodyBytes && parse(raw).status; }));
    }

    // The server answers the next request, so whatever it meant to send on the first is sent.
    QCOMPARE(fetch(server, QStringLiteral("/ping")).body, QByteArray("pong"));
    // A zero wait only collects bytes already pending; anything that arrived after the stall would
    // show up in the exact body check below.
    if (socket.waitForReadyRead(0))
        raw += socket.readAll();

    const Reply reply = parse(raw);
    QCOMPARE(reply.status, status);
    // The body must be exactly the first bodyBytes bytes, nothing more, even though the head
    // announces all 1000.
    QCOMPARE(reply.body, route.body.left(bodyBytes));
    if (status != 0)
        QCOMPARE(reply.headers.value("content-length"), QByteArray("1000"));
    else
        QVERIFY(raw.isEmpty());
    // The server has gone silent, not closed: the connection must stay open until the client ends
    // it.
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server.openConnections(path), 1);

    socket.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(path), 0, 5000);
    QCOMPARE(server.closedConnections(path), 1);
}

void TestFixtureServer::playlistBodiesHoldTheirEntries()
{
    const QStringList entries = {QStringLiteral("http://127.0.0.1:8000/one.mp3"),
                                 QStringLiteral("mms://127.0.0.1/two")};

    const QByteArray asx = asxPlaylist(entries);
    // The playlist must open with the version-3.0 ASX root element and close it at the end, apart
    // from whitespace.
    QVERIFY(asx.startsWith("<ASX VERSION=\"3.0\">"));
    QVERIFY(asx.trimmed().endsWith("</ASX>"));
    QCOMPARE(asx.count("<ENTRY>"), 2);
    for (const QString& entry : entries)
        QVERIFY(asx.contains("<REF HREF=\"" + entry.toUtf8() + "\""));
    // A raw '&' inside an href must be written as an XML entity.
    QVERIFY(asxPlaylist({QStringLiteral("http://h/a?x=1&y=2")}).contains("a?x=1&amp;y=2"));

    // RAM metafiles are just one URL per line, each followed by a newline, in the given order.
    QCOMPARE(ramMetafile(entries), QByteArray("http://127.0.0.1:8000/one.mp3\nmms://127.0.0.1/two\n"));
}

void TestFixtureServer::closedPortRefuses()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, FixtureServer::closedPort());
    // The port must be actively refused rather than time out, so the error is ConnectionRefused
    // and not a timeout.
    QVERIFY(!socket.waitForConnected(5000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestFixtureServer::audioFiles_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<double>("minSeconds");
    QTest::addColumn<double>("maxSeconds");

    QTest::newRow("tone.mp3") << QByteArray("tone.mp3") << 3.5 << 4.5;
    QTest::newRow("short.mp3") << QByteArray("short.mp3") << 1.2 << 1.8;
    QTest::newRow("stream.mp3") << QByteArray("stream.mp3") << 4.5 << 5.5;
    QTest::newRow("tone.wav") << QByteArray("tone.wav") << 0.9 << 1.1;
}

void TestFixtureServer::audioFiles()
{
    QFETCH(QByteArray, name);
    QFETCH(double, minSeconds);
    QFETCH(double, maxSeconds);

    // The fixture must exist as a file on disk as well as load as bytes.
    QVERIFY(QFileInfo(fixtureAudioPath(name.constData())).isFile());
    const QByteArray bytes = fixtureAudio(name.constData());
    // Each fixture is kept under 100 KiB.
    QVERIFY(bytes.size() < 100 * 1024);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());

    double seconds = 0;
    if (name.endsWith(".wav")) {
        // The offsets below assume the canonical 44-byte header: a 16-byte "fmt " chunk at 12,
        // then the "data" chunk at 36.
        QVERIFY(bytes.startsWith("RIFF") && bytes.mid(8, 8) == "WAVEfmt ");
        QCOMPARE(qFromLittleEndian<quint16>(data + 20), quint16(1));  // PCM
        const quint32 rate = qFromLittleEndian<quint32>(data + 24);
        QVERIFY(rate == 22050 || rate == 44100);
        QCOMPARE(qFromLittleEndian<quint16>(data + 34), quint16(16));
        QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
        const quint32 dataBytes = qFromLittleEndian<quint32>(data + 40);
        const quint16 channels = qFromLittleEndian<quint16>(data + 22);
        // Samples are 16 bits, so bytes per second are rate × channels × 2; e.g. 44100 Hz mono
        // with 88200 data bytes gives 1.0 s.
        seconds = double(dataBytes) / (rate * channels * 2);
        // Clearly not silence: some sample reaches a third of full scale.
        qint16 loudest = 0;
        // The scan covers every 16-bit sample after the header; a trailing odd byte is ignored.
        for (qsizetype at = 44; at + 1 < bytes.size(); at += 2)
            loudest = qMax<qint16>(loudest, qAbs(qFromLittleEndian<qint16>(data + at)));
        QVERIFY(loudest > 10000);
    } else {
        // Nothing but MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, from the first byte
        // to the last: no tag, so a looped stream goes from frame to frame.
        qsizetype at = 0;
        int frames = 0;
        // Any trailing remnant shorter than a header ends the loop without matching, so the next
        // check fails.
        while (at + 4 <= bytes.size()) {
            QCOMPARE(int(data[at]), 0xFF);
            QCOMPARE(int(data[at + 1] & 0xFE), 0xFA);   // MPEG-1, layer III
            QCOMPARE(int(data[at + 2] & 0xFC), 0x90);   // 128 kbit/s, 44.1 kHz
            // At 128 kbit/s and 44.1 kHz a frame is 144 × 128000 / 44100 = 417 bytes in integer
            // arithmetic, plus one when the header's padding bit is set.
            at += 144 * 128000 / 44100 + ((data[at + 2] >> 1) & 1);
            ++frames;
        }
        // Landing exactly on the end proves the file is frames only, with no trailing tag or
        // partial frame.
        QCOMPARE(at, bytes.size());
        // An MPEG-1 layer III frame holds 1152 samples, so 4 s at 44.1 kHz is about 153 frames.
        seconds = frames * 1152.0 / 44100;
    }
    QVERIFY2(seconds >= minSeconds && seconds <= maxSeconds, qPrintable(QString::number(seconds)));
}

QTEST_GUILESS_MAIN(TestFixtureServer)
#include "test_fixture_server.moc"
