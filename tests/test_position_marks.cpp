// The position-mark reader on its own, with no server and no player: fed the
// PCM ffmpeg decodes from a marked MP3, whole and with a repeat, a cut and a
// silence spliced in, it finds exactly those.
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>

#include "fixtures/PositionMarks.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Longer than kMarkCount seconds, so that the marks wrap around.
constexpr int kFileSeconds = 150;

// Interleaved stereo samples of `seconds` .. `seconds + length` of the PCM.
std::vector<int16_t> slice(const std::vector<int16_t>& pcm, double from, double to)
{
    const auto at = [&](double seconds) {
        return std::min(pcm.size(), size_t(std::lround(seconds * kRate)) * kChannels);
    };
    return {pcm.begin() + qsizetype(at(from)), pcm.begin() + qsizetype(at(to))};
}

std::vector<int16_t> joined(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Fed in chunks of random sizes, as libVLC hands them over.
MarkReader::Results read(const std::vector<int16_t>& pcm)
{
    MarkReader reader;
    QRandomGenerator random(7);
    size_t at = 0;
    while (at < pcm.size()) {
        const size_t frames = 1 + random.bounded(6000);
        const size_t count = std::min(pcm.size() - at, frames * kChannels);
        reader.feed(pcm.data() + at, int(count), kChannels, kRate);
        at += count;
    }
    return reader.results();
}

QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> seconds;
    for (qint64 second = first; second <= last; ++second)
        seconds.append(second);
    return seconds;
}

}  // namespace

class TestPositionMarks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wholeFileIsHeardInOrder_data();
    void wholeFileIsHeardInOrder();
    void repeatIsFound();
    void cutIsFound();
    void silenceIsCounted();
    void stallIsCountedAsSilence();

private:
    std::vector<int16_t> pcm;
};

void TestPositionMarks::initTestCase()
{
    QElapsedTimer clock;
    clock.start();
    const QString mp3 = positionMarkedMp3(kFileSeconds);
    QVERIFY(!mp3.isEmpty());
    qInfo("marked MP3 of %d s ready in %lld ms", kFileSeconds, clock.elapsed());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-i"), mp3, QStringLiteral("-f"), QStringLiteral("s16le"),
                  QStringLiteral("-ac"), QString::number(kChannels), QStringLiteral("-ar"), QString::number(kRate),
                  QStringLiteral("-")});
    QVERIFY(ffmpeg.waitForFinished(30000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    pcm.resize(size_t(bytes.size()) / 2);
    std::memcpy(pcm.data(), bytes.constData(), pcm.size() * 2);
    QVERIFY(pcm.size() >= size_t(kFileSeconds) * kRate * kChannels);
}

void TestPositionMarks::wholeFileIsHeardInOrder_data()
{
    QTest::addColumn<double>("start");
    // Windows that begin on each step, and windows that each straddle one
    // in their middle (the worst case: half one tone, half the next).
    QTest::newRow("aligned") << 0.0;
    QTest::newRow("straddling") << 0.05;
}

void TestPositionMarks::wholeFileIsHeardInOrder()
{
    QFETCH(double, start);
    QElapsedTimer clock;
    clock.start();
    const MarkReader::Results heard = read(slice(pcm, start, kFileSeconds));
    qInfo("read %d s of audio in %lld ms; %d windows unclear", kFileSeconds, clock.elapsed(), heard.unclearWindows);
    QCOMPARE(heard.heard, range(0, kFileSeconds - 1));
    QVERIFY(heard.repeated.isEmpty());
    QVERIFY(heard.skipped.isEmpty());
    QCOMPARE(heard.silentSeconds, 0.0);
    QVERIFY(qAbs(heard.soundSeconds - (kFileSeconds - start)) < 0.2);
    // Only windows that straddle a step may be unclear: at most one a second.
    QVERIFY(heard.unclearWindows <= kFileSeconds);
}

void TestPositionMarks::repeatIsFound()
{
    // Heard to 100.5 s, then again from 96.3 s: 96..100 twice, across a wrap of the marks.
    const MarkReader::Results heard = read(joined({slice(pcm, 0, 100.5), slice(pcm, 96.3, kFileSeconds)}));
    QCOMPARE(heard.repeated, range(96, 100));
    QVERIFY(heard.skipped.isEmpty());
    QCOMPARE(heard.heard, range(0, 100) + range(96, kFileSeconds - 1));
    QCOMPARE(heard.silentSeconds, 0.0);
}

void TestPositionMarks::cutIsFound()
{
    // Heard to 12.4 s, then from 18.6 s: 13..17 never heard.
    const MarkReader::Results heard = read(joined({slice(pcm, 0, 12.4), slice(pcm, 18.6, kFileSeconds)}));
    QCOMPARE(heard.skipped, range(13, 17));
    QVERIFY(heard.repeated.isEmpty());
    QCOMPARE(heard.heard, range(0, 12) + range(18, kFileSeconds - 1));
    // A cut of 40 s: its mark is also that of 24 s back, further back than
    // kLongestStepBack, so it is read as the cut it is.
    const MarkReader::Results far = read(joined({slice(pcm, 0, 20.5), slice(pcm, 60.5, kFileSeconds)}));
    QCOMPARE(far.skipped, range(21, 59));
}

void TestPositionMarks::silenceIsCounted()
{
    const std::vector<int16_t> quiet(size_t(2 * kRate * kChannels), 0);
    const MarkReader::Results heard =
        read(joined({slice(pcm, 0, 30.25), quiet, slice(pcm, 30.25, 40), quiet}));
    QCOMPARE(heard.heard, range(0, 39));
    QVERIFY(heard.skipped.isEmpty());
    QVERIFY(heard.repeated.isEmpty());
    // The silence inside counts, the one after the last sound does not.
    QVERIFY2(qAbs(heard.silentSeconds - 2.0) <= 0.15, qPrintable(QString::number(heard.silentSeconds)));
}

void TestPositionMarks::stallIsCountedAsSilence()
{
    MarkReader reader;
    const std::vector<int16_t> first = slice(pcm, 0, 5);
    const std::vector<int16_t> then = slice(pcm, 5, 10);
    reader.addNoAudio(3.0);  // before any sound: not inside the listen
    reader.feed(first.data(), int(first.size()), kChannels, kRate);
    reader.addNoAudio(1.5);
    reader.feed(then.data(), int(then.size()), kChannels, kRate);
    QCOMPARE(reader.results().heard, range(0, 9));
    QCOMPARE(reader.results().silentSeconds, 1.5);
}

QTEST_GUILESS_MAIN(TestPositionMarks)
#include "test_position_marks.moc"
