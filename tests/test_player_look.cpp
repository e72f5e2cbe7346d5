// How the player's display looks while a live stream reconnects and while a
// station says what it plays: rendered as in main's window (its box and
// font), checked for what it must show, and saved as pictures for the
// documentation when ZELMIRAN_PICTURES names a folder.
#include <QDir>
#include <QImage>
#include <QTest>

#include "frame/Frame.h"
#include "player/PlayerTexts.h"
#include "player/PlayerWidget.h"

namespace {

// A MediaEngine that plays nothing: every control is a no-op, and status() and playState() return
// whatever PlaybackStatus the test last passed to show(). This lets the widget be rendered in a
// chosen state without libVLC or a server.
class ShownEngine : public MediaEngine {
public:
    PlaybackStatus shown;
    void show(const PlaybackStatus& status)
    {
        // The status is stored before statusChanged is emitted, so a listener that reads status()
        // in answer to the signal already gets the new one.
        shown = status;
        Q_EMIT statusChanged();
    }
    void setUrl(const QString&) override {}
    QString url() const override { return {}; }
    void stop() override {}
    PlayState playState() const override { return shown.playState; }
    void setEnabled(bool) override {}
    void play() override {}
    void pause() override {}
    void seek(long long) override {}
    void setVolume(int) override {}
    void setMuted(bool) override {}
    PlaybackStatus status() const override { return shown; }
};

// Pixels of the display's text colours: light (title) and blue (status).
int textPixels(const QImage& image, const QRect& area, bool status)
{
    // Counts matching pixels, with both edges of the area inclusive, as QRect's right() and
    // bottom() are. A pixel is light when all three channels exceed 150. It is blue when blue
    // exceeds 150 and red is under 130, and it is not light. So (120,160,255) counts as status
    // text, while white (255,255,255) counts only as title text.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool light = c.red() > 150 && c.green() > 150 && c.blue() > 150;
            const bool blue = c.blue() > 150 && c.red() < 130;
            count += status ? (blue && !light) : light;
        }
    }
    return count;
}

}  // namespace

class TestPlayerLook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayShowsTitleAndStatus_data();
    void displayShowsTitleAndStatus();
};

void TestPlayerLook::displayShowsTitleAndStatus_data()
{
    QTest::addColumn<PlayState>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nowPlaying");
    QTest::addColumn<QString>("picture");
    QTest::newRow("reconnecting") << PlayState::Reconnecting << QStringLiteral("Quran_Karimb.wvx") << QString()
                                  << "player-reconnecting.png";
    QTest::newRow("now playing") << PlayState::Playing << QStringLiteral("quran2")
                                 << QStringLiteral("تلاوة من سورة البقرة") << "player-now-playing.png";
}

void TestPlayerLook::displayShowsTitleAndStatus()
{
    QFETCH(PlayState, state);
    QFETCH(QString, title);
    QFETCH(QString, nowPlaying);
    QFETCH(QString, picture);
    QWidget window;
    window.setFont(Frame::defaultFont());
    window.setLayoutDirection(Qt::RightToLeft);
    auto engine = std::make_unique<ShownEngine>();
    ShownEngine& shown = *engine;
    auto* player = new PlayerWidget(std::move(engine), PlayerSettings{}, &window);
    // The player gets its box inside the window, and the window gets the same size, so the grab
    // shows the whole display unclipped.
    player->setGeometry(0, 0, 249, 209);
    window.resize(249, 209);
    PlaybackStatus status;
    status.playState = state;
    status.title = title;
    status.nowPlaying = nowPlaying;
    status.bufferingPercent = 100;
    // The status is set before the window is exposed, so the first paint already carries the title
    // and the status.
    shown.show(status);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The title line prefers what the station says it plays. In the "reconnecting" row nowPlaying
    // is empty, so the address's title is expected; in the "now playing" row the station's text
    // wins.
    QCOMPARE(player->titleLine(), nowPlaying.isEmpty() ? title : nowPlaying);
    QCOMPARE(player->statusLine(), playerStatusText(status));
    const QImage image = player->grab().toImage();
    QWidget* display = player->findChild<QWidget*>(QStringLiteral("picture"));
    // The display child named "picture" is split into halves: the title should land in the upper
    // half and the status in the lower. Its position is relative to the player, as the grab's
    // pixels are. More than 20 matching pixels is taken as drawn text.
    const QRect upper(display->x(), display->y(), display->width(), display->height() / 2);
    const QRect lower(display->x(), display->y() + display->height() / 2, display->width(), display->height() / 2);
    QVERIFY(textPixels(image, upper, false) > 20);  // the title line is drawn
    QVERIFY(textPixels(image, lower, true) > 20);   // and the status line below it

    const QString folder = qEnvironmentVariable("ZELMIRAN_PICTURES");
    // Pictures are written only when the variable is non-empty. mkpath creates any missing
    // folders, and a failed save fails the row.
    if (!folder.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(image.save(QDir(folder).filePath(picture)));
    }
}

QTEST_MAIN(TestPlayerLook)
#include "test_player_look.moc"
