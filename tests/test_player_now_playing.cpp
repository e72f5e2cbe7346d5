// The now-playing title a live stream sends (ICY metadata): the fixture
// server sends it, the engine reads it whatever its encoding (UTF-8, or
// Windows-1256 as Arabic stations send), the player's title line shows it.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTest>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "fixtures/TimeScale.h"
#include "media/IcyTitleReader.h"
#include "player/PlayerWidget.h"
#include "media/StationText.h"
#include "media/VlcFactory.h"

namespace {

const QString stationTitle = QStringLiteral("إذاعة القرآن الكريم");
const QString surahTitle = QStringLiteral("سورة الفاتحة");

// For "UTF-8" this is plain toUtf8. Any other name gets Windows-1256: characters below 0x80 are
// copied as they are, and every other character is found by trying bytes 0x80 to 0xFF until
// decodeWindows1256 gives it back. A character that no byte maps to is dropped without notice,
// which is why initTestCase checks that both titles round-trip.
QByteArray encoded(const QString& text, const char* encoding)
{
    if (qstrcmp(encoding, "UTF-8") == 0)
        return text.toUtf8();
    // Encoded by hand from the same table's inverse, so that the test needs
    // no ICU: every character of the test titles is in Windows-1256.
    QByteArray bytes;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
            continue;
        }
        for (int byte = 0x80; byte < 0x100; ++byte) {
            if (decodeWindows1256(QByteArray(1, char(byte))).at(0) == c) {
                bytes += char(byte);
                break;
            }
        }
    }
    return bytes;
}

// The head of an answer and what followed it, read until `bodyBytes` came.
struct Answer {
    QByteArray head;
    QByteArray body;
};

// Sends a minimal HTTP/1.1 GET with a Host header and any extra headers. It then reads until the
// head's blank line has come and at least bodyBytes follow it, or until the scaled 10 s deadline
// passes. If the connection fails, it returns an empty Answer.
Answer fetchLive(quint16 port, const QString& path, const QByteArray& extraHeaders, qsizetype bodyBytes)
{
    Answer answer;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(scaled(5000)))
        return answer;
    socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
    QByteArray raw;
    QDeadlineTimer deadline(scaled(10000));
    for (;;) {
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if ((end >= 0 && raw.size() - end - 4 >= bodyBytes) || deadline.hasExpired())
            break;
        // The wait is clamped to at least 1 ms: waitForReadyRead treats -1 as "no timeout", so a
        // remainder of zero or less must never reach it.
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            raw += socket.readAll();
    }
    // The head is lowercased so that header checks need no care about case. If no blank line ever
    // came, end is -1: head takes all of raw and body starts at its fourth byte.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    answer.head = raw.left(end).toLower();
    answer.body = raw.mid(end + 4);
    return answer;
}

}  // namespace

class TestPlayerNowPlaying : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void stationTextIsDecoded_data();
    void stationTextIsDecoded();
    void windows1256TableAgreesWithIcu();
    void streamTitleIsFoundInItsBlock_data();
    void streamTitleIsFoundInItsBlock();
    void serverSendsMetadataOnlyWhenAsked();
    void readerGetsTheRawTitle_data();
    void readerGetsTheRawTitle();
    void readerAgainstEachServer_data();
    void readerAgainstEachServer();
    void titleLineShowsWhatTheStationPlays_data();
    void titleLineShowsWhatTheStationPlays();
    void titleIsReadAtMostEveryThirtySeconds();

private:
    // Serves the fixture mp3 as a live stream at 16000 bytes a second. Clients that ask for
    // metadata get a block every metaInterval bytes, which is every quarter second at 4000 and
    // every 2 s at 32000. With onlyWhenChanged, the title is sent once and later blocks are empty.
    void serveIcy(const QString& path, const QByteArray& title, int metaInterval = 4000, bool onlyWhenChanged = false)
    {
        FixtureServer::Route route;
        route.titleOnlyWhenChanged = onlyWhenChanged;
        route.behaviour = FixtureServer::Behaviour::LiveStream;
        route.body = fixtureAudio("stream.mp3");
        route.contentType = "audio/mpeg";
        route.bytesPerSecond = 16000;
        route.icyMetaInterval = metaInterval;
        route.streamTitle = title;
        server.setRoute(path, route);
    }
    // Shared with the engines through their VLC options, so the audio they put out can be counted.
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    FixtureServer server;
};

