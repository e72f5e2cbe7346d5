// What a screen reader is told of the player, and when: sequences of what
// the display shows, on a clock the test moves, against the sentences heard.
#include <QtTest>

#include "player/Announcer.h"
#include "player/PlayerTexts.h"

namespace {

// Sample station and surah names passed as `what`. The sentences heard end with them.
const QString station = QStringLiteral("إذاعة القرآن الكريم من مصر");
const QString surah = QStringLiteral("سورة البقرة، عبد الباسط عبد الصمد");

// Only the state and failure are set. Every other field keeps PlaybackStatus's default.
PlaybackStatus shown(PlayState state, PlaybackFailure failure = PlaybackFailure::None)
{
    PlaybackStatus status;
    status.playState = state;
    status.failure = failure;
    return status;
}

// A live station reporting a title while playing.
PlaybackStatus playingTitle(const QString& title)
{
    PlaybackStatus status = shown(PlayState::Playing);
    status.nowPlaying = title;
    return status;
}

// A file on demand: position and length in ms, 240000 by default, and seekable. A stop reported
// near the length can then count as reaching the end.
PlaybackStatus fileAt(PlayState state, long long timeMs, long long lengthMs = 240000)
{
    PlaybackStatus status = shown(state);
    status.timeMs = timeMs;
    status.lengthMs = lengthMs;
    status.seekable = true;
    return status;
}

// One step of a sequence: at `atMs`, the display shows `status` naming `what`.
struct Step {
    // Steps must be listed in rising time. heard applies them in list order as each time comes
    // due.
    long long atMs;
    PlaybackStatus status;
    QString what;
};

// Runs the steps, asking for what is due every 100 ms, up to `untilMs`;
// returns what was said, each with the time it was said at.
QStringList heard(const QList<Step>& steps, long long untilMs, QList<long long>* times = nullptr)
{
    // A fresh Announcer for each run, so nothing said in one sequence affects another.
    Announcer announcer;
    QStringList said;
    int next = 0;
    // The clock moves in 100 ms ticks from 0 up to and including untilMs. A step at 250 ms is
    // observed at the 300 ms tick.
    for (long long now = 0; now <= untilMs; now += 100) {
        while (next < steps.size() && steps[next].atMs <= now) {
            announcer.observe(steps[next].status, steps[next].what, now);
            ++next;
        }
        // All due steps are observed before take, and take gives at most one sentence per tick.
        if (const std::optional<QString> sentence = announcer.take(now)) {
            said << *sentence;
            if (times)
                *times << now;
        }
    }
    return said;
}

}  // namespace

class TestAnnouncer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sequences_data();
    void sequences();
    void saidOnceTheChangesSettle();
    void titlesAtMostEveryMinute();
    void restartSaysTheSameAgain();
};

