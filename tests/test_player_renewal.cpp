// libVLC's instance renewed once no engine holds a player: what it loaded
// for what played is unloaded, and engines go on on the new instance. Real
// libVLC, a local file and the local fixture server; no sound device.
//
// A process of its own: unloading libVLC's plugins leaves whatever their
// libraries allocated as they were loaded (TagLib's tables, for one) with
// no module to name, which a leak check at exit would report as ours.
#include <QFile>
#include <QTest>
#include <QWidget>

#include "fixtures/AudioTap.h"
#include "fixtures/FixtureServer.h"
#include "app/ProgramContext.h"
#include "fixtures/TimeScale.h"
#include "media/VlcFactory.h"

namespace {

// Whether a library of that file name is loaded in this process.
bool loaded(const char* fileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QByteArray("/") + fileName);
}

}  // namespace

class TestPlayerRenewal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void renewedOnceNoPlayerIsLeft();
    void renewedBeforeAStationPressedAsTheSplashGoes();
    void stationsLoadNoDemuxerToProbe_data();
    void stationsLoadNoDemuxerToProbe();

private:
    std::unique_ptr<MediaEngine> makeEngine() { return engines(EngineSettings{}); }
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    EngineFactory engines;
    FixtureServer server;
};

void TestPlayerRenewal::initTestCase()
{
    engines = vlcEngineFactory(tap->vlcOptions());
    server.serveLiveStream(QStringLiteral("/live.mp3"), fixtureAudio("stream.mp3"), 16000);
    const QStringList entry{server.url(QStringLiteral("/live.mp3"))};
    server.serveFile(QStringLiteral("/winlive/station.wvx"), asxPlaylist(entry), "video/x-ms-wvx");
    server.serveFile(QStringLiteral("/station.ram"), ramMetafile(entry), "audio/x-pn-realaudio");
    // As some servers answer for any file.
    server.serveFile(QStringLiteral("/plain/station.wvx"), asxPlaylist(entry), "application/octet-stream");
    FixtureServer::Route chunked;
    chunked.body = asxPlaylist(entry);
    chunked.contentType = "video/x-ms-wvx";
    chunked.framing = FixtureServer::Framing::Chunked;
    server.setRoute(QStringLiteral("/chunked/station.wvx"), chunked);
}

void TestPlayerRenewal::renewedOnceNoPlayerIsLeft()
{
    // The start sound loads libVLC's WAV reader, which nothing else needs.
    auto startSound = makeEngine();
    startSound->setUrl(fixtureAudioPath("tone.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(startSound->playState(), PlayState::Stopped, scaled(8000));
    QVERIFY(loaded("libwav_plugin.so"));
    auto station = makeEngine();
    station->setUrl(server.url(QStringLiteral("/live.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(station->playState(), PlayState::Playing, scaled(5000));

    const int made = vlcInstancesMade();
    renewVlcWhenUnused();
    startSound->setEnabled(false);  // nothing plays: its libVLC player goes
    // A disabled engine that plays goes on, and holds the instance.
    station->setEnabled(false);
    const qint64 heard = tap->nonSilentSamples(station.get());
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(station.get()) > heard + 44100, scaled(5000));
    QCOMPARE(station->playState(), PlayState::Playing);
    QCOMPARE(vlcInstancesMade(), made);
    QVERIFY(loaded("libwav_plugin.so"));

    // The last player gone: a new instance, without what the old one loaded.
    station.reset();
    QTRY_COMPARE_WITH_TIMEOUT(vlcInstancesMade(), made + 1, scaled(5000));
    QVERIFY(!loaded("libwav_plugin.so"));
    QCOMPARE(vlcInstancesMade(), made + 1);  // one renewal per wish

    // Engines go on as before on the new instance, old and new ones alike.
    startSound->setUrl(fixtureAudioPath("tone.wav"));
    auto next = makeEngine();
    next->setUrl(server.url(QStringLiteral("/live.mp3")));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(next.get()) > 0, scaled(5000));
    QTRY_COMPARE_WITH_TIMEOUT(startSound->playState(), PlayState::Stopped, scaled(8000));
    QVERIFY(tap->nonSilentSamples(startSound.get()) > 44100);
    next->stop();
}

void TestPlayerRenewal::renewedBeforeAStationPressedAsTheSplashGoes()
{
    auto startSound = makeEngine();
    startSound->setUrl(fixtureAudioPath("tone.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(startSound->playState(), PlayState::Stopped, scaled(8000));
    startSound->setEnabled(false);  // as the splash does when its sound ends
    QTRY_COMPARE_WITH_TIMEOUT(vlcPlayersAlive(), 0, scaled(5000));
    QWidget splash;
    returnMemoryAfterSplash(&splash);
    splash.show();
    const int made = vlcInstancesMade();

    // The splash goes, and the next window's first click makes a player
    // (what is posted as it goes has been handled, no more).
    splash.hide();
    QCoreApplication::processEvents();
    auto station = makeEngine();
    station->setUrl(server.url(QStringLiteral("/live.mp3")));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(station.get()) > 0, scaled(5000));
    // The station plays on the new instance: the old one is gone, not held
    // for as long as the station plays.
    QCOMPARE(vlcInstancesMade(), made + 1);
    station->stop();
}

void TestPlayerRenewal::stationsLoadNoDemuxerToProbe_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("asx playlist") << "/winlive/station.wvx";
    QTest::newRow("asx playlist, no content type") << "/plain/station.wvx";
    QTest::newRow("asx playlist, chunked") << "/chunked/station.wvx";
    QTest::newRow("real metafile") << "/station.ram";
    QTest::newRow("mp3 stream") << "/live.mp3";
}

void TestPlayerRenewal::stationsLoadNoDemuxerToProbe()
{
    // libVLC keeps every plugin it loaded until its instance goes: a fresh
    // one shows what this station alone loads.
    const int made = vlcInstancesMade();
    renewVlcWhenUnused();
    QTRY_COMPARE_WITH_TIMEOUT(vlcInstancesMade(), made + 1, scaled(5000));
    const char* probedOnly[] = {"libmp4_plugin.so", "libmkv_plugin.so", "libts_plugin.so", "libavi_plugin.so",
                                "libogg_plugin.so"};
    for (const char* demuxer : probedOnly)
        QVERIFY2(!loaded(demuxer), demuxer);

    QFETCH(QString, path);
    auto station = makeEngine();
    station->setUrl(server.url(path));
    QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(station.get()) > 44100, scaled(8000));
    for (const char* demuxer : probedOnly)
        QVERIFY2(!loaded(demuxer), qPrintable(QStringLiteral("%1 was loaded to play %2").arg(demuxer, path)));
    station->stop();
}

QTEST_MAIN(TestPlayerRenewal)
#include "test_player_renewal.moc"
