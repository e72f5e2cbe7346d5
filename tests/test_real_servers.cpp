// The real-servers fixture itself: Icecast serving files (Range, 206) and
// playlists, live mounts with ICY titles in UTF-8 and Windows-1256, a
// restart on the same port, the access log, a listener that stops reading,
// and a real libVLC engine whose position marks are read from what it plays.
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <limits>

#include "fixtures/AudioTap.h"
#include "fixtures/IcecastServer.h"
#include "fixtures/PositionMarks.h"
#include "fixtures/TimeScale.h"
#include "media/VlcFactory.h"

namespace {

const QString kUtf8Mount = QStringLiteral("/utf8.mp3");
const QString kCp1256Mount = QStringLiteral("/cp1256.mp3");
const QString kFilePath = QStringLiteral("/quran3/marks/001.mp3");
// A loop of a whole number of mark cycles: the marks go on up across it.
constexpr int kLiveSeconds = kMarkCount;
constexpr int kFileSeconds = 40;

// One GET over a plain socket: the answer's head, then the body as it is read.
class Request {
public:
    // The constructor does all the blocking work: it connects, sends the request and reads until
    // the blank line that ends the answer's head. If the connection fails or no head arrives in
    // time, status stays 0 and the head stays empty, so a test's check on status() fails instead
    // of hanging.
    Request(quint16 port, const QByteArray& path, const QList<QByteArray>& headers = {})
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        if (!socket_.waitForConnected(scaled(3000)))
            return;
        QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test_real_servers\r\n";
        for (const QByteArray& header : headers)
            request += header + "\r\n";
        // The extra CRLF after the last header line is what ends the request head.
        socket_.write(request + "\r\n");
        QElapsedTimer clock;
        clock.start();
        // The loop stops once the head's blank line is buffered, after 5 s (scaled), or when
        // nothing is readable and the socket is no longer connected.
        while (!buffer_.contains("\r\n\r\n") && clock.elapsed() < scaled(5000)) {
            // The 200 ms wait keeps the elapsed-time check running often; giving up only when the
            // socket is also disconnected lets a slow server keep sending.
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(200) &&
                socket_.state() != QAbstractSocket::ConnectedState)
                break;
            buffer_ += socket_.readAll();
        }
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        head_ = buffer_.left(end);
        // Body bytes that came in with the head stay in buffer_ for read(); the 4 skips the CRLF
        // CRLF itself.
        buffer_.remove(0, end + 4);
        // The status line "HTTP/1.1 206 Partial Content" splits on spaces into fields, and the
        // second is 206; a missing field gives an empty value and so 0.
        status_ = head_.split(' ').value(1).toInt();
    }

    int status() const { return status_; }
    QByteArray header(const QByteArray& name) const
    {
        // Splitting on '\n' leaves a trailing '\r' that trimmed() removes. Names compare
        // case-insensitively, so "icy-metaint" finds "Icy-MetaInt". The first matching line wins,
        // and an absent header gives an empty array.
        for (const QByteArray& line : head_.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // Exactly `count` more body bytes, or fewer if the connection ends or time runs out.
    QByteArray read(qint64 count, int withinMs = scaled(5000))
    {
        QElapsedTimer clock;
        clock.start();
        while (buffer_.size() < count && clock.elapsed() < withinMs) {
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(200) &&
                socket_.state() != QAbstractSocket::ConnectedState)
                break;
            buffer_ += socket_.readAll();
        }
        // When fewer than `count` bytes arrived, left() returns the whole buffer, so a short read
        // returns what there is.
        const QByteArray part = buffer_.left(count);
        buffer_.remove(0, part.size());
        return part;
    }
    // With int's maximum as the count, this returns when the connection ends or the default time
    // limit passes, whichever comes first.
    QByteArray readToEnd() { return read(std::numeric_limits<int>::max()); }
    // From now on the bytes wait in the system's buffers: Qt reads ahead
    // into a buffer of its own, while the event loop runs, only as far as this.
    void stopReading() { socket_.setReadBufferSize(1); }
    // abort() drops the connection at once, discarding anything still unwritten.
    void close() { socket_.abort(); }

private:
    QTcpSocket socket_;
    QByteArray buffer_;
    QByteArray head_;
    int status_ = 0;
};