void TestAnnouncer::sequences_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("expected");
    // A sentence is a state text, then this Arabic comma and space, then the name, and sometimes a
    // title after another comma.
    const QString comma = QStringLiteral("، ");
    // Expected failure texts come from playerStatusText, so these rows follow the player's own
    // wording.
    const QString unreachable = playerStatusText(shown(PlayState::Ready, PlaybackFailure::Unreachable));

    QTest::newRow("a station that cannot be reached: the failure and its station, once")
        << QList<Step>{{0, shown(PlayState::Transitioning), station},
                       {300, shown(PlayState::Ready, PlaybackFailure::Unreachable), station}}
        << QStringList{unreachable + comma + station};
    QTest::newRow("a station that plays")
        << QList<Step>{{0, shown(PlayState::Transitioning), station},
                       {200, shown(PlayState::Buffering), station},
                       {400, shown(PlayState::Playing), station}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + station};
    // A title arriving 500 ms after playing, within the settle time, is said in the same sentence
    // as the playing.
    QTest::newRow("a title arriving within a second joins the playing")
        << QList<Step>{{0, shown(PlayState::Playing), station},
                       {500, playingTitle(QStringLiteral("سورة يس")), station}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + station + comma + QStringLiteral("سورة يس")};
    QTest::newRow("a title arriving later is said on its own")
        << QList<Step>{{0, shown(PlayState::Playing), station},
                       {5000, playingTitle(QStringLiteral("سورة يس")), station}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + station, station + comma + QStringLiteral("سورة يس")};
    QTest::newRow("reconnecting, then back")
        << QList<Step>{{0, shown(PlayState::Playing), station},
                       {3000, shown(PlayState::Reconnecting), station},
                       {6000, shown(PlayState::Transitioning), station},
                       {6300, shown(PlayState::Playing), station}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + station,
                       playerStatusText(shown(PlayState::Reconnecting)),
                       QStringLiteral("عاد التشغيل") + comma + station};
    // A reconnect mended 500 ms later, before it settled, is never heard, nor is the return from
    // it.
    QTest::newRow("a drop mended within a second is not heard")
        << QList<Step>{{0, shown(PlayState::Playing), station},
                       {3000, shown(PlayState::Reconnecting), station},
                       {3500, shown(PlayState::Playing), station}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + station};
    PlaybackStatus soundLost = shown(PlayState::Reconnecting);
    soundLost.soundOutputLost = true;
    QTest::newRow("the sound output lost, then back")
        << QList<Step>{{0, shown(PlayState::Playing), station},
                       {3000, soundLost, station},
                       {8000, shown(PlayState::Playing), station}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + station, playerStatusText(soundLost),
                       QStringLiteral("عاد التشغيل") + comma + station};
    QTest::newRow("paused and played again")
        << QList<Step>{{0, fileAt(PlayState::Playing, 1000), surah},
                       {3000, fileAt(PlayState::Paused, 4000), surah},
                       {6000, fileAt(PlayState::Playing, 4000), surah}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + surah,
                       playerStatusText(shown(PlayState::Paused)) + comma + surah,
                       QStringLiteral("جارٍ التشغيل") + comma + surah};
    // A stop just after 239500 of 240000 ms counts as the end and gives the ended sentence. The
    // part-way stop below gives only the stopped text.
    QTest::newRow("a surah to its end")
        << QList<Step>{{0, fileAt(PlayState::Playing, 1000), surah},
                       {3000, fileAt(PlayState::Playing, 239500), surah},
                       {3200, fileAt(PlayState::Stopped, 0, 0), surah}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + surah, QStringLiteral("انتهت ") + surah};
    QTest::newRow("a surah stopped part-way")
        << QList<Step>{{0, fileAt(PlayState::Playing, 1000), surah},
                       {3000, fileAt(PlayState::Stopped, 0, 0), surah}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + surah, QStringLiteral("متوقف")};
    PlaybackStatus cut = shown(PlayState::Stopped, PlaybackFailure::ConnectionLost);
    // The failure position travels in the status, so playerStatusText(cut) is what carries
    // "where".
    cut.failedAtMs = 200000;
    QTest::newRow("a surah cut for good: why, where, and which")
        << QList<Step>{{0, fileAt(PlayState::Playing, 1000), surah},
                       {2000, fileAt(PlayState::Reconnecting, 1000), surah},
                       {5000, cut, surah}}
        << QStringList{QStringLiteral("جارٍ التشغيل") + comma + surah,
                       playerStatusText(shown(PlayState::Reconnecting)),
                       playerStatusText(cut) + comma + surah};
    for (PlaybackFailure failure : {PlaybackFailure::NotFound, PlaybackFailure::NoAnswer,
                                    PlaybackFailure::NotPlayable, PlaybackFailure::NoSoundOutput}) {
        const PlaybackStatus failed = shown(PlayState::Ready, failure);
        // Rows are named by each failure's numeric value.
        QTest::addRow("failure %d: its reason and the surah", int(failure))
            << QList<Step>{{0, shown(PlayState::Transitioning), surah}, {200, failed, surah}}
            << QStringList{playerStatusText(failed) + comma + surah};
    }
    // With an empty name, only the state text is said.
    QTest::newRow("an address no rule names: the state alone, never the address")
        << QList<Step>{{0, shown(PlayState::Ready, PlaybackFailure::Unreachable), QString()}}
        << QStringList{unreachable};
    // A lone connecting state says nothing in the whole 10 s run.
    QTest::newRow("connecting alone is not said")
        << QList<Step>{{0, shown(PlayState::Transitioning), station}} << QStringList{};
}