void TestPlayerNowPlaying::initTestCase()
{
    // Both test titles survive the trip through the table and back.
    QCOMPARE(decodeWindows1256(encoded(stationTitle, "Windows-1256")), stationTitle);
    QCOMPARE(decodeWindows1256(encoded(surahTitle, "Windows-1256")), surahTitle);
}

void TestPlayerNowPlaying::stationTextIsDecoded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The UTF-8 and Windows-1256 bytes of one title must decode to the same text.
    // decodeStationText therefore has to tell the two encodings apart from the bytes alone.
    QTest::newRow("UTF-8 Arabic") << stationTitle.toUtf8() << stationTitle;
    QTest::newRow("Windows-1256 Arabic") << encoded(stationTitle, "Windows-1256") << stationTitle;
    QTest::newRow("ASCII") << QByteArray("Quran Radio") << QStringLiteral("Quran Radio");
    QTest::newRow("UTF-8 Latin letters") << QStringLiteral("Ñandú").toUtf8() << QStringLiteral("Ñandú");
    // Windows-1256 keeps some French letters where Latin-1 has them.
    QTest::newRow("Windows-1256 French") << QByteArray("Caf\xe9") << QStringLiteral("Café");
    QTest::newRow("Windows-1256 Arabic comma")
        << QByteArray("\xc7\xe1\xdd\xc7\xca\xcd\xc9\xa1 1") << QStringLiteral("الفاتحة، 1");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestPlayerNowPlaying::stationTextIsDecoded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeStationText(bytes), text);
}

void TestPlayerNowPlaying::windows1256TableAgreesWithIcu()
{
    // The reference is Qt's own decoder, which gets Windows-1256 from ICU
    // (libicu72, in scripts/debian-packages-test.txt). Without it the table is
    // compared with nothing, and that is a failure, not a pass.
    QStringDecoder icu("windows-1256");
    if (!icu.isValid())
        QFAIL("Qt has no Windows-1256 decoder (ICU) to compare the table with");
    for (int byte = 0; byte < 0x100; ++byte) {
        const QByteArray one(1, char(byte));
        // A fresh decoder for each byte, so that no state left by the previous byte affects the
        // next. A failure names the byte in hex.
        QStringDecoder fresh("windows-1256");
        QVERIFY2(decodeWindows1256(one) == fresh.decode(one), qPrintable(QString::number(byte, 16)));
    }
}

void TestPlayerNowPlaying::streamTitleIsFoundInItsBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("quoted") << QByteArray("StreamTitle='Al-Fatiha';StreamUrl='';") << true << QByteArray("Al-Fatiha");
    // The expected title keeps the inner quote, so the title runs up to the closing "';" and not
    // to the first quote after it.
    QTest::newRow("a quote inside") << QByteArray("StreamTitle='Qur'an radio';") << true << QByteArray("Qur'an radio");
    QTest::newRow("unquoted") << QByteArray("StreamTitle=Live;") << true << QByteArray("Live");
    // An empty title is still found, as an empty value; only a block without StreamTitle gives no
    // value at all.
    QTest::newRow("empty title") << QByteArray("StreamTitle='';") << true << QByteArray();
    QTest::newRow("no title") << QByteArray("StreamUrl='x';") << false << QByteArray();
}

void TestPlayerNowPlaying::streamTitleIsFoundInItsBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, found);
    QFETCH(QByteArray, title);
    const std::optional<QByteArray> got = streamTitleOf(block);
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, title);
}