// Reads an ICY stream block by block until a metadata block holds `wanted`.
bool streamCarriesTitle(Request& stream, int metaInterval, const QByteArray& wanted, QByteArray& lastBlock)
{
    QElapsedTimer clock;
    clock.start();
    // An ICY stream repeats metaInterval audio bytes, then one length byte, then length × 16
    // metadata bytes: a length byte of 3 means 48 metadata bytes. A length of 0 gives an empty
    // block, which leaves lastBlock as it was.
    while (clock.elapsed() < scaled(15000)) {
        // A short audio read means the stream ended or stalled past read()'s time limit.
        if (stream.read(metaInterval).size() != metaInterval)
            return false;
        const QByteArray length = stream.read(1);
        if (length.isEmpty())
            return false;
        const QByteArray block = stream.read(qint64(quint8(length[0])) * 16);
        if (!block.isEmpty())
            lastBlock = block;
        // The title is matched as raw bytes, so a Windows-1256 title is found byte for byte, with
        // no decoding.
        if (block.contains("StreamTitle='" + wanted + "';"))
            return true;
    }
    return false;
}

// This is a loose check for an MPEG frame sync: a 0xFF byte, then a byte with its top three bits
// set. Any such pair anywhere passes.
bool looksLikeMp3(const QByteArray& bytes)
{
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (quint8(bytes[i]) == 0xFF && (quint8(bytes[i + 1]) & 0xE0) == 0xE0)
            return true;
    }
    return false;
}

}  // namespace

class TestRealServers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fileAnswersRangeWith206();
    void playlistsHaveTheirTypes();
    void accessLogRecordsWhatWasAsked();
    void mountStreamsTitles_data();
    void mountStreamsTitles();
    void restartRefusesThenComesBack();
    void listenerThatStopsReadingIsDropped();
    void libVlcPlaysMarksFromAFile();
    void libVlcPlaysMarksFromAMount();

private:
    // A status of 0 counts entries with any status.
    int countInLog(const QByteArray& path, int status = 0) const;
    void checkMarksOfEngine(const QString& url, bool fromTheStart);

    // One server serves every test function. Since slots run in declaration order, tests after
    // restartRefusesThenComesBack use the restarted server.
    std::unique_ptr<IcecastServer> icecast;
    // fileMp3 holds the exact bytes served at kFilePath and is compared byte for byte. liveMp3 is
    // the looped file's path, which the strict server also uses.
    QByteArray fileMp3;
    QString liveMp3;
};

void TestRealServers::initTestCase()
{
    IcecastServer::Settings settings;
    settings.mountCharsets.insert(kUtf8Mount, "UTF-8");
    settings.mountCharsets.insert(kCp1256Mount, "cp1256");
    icecast = std::make_unique<IcecastServer>(settings);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(icecast->start());
    qInfo("Icecast answers at %s after %lld ms", qPrintable(icecast->hostPort()), clock.elapsed());
    clock.restart();
    const QString fileMarks = positionMarkedMp3(kFileSeconds);
    liveMp3 = positionMarkedMp3(kLiveSeconds);
    QVERIFY(!fileMarks.isEmpty() && !liveMp3.isEmpty());
    qInfo("marked MP3s ready after %lld ms", clock.elapsed());
    fileMp3 = positionMarkedMp3Bytes(kFileSeconds);
    // At 16000 bytes a second, 40 s is 640000 bytes; this asks for more than 90 % of that, 576000.
    QVERIFY(fileMp3.size() > kFileSeconds * 16000 * 9 / 10);
    QVERIFY(icecast->addFile(kFilePath, fileMp3));
    clock.restart();
    QVERIFY(icecast->startSource(kUtf8Mount, liveMp3));
    QVERIFY(icecast->startSource(kCp1256Mount, liveMp3));
    qInfo("two sources live after %lld ms", clock.elapsed());
}