void TestAnnouncer::sequences()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, expected);
    QCOMPARE(heard(steps, 10000), expected);
}

void TestAnnouncer::saidOnceTheChangesSettle()
{
    // Said a second after the last change; a run of changes never waits
    // more than three seconds.
    QList<long long> times;
    heard({{0, shown(PlayState::Playing), station}}, 5000, &times);
    // A single change is said exactly settleMs after it, at the first tick that reaches it.
    QCOMPARE(times, QList<long long>{Announcer::settleMs});
    times.clear();
    QList<Step> flapping;
    // A change every 400 ms, alternating: Buffering at multiples of 800 and Playing in between.
    // The changes never stop for a full settle time, yet the first sentence must come by
    // longestWaitMs.
    for (long long t = 0; t < 5000; t += 400)
        flapping << Step{t, shown(t % 800 ? PlayState::Playing : PlayState::Buffering), station};
    heard(flapping, 6000, &times);
    QVERIFY(!times.isEmpty());
    QVERIFY2(times.first() <= Announcer::longestWaitMs, qPrintable(QString::number(times.first())));
}

void TestAnnouncer::titlesAtMostEveryMinute()
{
    // A station whose title changes every 5 s for three minutes.
    QList<Step> steps{{0, shown(PlayState::Playing), station}};
    // 36 titles, at 2000 + 5000·i ms. The last, number 35, arrives at 177000 ms.
    for (int i = 0; i < 36; ++i)
        steps << Step{2000 + 5000LL * i, playingTitle(QStringLiteral("عنوان %1").arg(i)), station};
    QList<long long> times;
    const QStringList said = heard(steps, 200000, &times);
    // Over 200 s only three to five sentences are allowed, however many titles arrive.
    QVERIFY2(said.size() >= 3 && said.size() <= 5, qPrintable(said.join(QLatin1Char('|'))));
    // Only gaps from the third sentence on are checked, so the gap between the playing and the
    // first title may be shorter than titleEveryMs.
    for (int i = 2; i < times.size(); ++i)
        QVERIFY(times[i] - times[i - 1] >= Announcer::titleEveryMs);
    // The last title said is the last the station gave.
    QVERIFY2(said.last().endsWith(QStringLiteral("عنوان 35")), qPrintable(said.last()));
}

void TestAnnouncer::restartSaysTheSameAgain()
{
    // The same station pressed again: heard again, though nothing differs.
    Announcer announcer;
    announcer.observe(shown(PlayState::Ready, PlaybackFailure::Unreachable), station, 0);
    // The first failure is heard by 1000 ms, one settle time after it arrived.
    QVERIFY(announcer.take(1000));
    // After restart, the identical failure counts as new and is heard again.
    announcer.restart();
    announcer.observe(shown(PlayState::Transitioning), station, 2000);
    announcer.observe(shown(PlayState::Ready, PlaybackFailure::Unreachable), station, 2200);
    // At 2500 ms the last change at 2200 has not settled. At 3200 ms it is said, and after that
    // nothing more comes.
    QVERIFY(!announcer.take(2500));
    QVERIFY(announcer.take(3200));
    QVERIFY(!announcer.take(10000));
}

QTEST_GUILESS_MAIN(TestAnnouncer)
#include "test_announcer.moc"