void TestPlayerNowPlaying::serverSendsMetadataOnlyWhenAsked()
{
    const QString path = QStringLiteral("/asked.mp3");
    const QByteArray title = stationTitle.toUtf8();
    serveIcy(path, title);
    const QByteArray audio = fixtureAudio("stream.mp3");

    // Without Icy-MetaData the answer still has ICY headers such as icy-genre, but it has no
    // icy-metaint. Its first 4100 bytes, past one interval, must be pure audio.
    const Answer plain = fetchLive(server.port(), path, {}, 4100);
    QVERIFY(plain.head.contains("icy-genre:"));
    QVERIFY(!plain.head.contains("icy-metaint"));
    QCOMPARE(plain.body.left(4100), audio.left(4100));  // nothing but audio

    const int asked = server.icyRequests(path);
    // Asking for metadata: 4000 bytes of audio, one length byte, then up to 64 bytes of the block.
    // The counter of metadata requests must rise by exactly one.
    const Answer icy = fetchLive(server.port(), path, "Icy-MetaData: 1\r\n", 4000 + 1 + 64);
    QVERIFY(icy.head.contains("icy-metaint: 4000"));
    QCOMPARE(server.icyRequests(path), asked + 1);
    QCOMPARE(icy.body.left(4000), audio.left(4000));
    // The length byte counts 16-byte units. A value of 3, for example, means 48 bytes of block
    // text, padded with NULs after the title.
    const int units = static_cast<unsigned char>(icy.body.at(4000));
    QVERIFY(units > 0);
    QVERIFY(icy.body.size() >= 4001 + units * 16);
    const QByteArray block = icy.body.mid(4001, units * 16);
    QVERIFY(block.startsWith("StreamTitle='" + title + "';"));
    QVERIFY(block.endsWith('\0') || block.endsWith(';'));
}

void TestPlayerNowPlaying::readerGetsTheRawTitle_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("UTF-8") << stationTitle.toUtf8();
    QTest::newRow("Windows-1256") << encoded(stationTitle, "Windows-1256");
}

void TestPlayerNowPlaying::readerGetsTheRawTitle()
{
    QFETCH(QByteArray, title);
    // The data tag makes the path, so the two rows never share a route.
    const QString path = QStringLiteral("/raw-%1.mp3").arg(QTest::currentDataTag());
    serveIcy(path, title);
    const std::optional<QByteArray> got = readIcyStreamTitle(server.url(path), scaled(5000));
    QVERIFY(got.has_value());
    QCOMPARE(*got, title);
    // The reader must close its connection once it has the title, rather than keep streaming
    // audio.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(path), 0, scaled(2000));  // it closes after the title
    // A stream without metadata has no title to read.
    server.serveLiveStream(QStringLiteral("/plain.mp3"), fixtureAudio("stream.mp3"), 16000);
    // Here the timeout is an unscaled 2000 ms. A stream with no metadata must end in no value
    // rather than in an empty title.
    QVERIFY(!readIcyStreamTitle(server.url(QStringLiteral("/plain.mp3")), 2000).has_value());
}

enum class ReaderServer { Icy, IcyLongInterval, ByHostName, NoMetadata, Refused, NotFound, NeverAnswers,
                          HeadersThenNothing, StallsBeforeMetadata, RedirectLoop };
Q_DECLARE_METATYPE(ReaderServer)

void TestPlayerNowPlaying::readerAgainstEachServer_data()
{
    QTest::addColumn<ReaderServer>("kind");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<bool>("givenUp");  // asked to give up instead of running out of time
    using S = ReaderServer;
    QTest::newRow("ICY stream") << S::Icy << true << false;
    QTest::newRow("ICY stream, a block every 32000 bytes") << S::IcyLongInterval << true << false;
    // "localhost" may name ::1 first, where nothing listens: the next address is tried.
    QTest::newRow("by host name") << S::ByHostName << true << false;
    QTest::newRow("no metadata") << S::NoMetadata << false << false;
    QTest::newRow("connection refused") << S::Refused << false << false;
    QTest::newRow("404") << S::NotFound << false << false;
    QTest::newRow("never answers") << S::NeverAnswers << false << false;
    QTest::newRow("never answers, given up") << S::NeverAnswers << false << true;
    QTest::newRow("headers, then nothing") << S::HeadersThenNothing << false << false;
    QTest::newRow("stalls before the first block") << S::StallsBeforeMetadata << false << false;
    QTest::newRow("stalls before the first block, given up") << S::StallsBeforeMetadata << false << true;
    QTest::newRow("redirects to itself") << S::RedirectLoop << false << false;
}