int TestRealServers::countInLog(const QByteArray& path, int status) const
{
    int count = 0;
    for (const IcecastServer::AccessEntry& entry : icecast->accessLog()) {
        if (entry.path == path && (status == 0 || entry.status == status))
            ++count;
    }
    return count;
}

void TestRealServers::fileAnswersRangeWith206()
{
    const qint64 from = 100000;
    Request ranged(icecast->port(), kFilePath.toUtf8(), {"Range: bytes=" + QByteArray::number(from) + "-"});
    QCOMPARE(ranged.status(), 206);
    // Content-Length is the rest of the file, size − 100000, and Content-Range ends at the last
    // byte index, size − 1.
    QCOMPARE(ranged.header("Content-Length").toLongLong(), fileMp3.size() - from);
    QCOMPARE(ranged.header("Content-Range"), "bytes " + QByteArray::number(from) + "-" +
                                                 QByteArray::number(fileMp3.size() - 1) + "/" +
                                                 QByteArray::number(fileMp3.size()));
    QCOMPARE(ranged.header("Content-Type"), QByteArray("audio/mpeg"));
    QVERIFY(ranged.readToEnd() == fileMp3.mid(from));

    Request whole(icecast->port(), kFilePath.toUtf8());
    QCOMPARE(whole.status(), 200);
    QCOMPARE(whole.header("Content-Length").toLongLong(), fileMp3.size());
    QVERIFY(whole.readToEnd() == fileMp3);

    // 114.mp3 is never added. accessLogRecordsWhatWasAsked later waits for this request's 404
    // entry in the log.
    Request missing(icecast->port(), "/quran3/marks/114.mp3");
    QCOMPARE(missing.status(), 404);
}

void TestRealServers::playlistsHaveTheirTypes()
{
    const QByteArray asx = "<ASX version=\"3.0\"><Entry><Ref href=\"" + icecast->url(kUtf8Mount).toUtf8() +
                           "\"/></Entry></ASX>\r\n";
    const QByteArray ram = icecast->url(kUtf8Mount).toUtf8() + "\n";
    // Paths are added without a leading slash and requested with one.
    QVERIFY(icecast->addFile(QStringLiteral("winlive/Quran_Karimb.wvx"), asx));
    QVERIFY(icecast->addFile(QStringLiteral("halvet_radio.ram"), ram));
    Request wvx(icecast->port(), "/winlive/Quran_Karimb.wvx");
    QCOMPARE(wvx.status(), 200);
    QCOMPARE(wvx.header("Content-Type"), QByteArray("video/x-ms-wvx"));
    QCOMPARE(wvx.readToEnd(), asx);
    Request realAudio(icecast->port(), "/halvet_radio.ram");
    QCOMPARE(realAudio.status(), 200);
    QCOMPARE(realAudio.header("Content-Type"), QByteArray("audio/x-pn-realaudio"));
    QCOMPARE(realAudio.readToEnd(), ram);
}

void TestRealServers::accessLogRecordsWhatWasAsked()
{
    // Icecast writes a line when a connection ends, without the query string.
    const QByteArray path = "/quran3/marks/002.mp3";
    // A 50000-byte file gives the byte counts checked below known bounds.
    QVERIFY(icecast->addFile(QString::fromUtf8(path), fileMp3.left(50000)));
    {
        // The query string is not logged, so this request still counts under the bare path.
        Request first(icecast->port(), path + "?try=1");
        QCOMPARE(first.status(), 200);
        first.readToEnd();
        Request second(icecast->port(), path, {"Range: bytes=20000-"});
        QCOMPARE(second.status(), 206);
        second.readToEnd();
    }
    QVERIFY2(QTest::qWaitFor([&] { return countInLog(path) == 2; }, scaled(5000)),
             qPrintable(QString::number(countInLog(path))));
    QCOMPARE(countInLog(path, 200), 1);
    QCOMPARE(countInLog(path, 206), 1);
    for (const IcecastServer::AccessEntry& entry : icecast->accessLog()) {
        if (entry.path != path)
            continue;
        QCOMPARE(entry.method, QByteArray("GET"));
        QCOMPARE(entry.userAgent, QByteArray("test_real_servers"));
        // The head is counted too.
        QVERIFY(entry.bytesSent > (entry.status == 206 ? 30000 : 50000));
        QVERIFY(entry.bytesSent < (entry.status == 206 ? 31000 : 51000));
    }
    QVERIFY(QTest::qWaitFor([&] { return countInLog("/quran3/marks/114.mp3", 404) == 1; }, scaled(5000)));
}