void TestPlayerNowPlaying::readerAgainstEachServer()
{
    QFETCH(ReaderServer, kind);
    QFETCH(bool, titled);
    QFETCH(bool, givenUp);
    const QByteArray title = stationTitle.toUtf8();
    // One path for each kind. Both NeverAnswers rows share a path, and each row sets its route
    // again.
    const QString path = QStringLiteral("/reader-%1.mp3").arg(int(kind));
    // The fixture's own URL by default. ByHostName and Refused replace it with another host or a
    // closed port.
    QString address = server.url(path);
    FixtureServer::Route route;
    route.body = fixtureAudio("stream.mp3");
    route.contentType = "audio/mpeg";
    switch (kind) {
    case ReaderServer::Icy: serveIcy(path, title); break;
    case ReaderServer::IcyLongInterval: serveIcy(path, title, 32000); break;
    case ReaderServer::ByHostName:
        serveIcy(path, title);
        address = QStringLiteral("http://localhost:%1%2").arg(server.port()).arg(path);
        break;
    case ReaderServer::NoMetadata: server.serveLiveStream(path, route.body, 16000); break;
    case ReaderServer::Refused:
        address = QStringLiteral("http://127.0.0.1:%1%2").arg(FixtureServer::closedPort()).arg(path);
        break;
    case ReaderServer::NotFound: break;  // unknown paths get 404
    case ReaderServer::NeverAnswers: route.behaviour = FixtureServer::Behaviour::NeverAnswer; break;
    case ReaderServer::HeadersThenNothing: route.behaviour = FixtureServer::Behaviour::HeadersThenNothing; break;
    case ReaderServer::StallsBeforeMetadata:
        serveIcy(path, title, 32000);
        server.holdLiveStreams(path, true);
        break;
    case ReaderServer::RedirectLoop: route.behaviour = FixtureServer::Behaviour::RedirectLoop; break;
    }
    // The route is installed here only when its behaviour is not File. NeverAnswers,
    // HeadersThenNothing and RedirectLoop change it above; the ICY rows and NoMetadata install
    // their own routes, and NotFound leaves the path unknown.
    if (route.behaviour != FixtureServer::Behaviour::File)
        server.setRoute(path, route);

    // Running out of time: a short bound. Given up: a bound far off, and a
    // give-up that comes soon.
    QElapsedTimer clock;
    clock.start();
    // Titled rows get a scaled 8 s and untitled rows a scaled 1.5 s. Given-up rows get 600 s, so
    // only the give-up after 300 ms can end them in time, and the 5 s bound below proves it.
    const int timeoutMs = givenUp ? 600000 : scaled(titled ? 8000 : 1500);
    const auto giveUp = [&] { return givenUp && clock.elapsed() > 300; };
    const std::optional<QByteArray> got = readIcyStreamTitle(address, timeoutMs, giveUp);
    QCOMPARE(got.has_value(), titled);
    if (titled)
        QCOMPARE(*got, title);
    const qint64 bound = givenUp ? scaled(5000) : timeoutMs + scaled(2000);
    QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
    // The held stream is released, so that the server can finish the connection.
    if (kind == ReaderServer::StallsBeforeMetadata)
        server.holdLiveStreams(path, false);
    // Whatever came of it, the reader closed its connection.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(path), 0, scaled(2000));
}