void TestRealServers::mountStreamsTitles_data()
{
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QByteArray>("title");
    // Icecast sends the bytes it was given, unchanged, on either mount: its
    // <charset> only says how it reads them for its status pages (from
    // Windows-1256 to UTF-8 there). A player gets Windows-1256 bytes from
    // the cp1256 mount, and must decode them itself.
    QTest::newRow("UTF-8") << kUtf8Mount << QStringLiteral("سورة الفاتحة").toUtf8();
    // "سورة الفاتحة" in Windows-1256.
    QTest::newRow("Windows-1256") << kCp1256Mount << QByteArray::fromHex("d3e6d1c920c7e1ddc7cacdc9");
}

void TestRealServers::mountStreamsTitles()
{
    QFETCH(QString, mount);
    QFETCH(QByteArray, title);
    // Without this header the server sends no icy-metaint and no metadata blocks.
    Request stream(icecast->port(), mount.toUtf8(), {"Icy-MetaData: 1"});
    QCOMPARE(stream.status(), 200);
    QCOMPARE(stream.header("Content-Type"), QByteArray("audio/mpeg"));
    QCOMPARE(stream.header("icy-name"), QByteArray("Zelmiran test station"));
    const int metaInterval = stream.header("icy-metaint").toInt();
    QVERIFY(metaInterval > 0);
    // Waiting until the server counts this listener makes sure the title update reaches this
    // connection.
    QVERIFY(QTest::qWaitFor([&] { return icecast->listeners(mount) == 1; }, scaled(5000)));
    QVERIFY(icecast->setTitle(mount, title));
    QByteArray lastBlock;
    QVERIFY2(streamCarriesTitle(stream, metaInterval, title, lastBlock), lastBlock.toHex().constData());
    // After the matching block, the audio has to go on in MP3 frames.
    QVERIFY(looksLikeMp3(stream.read(4096)));
    // A new listener gets it too, once its burst is younger than the update.
    Request later(icecast->port(), mount.toUtf8(), {"Icy-MetaData: 1"});
    QVERIFY2(streamCarriesTitle(later, metaInterval, title, lastBlock), lastBlock.toHex().constData());
}

void TestRealServers::restartRefusesThenComesBack()
{
    // Longer than Icecast takes to end, so that the probe comes while it is away.
    const int awayMs = 3000;
    const int entriesBefore = icecast->accessLog().size();
    bool refusedWhileAway = false;
    // The probe fires at 2000 ms, inside the 3000 ms outage. The check below passes only if it ran
    // while restart() was still under way.
    QTimer::singleShot(awayMs * 2 / 3, [&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, icecast->port());
        // A refusal, not a timeout, shows that nothing was listening on the port.
        refusedWhileAway = !probe.waitForConnected(1000) && probe.error() == QAbstractSocket::ConnectionRefusedError;
    });
    const quint16 port = icecast->port();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(icecast->restart(awayMs));
    qInfo("restart: away %d ms, back with both sources live after %lld ms", awayMs, clock.elapsed());
    QVERIFY(refusedWhileAway);
    // Keeping the same port keeps every URL made earlier valid.
    QCOMPARE(icecast->port(), port);
    QVERIFY(icecast->isLive(kUtf8Mount));
    QVERIFY(icecast->isLive(kCp1256Mount));
    Request stream(icecast->port(), kUtf8Mount.toUtf8());
    QCOMPARE(stream.status(), 200);
    QVERIFY(looksLikeMp3(stream.read(8192)));
    // The log goes on across the restart.
    QVERIFY(icecast->accessLog().size() >= entriesBefore);
}