void TestPlayerNowPlaying::titleLineShowsWhatTheStationPlays_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("metaInterval");
    QTest::addColumn<bool>("onlyWhenChanged");
    // 2 encodings × 2 intervals × 2 title modes: eight rows.
    for (const char* encoding : {"UTF-8", "Windows-1256"}) {
        for (int interval : {4000, 32000}) {
            for (bool once : {false, true}) {
                QTest::addRow("%s, every %d bytes, %s", encoding, interval,
                              once ? "title once then empty blocks" : "title in every block")
                    << QByteArray(encoding) << interval << once;
            }
        }
    }
}

void TestPlayerNowPlaying::titleLineShowsWhatTheStationPlays()
{
    QFETCH(QByteArray, encoding);
    QFETCH(int, metaInterval);
    QFETCH(bool, onlyWhenChanged);
    // The tag holds spaces and commas; spaces become dashes so the path has none.
    const QString path = QStringLiteral("/station-%1.mp3").arg(QString::fromLatin1(QTest::currentDataTag()))
                             .replace(QLatin1Char(' '), QLatin1Char('-'));
    serveIcy(path, encoded(stationTitle, encoding), metaInterval, onlyWhenChanged);
    VlcOptions options = tap->vlcOptions();
    // Rereading the raw title every 1000 ms lets a Windows-1256 title change come through within
    // the 10 s wait after the station moves on.
    options.rawTitleRereadMs = 1000;
    PlayerSettings settings;
    PlayerWidget player(vlcEngineFactory(options)(settings), settings);
    player.resize(249, 209);
    player.show();
    QElapsedTimer sinceStart;
    sinceStart.start();
    player.setURL(server.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, scaled(8000));
    // Within 10 s of the stream starting, whatever the interval and
    // whether the title ever changes.
    QTRY_COMPARE_WITH_TIMEOUT(player.titleLine(), stationTitle, scaled(10000));
    QVERIFY2(sinceStart.elapsed() <= scaled(10000), qPrintable(QString::number(sinceStart.elapsed())));
    QCOMPARE(player.engine().status().nowPlaying, stationTitle);
    // libVLC drops a title that is not UTF-8: the engine asked the server
    // itself, on a short connection of its own, beside libVLC's.
    if (encoding != "UTF-8")
        QVERIFY(server.icyRequests(path) >= 2);
    else
        QCOMPARE(server.icyRequests(path), 1);  // libVLC's alone
    // The player must also put out real sound, not only titles.
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(&player.engine()) > 0, scaled(4000));

    // The station moves on to the next programme.
    server.setStreamTitle(path, encoded(surahTitle, encoding));
    QTRY_COMPARE_WITH_TIMEOUT(player.titleLine(), surahTitle, scaled(10000));

    // A stop ends what the station said; the address's own name is back.
    player.stop();
    // After a stop, the title line goes back to the status title taken from the address.
    QCOMPARE(player.titleLine(), player.engine().status().title);
    QVERIFY(player.titleLine() != surahTitle);
}

void TestPlayerNowPlaying::titleIsReadAtMostEveryThirtySeconds()
{
    // libVLC reports the undecodable title with every block, twice a
    // second here; the engine reads it once, and not again for 30 s.
    const QString path = QStringLiteral("/station-every-block.mp3");
    // At 16000 bytes a second, a block every 8000 bytes means two blocks a second.
    serveIcy(path, encoded(stationTitle, "Windows-1256"), 8000);
    auto engine = vlcEngineFactory(tap->vlcOptions())(PlayerSettings{});
    engine->setUrl(server.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(engine->status().nowPlaying, stationTitle, scaled(10000));
    QElapsedTimer listening;
    listening.start();
    // Waits an unscaled 8 s, or stops early as soon as a third metadata request shows up; exactly
    // two requests must remain.
    QVERIFY(QTest::qWaitFor([&] { return listening.elapsed() >= 8000 || server.icyRequests(path) > 2; }, scaled(10000)));
    QCOMPARE(server.icyRequests(path), 2);  // libVLC's and one reading
    QCOMPARE(engine->playState(), PlayState::Playing);
}

QTEST_MAIN(TestPlayerNowPlaying)
#include "test_player_now_playing.moc"