void TestRealServers::listenerThatStopsReadingIsDropped()
{
    // Small buffers all the way, so that a listener that stops reading is
    // dropped in seconds, not minutes.
    IcecastServer::Settings settings;
    // The queue and burst are 64 KiB each, and the send buffer is 8 KiB.
    settings.queueSizeBytes = 65536;
    settings.burstSizeBytes = 65536;
    settings.sendBufferBytes = 8192;
    IcecastServer strict(settings);
    QVERIFY(strict.start());
    QVERIFY(strict.startSource(QStringLiteral("/live.mp3"), liveMp3));
    Request stalled(strict.port(), "/live.mp3");
    QCOMPARE(stalled.status(), 200);
    // From here the unread data piles up in the server's queue for this listener until it passes
    // queueSizeBytes.
    stalled.stopReading();
    QVERIFY(QTest::qWaitFor([&] { return strict.listeners(QStringLiteral("/live.mp3")) == 1; }, scaled(5000)));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor([&] { return strict.listeners(QStringLiteral("/live.mp3")) == 0; }, scaled(60000)));
    qInfo("a listener that stopped reading was dropped after %lld ms", clock.elapsed());
    // This is the message Icecast's error log gives for a listener dropped this way.
    QVERIFY(strict.errorLog().contains("fallen too far behind"));
    // The dropped connection's 200 entry is logged once the server has closed it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const IcecastServer::AccessEntry& entry : strict.accessLog())
                if (entry.path == "/live.mp3" && entry.status == 200)
                    return true;
            return false;
        },
        scaled(5000)));
}

void TestRealServers::checkMarksOfEngine(const QString& url, bool fromTheStart)
{
    // Each call builds a fresh tap and engine with default settings, so marks from another test
    // never mix in.
    auto tap = std::make_shared<AudioTap>();
    EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
    std::unique_ptr<MediaEngine> engine = engines(EngineSettings{});
    tap->readMarks(engine.get());
    engine->setUrl(url);
    // Waiting for the first non-silent sample first keeps start-up time out of the wait for marks.
    QVERIFY(QTest::qWaitFor([&] { return tap->nonSilentSamples(engine.get()) > 0; }, scaled(10000)));
    constexpr int kSecondsToHear = 6;
    // Seven marks are needed (kSecondsToHear + 1), within 6000 + 8000 = 14000 ms, scaled.
    QVERIFY(QTest::qWaitFor([&] { return tap->marks(engine.get()).heard.size() >= kSecondsToHear + 1; },
                            scaled(kSecondsToHear * 1000 + 8000)));
    engine->stop();
    const MarkReader::Results marks = tap->marks(engine.get());
    qInfo("heard %s; %.1f s sound, %.1f s silent, %d unclear windows",
          qPrintable(QStringList([&] {
                         QStringList seconds;
                         for (qint64 second : marks.heard)
                             seconds << QString::number(second);
                         return seconds;
                     }())
                         .join(u' ')),
          marks.soundSeconds, marks.silentSeconds, marks.unclearWindows);
    // The marks must be consecutive from the first one heard. A mount is joined somewhere in its
    // loop, so its first mark can be any value.
    QCOMPARE(marks.heard, consecutiveSeconds(marks.heard.first(), marks.heard.size()));
    // Only a file is played from its start, so only then must the first mark be 0.
    if (fromTheStart)
        QCOMPARE(marks.heard.first(), 0);
    QVERIFY(marks.repeated.isEmpty());
    QVERIFY(marks.skipped.isEmpty());
    QVERIFY2(marks.silentSeconds <= 0.2, qPrintable(QString::number(marks.silentSeconds)));
}

void TestRealServers::libVlcPlaysMarksFromAFile()
{
    // Played from byte 0, so the marks start at 0.
    checkMarksOfEngine(icecast->url(kFilePath), true);
}

void TestRealServers::libVlcPlaysMarksFromAMount()
{
    // A live mount is joined mid-loop, so only the order of its marks is checked.
    checkMarksOfEngine(icecast->url(kUtf8Mount), false);
}

QTEST_MAIN(TestRealServers)
#include "test_real_servers.moc"
