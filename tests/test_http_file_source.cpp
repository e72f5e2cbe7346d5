// The source that feeds a file on demand to libVLC by byte: whole files under
// each framing, cuts and stalls resumed from the byte where they broke, files
// that changed meanwhile, first requests that fail, abort, a full buffer,
// seeks, and real libVLC playing through it to the end.
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>
#include <vlc/vlc.h>

#include "fixtures/FixtureServer.h"
#include "fixtures/TimeScale.h"
#include "media/HttpFileSource.h"
#include "media/ThreadSet.h"
#include "media/VlcRuntime.h"

// Registered so these enums can be QTest data columns.
Q_DECLARE_METATYPE(FixtureServer::Framing)
Q_DECLARE_METATYPE(FixtureServer::Resume)
Q_DECLARE_METATYPE(FixtureServer::Behaviour)
Q_DECLARE_METATYPE(SourceFailure)

namespace {

using Behaviour = FixtureServer::Behaviour;
using Framing = FixtureServer::Framing;
using Resume = FixtureServer::Resume;

// The cut and stall point used by most routes, a third of the way into the 300000-byte file.
constexpr qint64 kFileSize = 300000;
constexpr qint64 kCutAt = 100000;

// Bytes whose value depends on their offset (not with a short period), so
// that a byte heard twice or skipped shows.
QByteArray patternedBody(qint64 size, int seed = 0)
{
    // Each byte is (i*7 + i/251 + seed*13) mod 256. The i*7 term alone repeats every 256 bytes;
    // the i/251 term shifts it every 251 bytes, so byte 256 is 1 while byte 0 is 0. A seed of 1
    // adds 13 to every byte, so a changed file differs at every offset.
    QByteArray body(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        body[i] = char((i * 7 + i / 251 + seed * 13) % 256);
    return body;
}

// Every event the source sent, and any sent after abort() returned.
class EventLog {
public:
    // Called on the source's transfer thread; the mutex guards the list against reads from the
    // test thread.
    void add(const SourceEvent& event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        // Events that arrive after the test marked abort() as returned are counted as late;
        // abortUnblocks requires none.
        if (aborted_)
            ++late_;
    }
    void abortReturned()
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    int count(SourceEvent::Kind kind) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const SourceEvent& event : events_)
            n += event.kind == kind;
        return n;
    }
    // Searches from the newest event and returns a copy, or nullopt if that kind never came.
    std::optional<SourceEvent> last(SourceEvent::Kind kind) const
    {
        std::lock_guard lock(mutex_);
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
            if (it->kind == kind)
                return *it;
        }
        return std::nullopt;
    }
    int late() const
    {
        std::lock_guard lock(mutex_);
        return late_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SourceEvent> events_;
    bool aborted_ = false;
    int late_ = 0;
};

// Short timeouts, so that stalls and failed connects end quickly; scaled() adjusts them to the
// fixtures' time scale.
HttpFileSource::Timing quickTiming()
{
    HttpFileSource::Timing timing;
    timing.connectTimeoutMs = scaled(2000);
    timing.stallTimeoutMs = scaled(600);
    return timing;
}

// A source of one address with its own threads and event log; aborted and
// its thread joined at the end.
struct Session {
    // The listener captures this, so a Session must stay where it was built. source is assigned
    // before start(), because the listener dereferences it.
    Session(const QString& url, HttpFileSource::Timing timing = quickTiming(), bool resumeOnBreak = false)
    {
        source = std::make_shared<HttpFileSource>(
            url.toStdString(),
            [this, resumeOnBreak](const SourceEvent& event) {
                log.add(event);
                // gettid() gives the kernel thread id that idleTransferSleeps reads from /proc.
                transferThread.store(gettid());
                // As the engine would, but at once.
                if (event.kind == SourceEvent::Broke && resumeOnBreak)
                    source->resume();
            },
            timing);
        source->start(threads);
    }
    ~Session()
    {
        // abort() comes first, so that a transfer still waiting can end before joinAll() waits for
        // its thread.
        source->abort();
        threads.joinAll(std::chrono::milliseconds(scaled(5000)));
    }

    ThreadSet threads;
    EventLog log;
    std::atomic<pid_t> transferThread{0};  // the thread the listener was last called on
    std::shared_ptr<HttpFileSource> source;
};

// How many times a thread of this process went to sleep and was woken.
qint64 wakeUps(pid_t thread)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}

// Reads a source on a thread of its own, as libVLC's input thread does:
// open(), then read() until the end (0) or a failure (-1).
class ReadJob {
public:
    // The thread's lambda captures this, so the job must not move. The source must outlive the
    // job; in these tests that holds because each Session is declared before its ReadJob and so is
    // destroyed after it.
    explicit ReadJob(HttpFileSource& source, int pauseMs = 0, size_t chunk = 4096) : source_(source)
    {
        thread_ = std::thread([this, &source, pauseMs, chunk] {
            uint64_t size = 0;
            if (source.open(&size) != 0) {
                // -2 marks a failed open(), kept apart from read()'s -1.
                finish(-2);
                return;
            }
            std::vector<unsigned char> buffer(chunk);
            for (;;) {
                const ssize_t got = source.read(buffer.data(), buffer.size());
                // 0 is the end of the file and a negative value is a failure; either ends the loop
                // and is stored as the result.
                if (got <= 0) {
                    finish(got);
                    return;
                }
                {
                    std::lock_guard lock(mutex_);
                    bytes_.append(reinterpret_cast<const char*>(buffer.data()), got);
                }
                // The pause makes a slow listener until goFast() is called; it is taken after the
                // bytes are stored.
                if (pauseMs > 0 && !fast_.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        });
    }
    // A test that failed early may leave the reader waiting: abort() ends it.
    ~ReadJob()
    {
        // abort() releases a read still blocked inside the source; without it, join() could wait
        // forever.
        source_.abort();
        thread_.join();
    }

    bool done() const { return done_.load(); }
    // -2: open() failed; otherwise what the last read() returned (0 or -1).
    ssize_t result() const { return result_.load(); }
    qint64 size() const
    {
        std::lock_guard lock(mutex_);
        return bytes_.size();
    }
    QByteArray bytes() const
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    void goFast() { fast_.store(true); }
    // Waits for the end of the reading; false if it did not come in time.
    bool finished(int ms) const
    {
        // qWaitFor keeps processing Qt events while it polls done().
        return QTest::qWaitFor([this] { return done(); }, ms);
    }

private:
    void finish(ssize_t result)
    {
        result_.store(result);
        done_.store(true);
    }
    HttpFileSource& source_;
    mutable std::mutex mutex_;
    QByteArray bytes_;
    // 1 is neither 0 nor a failure, so result() before the end cannot be mistaken for a finished
    // read.
    std::atomic<ssize_t> result_{1};
    std::atomic<bool> done_{false};
    std::atomic<bool> fast_{false};
    std::thread thread_;
};

// A path of its own for each data row, safe in a URL.
QString routePath(const char* folder)
{
    // Each data row gets its own route on the shared server, so request counts do not mix. For
    // example, tag "206, If-Range the ETag" under "/resume" gives
    // "/resume/206--If-Range-the-ETag.mp3".
    QString tag = QString::fromUtf8(QTest::currentDataTag());
    for (QChar& c : tag) {
        if (!c.isLetterOrNumber())
            c = u'-';
    }
    return QString::fromLatin1(folder) + u'/' + tag + QStringLiteral(".mp3");
}

// A route whose connection is cut after kCutAt bytes; a later request is answered with the given
// resume policy and ETag.
FixtureServer::Route cutRoute(const QByteArray& body, Resume resume, const QByteArray& etag = {})
{
    FixtureServer::Route route;
    route.behaviour = Behaviour::CutMidBody;
    route.body = body;
    route.cutAfterBytes = kCutAt;
    route.resume = resume;
    route.etag = etag;
    return route;
}

// ---- libVLC through the source ------------------------------------------------

// Decoded audio and the end, counted from libVLC's threads.
struct PlayerLog {
    // Atomics, because libVLC's threads write these while the test thread reads them.
    std::atomic<qint64> samples{0};
    std::atomic<qint64> nonSilent{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> error{false};
};

void onAudio(void* data, const void* samples, unsigned count, int64_t)
{
    auto* log = static_cast<PlayerLog*>(data);
    const auto* values = static_cast<const int16_t*>(samples);
    qint64 loud = 0;
    // The format set below is stereo 16-bit, so count frames hold count*2 samples. A sample above
    // 64 in magnitude counts as sound rather than silence.
    for (unsigned i = 0; i < count * 2; ++i)
        loud += std::abs(values[i]) > 64;
    log->samples += count * 2;
    log->nonSilent += loud;
}

void onPlayerEvent(const libvlc_event_t* event, void* data)
{
    auto* log = static_cast<PlayerLog*>(data);
    if (event->type == libvlc_MediaPlayerEndReached)
        log->ended.store(true);
    else if (event->type == libvlc_MediaPlayerEncounteredError)
        log->error.store(true);
}

}  // namespace

class TestHttpFileSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeFile_data();
    void wholeFile();
    void cutIsNeverTheEnd_data();
    void cutIsNeverTheEnd();
    void cutThenResume_data();
    void cutThenResume();
    void resumeFindsFileChanged_data();
    void resumeFindsFileChanged();
    void resumeFailsThenWorks_data();
    void resumeFailsThenWorks();
    void stallThenResume_data();
    void stallThenResume();
    void firstRequestFails_data();
    void firstRequestFails();
    void abortUnblocks_data();
    void abortUnblocks();
    void fullBufferIsNoStall();
    void idleTransferSleeps_data();
    void idleTransferSleeps();
    void seek_data();
    void seek();
    void libVlcPlaysToTheEnd_data();
    void libVlcPlaysToTheEnd();
    void cleanupTestCase();

private:
    // One server serves the whole test case, with each row on its own path.
    FixtureServer server_;
    // Filled by the whole row of libVlcPlaysToTheEnd and read by the cut row that follows it; it
    // stays 0 while the whole row has not run.
    qint64 wholeToneSamples_ = 0;
};

void TestHttpFileSource::wholeFile_data()
{
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("rangesAccepted");
    // Only the Content-Length row has a known length and accepted ranges; the others report -1 and
    // false in the Answered event.
    QTest::newRow("Content-Length") << Framing::Length << kFileSize << true;
    QTest::newRow("close-delimited") << Framing::CloseDelimited << qint64(-1) << false;
    QTest::newRow("chunked") << Framing::Chunked << qint64(-1) << false;
}

void TestHttpFileSource::wholeFile()
{
    QFETCH(Framing, framing);
    QFETCH(qint64, length);
    QFETCH(bool, rangesAccepted);
    const QByteArray body = patternedBody(kFileSize);
    const QString path = routePath("/whole");
    FixtureServer::Route route;
    route.body = body;
    route.framing = framing;
    server_.setRoute(path, route);

    Session session(server_.url(path));
    ReadJob reader(*session.source);
    QVERIFY(reader.finished(scaled(5000)));
    QCOMPARE(reader.result(), ssize_t(0));
    // The read bytes must match the body exactly, so a byte taken twice or skipped fails here.
    QVERIFY(reader.bytes() == body);
    const auto answered = session.log.last(SourceEvent::Answered);
    QVERIFY(answered);
    QCOMPARE(answered->length, length);
    QCOMPARE(answered->rangesAccepted, rangesAccepted);
    // Complete comes on the transfer thread and may arrive after the reader saw the end, hence the
    // polling. Its length is 300000 in every framing, even where Answered had -1.
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Complete), 1, scaled(2000));
    QCOMPARE(session.log.last(SourceEvent::Complete)->length, kFileSize);
    QCOMPARE(session.log.count(SourceEvent::Broke), 0);
    QCOMPARE(session.source->received(), kFileSize);
    QCOMPARE(session.source->position(), kFileSize);
    // Both received() and position() end at the file size, after a single request.
    QCOMPARE(server_.requestCount(path), 1);
}

void TestHttpFileSource::cutIsNeverTheEnd_data()
{
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<bool>("broke");
    // Content-Length and chunked framing tell a cut from the end ...
    QTest::newRow("Content-Length") << Framing::Length << true;
    QTest::newRow("chunked, no last chunk") << Framing::Chunked << true;
    // ... a close-delimited body cannot: its end is where the connection closes.
    QTest::newRow("close-delimited") << Framing::CloseDelimited << false;
}

void TestHttpFileSource::cutIsNeverTheEnd()
{
    QFETCH(Framing, framing);
    QFETCH(bool, broke);
    const QString path = routePath("/cut-end");
    FixtureServer::Route route = cutRoute(patternedBody(kFileSize), Resume::Honour);
    route.framing = framing;
    server_.setRoute(path, route);

    Session session(server_.url(path));
    ReadJob reader(*session.source);
    // With framing that marks the end, the source reports Broke at byte 100000. The reader holds
    // those 100000 bytes and stays blocked; only abort() makes its read return -1.
    if (broke) {
        QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 1, scaled(5000));
        QCOMPARE(session.log.last(SourceEvent::Broke)->offset, kCutAt);
        QTRY_COMPARE_WITH_TIMEOUT(reader.size(), kCutAt, scaled(2000));
        // The reader waits for the rest: the engine resumes or aborts.
        QVERIFY(!reader.done());
        QCOMPARE(session.log.count(SourceEvent::Complete), 0);
        session.source->abort();
        QVERIFY(reader.finished(scaled(1000)));
        QCOMPARE(reader.result(), ssize_t(-1));
    } else {
        // In a close-delimited body the cut looks like the normal end, so read() returns 0 after
        // 100000 bytes and no Broke is sent.
        QVERIFY(reader.finished(scaled(5000)));
        QCOMPARE(reader.result(), ssize_t(0));
        QCOMPARE(reader.size(), kCutAt);
        QCOMPARE(session.log.count(SourceEvent::Broke), 0);
    }
}

void TestHttpFileSource::cutThenResume_data()
{
    QTest::addColumn<Resume>("resume");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<bool>("rangesAccepted");
    QTest::addColumn<qint64>("secondAnswerBytes");  // body bytes the server sent again
    // Honour answers 206 with the rest. IgnoreRange answers 200 with the whole body, and the
    // source skips the first 100000 bytes itself.
    QTest::newRow("206 from the byte") << Resume::Honour << QByteArray() << true << kFileSize - kCutAt;
    QTest::newRow("206, If-Range the ETag") << Resume::Honour << QByteArray("\"v1\"") << true << kFileSize - kCutAt;
    QTest::newRow("200 whole, start skipped") << Resume::IgnoreRange << QByteArray() << false << kFileSize;
    QTest::newRow("200 whole, same ETag") << Resume::IgnoreRange << QByteArray("\"v1\"") << false << kFileSize;
}

void TestHttpFileSource::cutThenResume()
{
    QFETCH(Resume, resume);
    QFETCH(QByteArray, etag);
    QFETCH(bool, rangesAccepted);
    const QByteArray body = patternedBody(kFileSize);
    const QString path = routePath("/resume");
    server_.setRoute(path, cutRoute(body, resume, etag));

    Session session(server_.url(path));
    ReadJob reader(*session.source);
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 1, scaled(5000));
    QCOMPARE(session.log.last(SourceEvent::Broke)->offset, kCutAt);
    QTRY_COMPARE_WITH_TIMEOUT(reader.size(), kCutAt, scaled(2000));
    QCOMPARE(server_.requestCount(path), 1);  // asking again is the engine's call

    // resume() sends the second request. Every row must then deliver the body exactly, with a
    // Resumed event whose rangesAccepted tells a 206 from a 200.
    session.source->resume();
    QVERIFY(reader.finished(scaled(5000)));
    QCOMPARE(reader.result(), ssize_t(0));
    QVERIFY(reader.bytes() == body);
    QCOMPARE(session.log.count(SourceEvent::Resumed), 1);
    QCOMPARE(session.log.last(SourceEvent::Resumed)->rangesAccepted, rangesAccepted);
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Complete), 1, scaled(2000));
    QCOMPARE(session.source->received(), kFileSize);  // nothing taken twice
    // The first request carries no Range; the second asks from the cut, as "bytes=100000-".
    QCOMPARE(server_.ranges(path), QStringList({QString(), QStringLiteral("bytes=%1-").arg(kCutAt)}));
    // If-Range repeats the ETag of the first answer, and is empty when there was none.
    QCOMPARE(server_.ifRanges(path).value(1), QString::fromLatin1(etag));

    // A resume after the end changes nothing.
    session.source->resume();
    // The count stays at 2 because the resume after Complete sent nothing.
    QCOMPARE(server_.requestCount(path), 2);
}

void TestHttpFileSource::resumeFindsFileChanged_data()
{
    QTest::addColumn<Resume>("resume");
    QTest::addColumn<QByteArray>("etagBefore");
    QTest::addColumn<QByteArray>("etagAfter");
    QTest::addColumn<qint64>("sizeAfter");
    QTest::addColumn<int>("status");
    // Refuse answers the resume with 416. IgnoreRange with a 301000-byte body gives a 200 whose
    // length differs.
    QTest::newRow("416") << Resume::Refuse << QByteArray() << QByteArray() << kFileSize << 416;
    QTest::newRow("200, another length") << Resume::IgnoreRange << QByteArray() << QByteArray() << kFileSize + 1000
                                         << 200;
    // The server sees If-Range name an old version and sends the new one whole.
    QTest::newRow("200, another ETag") << Resume::Honour << QByteArray("\"v1\"") << QByteArray("\"v2\"") << kFileSize
                                       << 200;
}

void TestHttpFileSource::resumeFindsFileChanged()
{
    QFETCH(Resume, resume);
    QFETCH(QByteArray, etagBefore);
    QFETCH(QByteArray, etagAfter);
    QFETCH(qint64, sizeAfter);
    QFETCH(int, status);
    const QString path = routePath("/changed");
    server_.setRoute(path, cutRoute(patternedBody(kFileSize), resume, etagBefore));

    Session session(server_.url(path));
    ReadJob reader(*session.source);
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 1, scaled(5000));
    // The route is replaced between the break and the resume by a new body made with seed 1, so
    // its bytes differ at every offset.
    server_.setRoute(path, cutRoute(patternedBody(sizeAfter, 1), resume, etagAfter));
    session.source->resume();
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Failed), 1, scaled(5000));
    const SourceEvent failed = *session.log.last(SourceEvent::Failed);
    // Each way of finding the file changed ends in Failed with SourceFailure::Changed and the
    // answer's status. No Resumed is ever sent, and the reader's read returns -1.
    QCOMPARE(failed.failure, SourceFailure::Changed);
    QCOMPARE(failed.httpStatus, status);
    QVERIFY(reader.finished(scaled(1000)));
    QCOMPARE(reader.result(), ssize_t(-1));
    QCOMPARE(session.log.count(SourceEvent::Resumed), 0);
    QCOMPARE(session.log.count(SourceEvent::Complete), 0);
    // Given up: a later resume asks nothing.
    session.source->resume();
    // A short wait gives any request the last resume() might send time to reach the server.
    QTest::qWait(50);
    QCOMPARE(server_.requestCount(path), 2);
}

void TestHttpFileSource::resumeFailsThenWorks_data()
{
    QTest::addColumn<QString>("outage");
    QTest::newRow("refused") << QStringLiteral("refused");
    QTest::newRow("server error") << QStringLiteral("500");
    QTest::newRow("no answer") << QStringLiteral("silent");
}

void TestHttpFileSource::resumeFailsThenWorks()
{
    QFETCH(QString, outage);
    const QByteArray body = patternedBody(kFileSize);
    const QString path = routePath("/outage");
    server_.setRoute(path, cutRoute(body, Resume::Honour));

    Session session(server_.url(path));
    ReadJob reader(*session.source);
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 1, scaled(5000));

    FixtureServer::Route down;
    // For refused, the server stops listening and the route is kept. The other rows keep listening
    // but serve the down route: a 500, or no answer at all.
    if (outage == QLatin1String("refused"))
        server_.setListening(false);
    else
        down.behaviour = outage == QLatin1String("500") ? Behaviour::ServerError : Behaviour::NeverAnswer;
    if (outage != QLatin1String("refused"))
        server_.setRoute(path, down);
    session.source->resume();
    // A failed resume is another Broke at the same byte 100000, not a Failed, so the engine may
    // resume again; the reader is still waiting.
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 2, scaled(5000));
    QCOMPARE(session.log.last(SourceEvent::Broke)->offset, kCutAt);  // the same byte, again
    QCOMPARE(session.log.count(SourceEvent::Failed), 0);
    QVERIFY(!reader.done());

    server_.setListening(true);
    // Restoring the listener and the original cut route lets the next resume complete. Only the
    // successful attempt counts as a Resumed.
    server_.setRoute(path, cutRoute(body, Resume::Honour));
    session.source->resume();
    QVERIFY(reader.finished(scaled(5000)));
    QCOMPARE(reader.result(), ssize_t(0));
    QVERIFY(reader.bytes() == body);
    QCOMPARE(session.log.count(SourceEvent::Resumed), 1);
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Complete), 1, scaled(2000));
}

void TestHttpFileSource::stallThenResume_data()
{
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<bool>("rangesAccepted");
    QTest::newRow("Content-Length, then 206") << Framing::Length << true;
    // No length and no ranges: the whole body again, the start skipped.
    QTest::newRow("chunked, then 200") << Framing::Chunked << false;
}

void TestHttpFileSource::stallThenResume()
{
    QFETCH(Framing, framing);
    QFETCH(bool, rangesAccepted);
    const QByteArray body = patternedBody(kFileSize);
    const QString path = routePath("/stall");
    FixtureServer::Route route;
    // StallMidBody keeps the connection open but sends nothing after 100000 bytes.
    route.behaviour = Behaviour::StallMidBody;
    route.body = body;
    route.stallAfterBytes = kCutAt;
    route.framing = framing;
    server_.setRoute(path, route);

    const HttpFileSource::Timing timing = quickTiming();
    Session session(server_.url(path), timing);
    ReadJob reader(*session.source);
    QTRY_COMPARE_WITH_TIMEOUT(reader.size(), kCutAt, scaled(5000));
    // The timer starts only once the reader holds all 100000 bytes, which is after the last byte
    // arrived, so it reads no more than the real silence. The 100 ms allows for the polling
    // interval.
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 1, scaled(5000));
    QVERIFY(sinceLastByte.elapsed() >= timing.stallTimeoutMs - 100);  // not sooner than the bound
    QCOMPARE(session.log.last(SourceEvent::Broke)->offset, kCutAt);
    QTRY_COMPARE_WITH_TIMEOUT(server_.openConnections(path), 0, scaled(2000));  // the stalled one was let go

    // The whole file is served for the resume. With Content-Length the source asks from byte
    // 100000 and gets a 206.
    route.behaviour = Behaviour::File;
    server_.setRoute(path, route);
    session.source->resume();
    QVERIFY(reader.finished(scaled(5000)));
    QCOMPARE(reader.result(), ssize_t(0));
    QVERIFY(reader.bytes() == body);
    QCOMPARE(session.log.last(SourceEvent::Resumed)->rangesAccepted, rangesAccepted);
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Complete), 1, scaled(2000));
}

void TestHttpFileSource::firstRequestFails_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<SourceFailure>("failure");
    QTest::addColumn<int>("status");
    // Rows with status 0 skip the status check: a redirect loop, a refused connection and no
    // answer have no final status to compare.
    QTest::newRow("404") << QStringLiteral("server") << Behaviour::NotFound << SourceFailure::NotFound << 404;
    QTest::newRow("500") << QStringLiteral("server") << Behaviour::ServerError << SourceFailure::Unreachable << 500;
    QTest::newRow("redirect loop") << QStringLiteral("server") << Behaviour::RedirectLoop
                                   << SourceFailure::Unreachable << 0;
    QTest::newRow("refused") << QStringLiteral("closed port") << Behaviour::File << SourceFailure::Unreachable << 0;
    QTest::newRow("no answer") << QStringLiteral("server") << Behaviour::NeverAnswer << SourceFailure::NoAnswer << 0;
}

void TestHttpFileSource::firstRequestFails()
{
    QFETCH(QString, where);
    QFETCH(Behaviour, behaviour);
    QFETCH(SourceFailure, failure);
    QFETCH(int, status);
    const QString path = routePath("/fails");
    FixtureServer::Route route;
    route.behaviour = behaviour;
    route.body = patternedBody(1000);
    server_.setRoute(path, route);
    const QString url = where == QLatin1String("server")
                            ? server_.url(path)
                            : QStringLiteral("http://127.0.0.1:%1/x.mp3").arg(FixtureServer::closedPort());

    Session session(url);
    uint64_t size = 0;
    // open() fails with -1, and read() and seek() afterwards also return -1.
    QCOMPARE(session.source->open(&size), -1);
    unsigned char byte = 0;
    QCOMPARE(session.source->read(&byte, 1), ssize_t(-1));
    QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Failed), 1, scaled(2000));
    const SourceEvent failed = *session.log.last(SourceEvent::Failed);
    QCOMPARE(failed.failure, failure);
    if (status != 0)
        QCOMPARE(failed.httpStatus, status);
    // No Answered event is sent: a 404 or a 500 counts as a failure, not an answer.
    QCOMPARE(session.log.count(SourceEvent::Answered), 0);
    QCOMPARE(session.source->seek(0), -1);
    // Nothing is left to do: the thread ends on its own (the stop flag
    // that joinAll() sets wakes nobody).
    QCOMPARE(session.threads.joinAll(std::chrono::milliseconds(scaled(2000))), 0);
}

void TestHttpFileSource::abortUnblocks_data()
{
    QTest::addColumn<QString>("waitingIn");
    QTest::newRow("open, no answer yet") << QStringLiteral("open");
    QTest::newRow("read, server silent") << QStringLiteral("stalled read");
    QTest::newRow("read, after a break") << QStringLiteral("broken read");
}

void TestHttpFileSource::abortUnblocks()
{
    QFETCH(QString, waitingIn);
    const QString path = routePath("/abort");
    FixtureServer::Route route;
    route.body = patternedBody(kFileSize);
    route.stallAfterBytes = kCutAt;
    route.cutAfterBytes = kCutAt;
    // Both the cut and the stall are set to kCutAt, so whichever behaviour the row picks stops at
    // byte 100000. NeverAnswer leaves the reader inside open().
    route.behaviour = waitingIn == QLatin1String("open")           ? Behaviour::NeverAnswer
                      : waitingIn == QLatin1String("stalled read") ? Behaviour::StallMidBody
                                                                   : Behaviour::CutMidBody;
    server_.setRoute(path, route);
    HttpFileSource::Timing timing = quickTiming();
    timing.stallTimeoutMs = 60000;  // the source waits; only abort() ends it

    Session session(server_.url(path), timing);
    ReadJob reader(*session.source);
    // Waits until the request has reached the server and, for the read rows, until the reader
    // holds the first 100000 bytes, so the reader is blocked where the row says.
    QTRY_COMPARE_WITH_TIMEOUT(server_.requestCount(path), 1, scaled(2000));
    if (waitingIn != QLatin1String("open"))
        QTRY_COMPARE_WITH_TIMEOUT(reader.size(), kCutAt, scaled(5000));
    if (waitingIn == QLatin1String("broken read"))
        QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 1, scaled(5000));
    QVERIFY(!reader.done());

    QElapsedTimer clock;
    clock.start();
    session.source->abort();
    // Marks the point after which any event counts as late.
    session.log.abortReturned();
    QVERIFY(reader.finished(scaled(500)));
    // abort() must release the reader within 500 ms (scaled), measured from just before the call.
    QVERIFY2(clock.elapsed() < scaled(500), qPrintable(QString::number(clock.elapsed())));
    // A reader blocked in open() reports -2; one blocked in read() gets -1.
    QCOMPARE(reader.result(), waitingIn == QLatin1String("open") ? ssize_t(-2) : ssize_t(-1));
    // The transfer thread ends promptly, and the server sees the connection go.
    QCOMPARE(session.threads.joinAll(std::chrono::milliseconds(scaled(500))), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server_.openConnections(path), 0, scaled(2000));
    QCOMPARE(session.log.late(), 0);
    // After abort, resume() sends no request, so the count stays at 1.
    session.source->resume();  // after abort: nothing
    QCOMPARE(server_.requestCount(path), 1);
}

void TestHttpFileSource::fullBufferIsNoStall()
{
    const QByteArray body = patternedBody(kFileSize);
    const QString path = QStringLiteral("/full-buffer.mp3");
    // The body is served whole, with no cut or stall, so any Broke here could only come from the
    // full buffer.
    server_.serveFile(path, body, "audio/mpeg");
    HttpFileSource::Timing timing = quickTiming();
    timing.stallTimeoutMs = scaled(300);
    // With a 32 KiB buffer and a 300 ms stall timeout (scaled), the source must stop taking data
    // when the buffer is full and must not treat that silence as a stall.
    timing.bufferBytes = 32 * 1024;

    Session session(server_.url(path), timing);
    // A listener who paused: 1 KiB every 50 ms, 20 KiB/s, for three stall timeouts.
    ReadJob reader(*session.source, 50, 1024);
    QElapsedTimer clock;
    clock.start();
    qint64 mostAhead = 0;
    // For 900 ms at scale 1, the reader takes about 18 KiB, far below half the file. mostAhead
    // records the largest gap between bytes received and bytes read.
    while (clock.elapsed() < 3 * timing.stallTimeoutMs) {
        mostAhead = std::max(mostAhead, session.source->received() - session.source->position());
        QTest::qWait(20);
    }
    QCOMPARE(session.log.count(SourceEvent::Broke), 0);
    QVERIFY(reader.size() > 0);
    QVERIFY(reader.size() < kFileSize / 2);
    // Bounded: the buffer, and one chunk of curl's taken into an empty buffer at most.
    QVERIFY2(mostAhead <= qint64(timing.bufferBytes), qPrintable(QString::number(mostAhead)));
    // received() below the file size shows the transfer was held back rather than finished.
    QVERIFY(session.source->received() < kFileSize);

    // Ending the pause lets the rest be read over the same connection: still one request and no
    // Broke.
    reader.goFast();
    QVERIFY(reader.finished(scaled(5000)));
    QCOMPARE(reader.result(), ssize_t(0));
    QVERIFY(reader.bytes() == body);
    QCOMPARE(server_.requestCount(path), 1);
    QCOMPARE(session.log.count(SourceEvent::Broke), 0);
}

void TestHttpFileSource::idleTransferSleeps_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    // The File row reads nothing, so the buffer fills and the transfer pauses. CutMidBody breaks
    // at 100000 and then waits for a resume that never comes.
    QTest::newRow("paused, buffer full") << Behaviour::File;
    QTest::newRow("broken, waiting for resume") << Behaviour::CutMidBody;
}

// No wake-up of its own while nothing can be done: the program's wake-ups
// per second are measured.
void TestHttpFileSource::idleTransferSleeps()
{
    QFETCH(Behaviour, behaviour);
    const QString path = routePath("/idle");
    // The row's behaviour replaces the CutMidBody that cutRoute sets.
    FixtureServer::Route route = cutRoute(patternedBody(kFileSize), Resume::Honour);
    route.behaviour = behaviour;
    server_.setRoute(path, route);
    HttpFileSource::Timing timing = quickTiming();
    timing.bufferBytes = 32 * 1024;
    // curl's one-shot timers of a new connection (its connect timeout, the
    // 200 ms of happy eyeballs) each wake the thread once: kept short here
    // and let pass before counting.
    timing.connectTimeoutMs = 300;

    Session session(server_.url(path), timing);
    uint64_t size = 0;
    QCOMPARE(session.source->open(&size), 0);
    if (behaviour == Behaviour::CutMidBody) {
        // Read the cut part, so that the source waits for resume() only.
        std::vector<unsigned char> buffer(4096);
        // Reading up to 100000 empties the buffer, so the source is left waiting for resume()
        // rather than for a reader.
        while (session.source->position() < kCutAt)
            QVERIFY(session.source->read(buffer.data(), buffer.size()) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(session.log.count(SourceEvent::Broke), 1, scaled(5000));
    } else {
        // 16 KiB received shows the transfer is running; with nobody reading, it fills the 32 KiB
        // buffer and pauses.
        QTRY_VERIFY_WITH_TIMEOUT(session.source->received() >= 16 * 1024, scaled(5000));
    }
    QTest::qWait(timing.connectTimeoutMs + 100);  // curl's timers and the last bytes are past
    // transferThread holds the id of the thread that last delivered an event. An id of 0, or one
    // whose thread has ended, makes wakeUps() return -1, which the next check rejects.
    const qint64 before = wakeUps(session.transferThread.load());
    QVERIFY(before >= 0);
    QTest::qWait(1000);
    const qint64 woken = wakeUps(session.transferThread.load()) - before;
    // In one second the thread may be woken once at most.
    QVERIFY2(woken <= 1, qPrintable(QString::number(woken)));
    // The file must not be finished, since a finished transfer would be asleep for a trivial
    // reason.
    QVERIFY(session.source->received() < kFileSize);
}

void TestHttpFileSource::seek_data()
{
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<int>("requests");      // after the seek and the read of the rest
    QTest::addColumn<QString>("range");     // the second request's Range
    QTest::addColumn<bool>("secondSeekOk"); // a seek back to byte 1 afterwards (out of the buffer)
    // Byte 10 is still in the 32 KiB buffer, so no new request is needed.
    QTest::newRow("back, in the buffer") << Framing::Length << qint64(10) << 1 << QString() << true;
    QTest::newRow("forward, by range") << Framing::Length << qint64(200000) << 2 << QStringLiteral("bytes=200000-")
                                       << true;
    // No ranges said: tried; the server sends all, the start is skipped, and
    // after that a byte no longer buffered cannot be had again.
    QTest::newRow("forward, range ignored") << Framing::CloseDelimited << qint64(200000) << 2
                                            << QStringLiteral("bytes=200000-") << false;
    // Seeking to byte 300000 leaves nothing to read: read() gives 0 at once, and no new request is
    // sent.
    QTest::newRow("to the end") << Framing::Length << kFileSize << 1 << QString() << true;
}

void TestHttpFileSource::seek()
{
    QFETCH(Framing, framing);
    QFETCH(qint64, target);
    QFETCH(int, requests);
    QFETCH(QString, range);
    QFETCH(bool, secondSeekOk);
    const QByteArray body = patternedBody(kFileSize);
    const QString path = routePath("/seek");
    FixtureServer::Route route;
    route.body = body;
    route.framing = framing;
    server_.setRoute(path, route);
    HttpFileSource::Timing timing = quickTiming();
    timing.bufferBytes = 32 * 1024;

    Session session(server_.url(path), timing);
    HttpFileSource& source = *session.source;
    uint64_t size = 0;
    QCOMPARE(source.open(&size), 0);
    std::vector<unsigned char> buffer(1000);
    qint64 got = 0;
    // read() may return fewer bytes than asked, so the loop repeats until exactly 1000 are held.
    while (got < 1000) {
        const ssize_t n = source.read(buffer.data() + got, size_t(1000 - got));
        QVERIFY(n > 0);
        got += n;
    }
    QCOMPARE(source.position(), qint64(1000));

    // seek() returns 0 on success and moves position() to the target at once, before any new data
    // is read.
    QCOMPARE(source.seek(uint64_t(target)), 0);
    QCOMPARE(source.position(), target);
    QByteArray rest;
    for (;;) {
        const ssize_t n = source.read(buffer.data(), buffer.size());
        QVERIFY(n >= 0);
        if (n == 0)
            break;
        rest.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    // The bytes read after the seek must equal the body from the target onward, for example 100000
    // bytes from 200000.
    QVERIFY(rest == body.mid(target));
    QCOMPARE(server_.requestCount(path), requests);
    if (requests > 1)
        QCOMPARE(server_.ranges(path).value(1), range);
    // The second seek fails only in the row where the server ignored the Range header. In every
    // row, no Failed event is sent.
    QCOMPARE(source.seek(1) == 0, secondSeekOk);
    QCOMPARE(session.log.count(SourceEvent::Failed), 0);
}

void TestHttpFileSource::libVlcPlaysToTheEnd_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("whole") << false;
    QTest::newRow("cut, resumed on Broke") << true;
}

void TestHttpFileSource::libVlcPlaysToTheEnd()
{
    QFETCH(bool, cut);
    const QByteArray mp3 = fixtureAudio("tone.mp3");
    const QString path = QStringLiteral("/vlc/%1.mp3").arg(cut ? QStringLiteral("cut") : QStringLiteral("whole"));
    FixtureServer::Route route;
    route.behaviour = cut ? Behaviour::CutMidBody : Behaviour::File;
    route.body = mp3;
    route.contentType = "audio/mpeg";
    // In the cut row the connection breaks halfway through the mp3.
    route.cutAfterBytes = mp3.size() / 2;
    server_.setRoute(path, route);

    VlcRuntime& runtime = VlcRuntime::get(QStringLiteral("adummy"));
    libvlc_instance_t* instance = runtime.vlc().get();
    QVERIFY(instance);
    // With resumeOnBreak true, the session's listener calls resume() as soon as Broke arrives.
    Session session(server_.url(path), quickTiming(), true);
    PlayerLog played;
    // newFileSourceMedia makes a media that reads through this source. The media is released right
    // after set_media, since the player keeps its own reference.
    libvlc_media_t* media = newFileSourceMedia(instance, session.source.get());
    QVERIFY(media);
    libvlc_media_player_t* player = runtime.vlc().newPlayer();
    QVERIFY(player);
    libvlc_media_player_set_media(player, media);
    libvlc_media_release(media);
    // Decoded audio goes to onAudio as native-endian 16-bit stereo at 44100 Hz, instead of to an
    // output device.
    libvlc_audio_set_callbacks(player, onAudio, nullptr, nullptr, nullptr, nullptr, &played);
    libvlc_audio_set_format(player, "S16N", 44100, 2);
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
    libvlc_event_attach(events, libvlc_MediaPlayerEndReached, onPlayerEvent, &played);
    libvlc_event_attach(events, libvlc_MediaPlayerEncounteredError, onPlayerEvent, &played);
    QCOMPARE(libvlc_media_player_play(player), 0);

    // tone.mp3 lasts about four seconds; libVLC plays it in real time.
    const bool ended = QTest::qWaitFor([&] { return played.ended.load() || played.error.load(); }, scaled(20000));
    // Aborted before the stop, so that a read libVLC still waits in ends at once.
    session.source->abort();
    libvlc_media_player_stop(player);
    // Events are detached before the player is released, so onPlayerEvent cannot touch played once
    // it goes out of scope.
    libvlc_event_detach(events, libvlc_MediaPlayerEndReached, onPlayerEvent, &played);
    libvlc_event_detach(events, libvlc_MediaPlayerEncounteredError, onPlayerEvent, &played);
    runtime.vlc().releasePlayer(player);

    QVERIFY(ended);
    QVERIFY(!played.error.load());
    // More than 44100 non-silent samples is more than half a second of stereo sound at 44100 Hz.
    QVERIFY2(played.nonSilent.load() > 44100, qPrintable(QString::number(played.nonSilent.load())));
    QCOMPARE(session.log.count(SourceEvent::Complete), 1);
    QCOMPARE(session.log.count(SourceEvent::Broke), cut ? 1 : 0);
    QCOMPARE(session.log.count(SourceEvent::Resumed), cut ? 1 : 0);
    // received() equals the mp3 size in both rows, so the resumed transfer took nothing twice.
    QCOMPARE(session.source->received(), qint64(mp3.size()));
    // Nothing heard twice or skipped: as many samples as the whole file gives.
    if (!cut) {
        // The cut row's comparison needs the whole row to have run first, as it does in data
        // order; run alone, the cut row skips it. The sample counts must agree within 2%.
        wholeToneSamples_ = played.samples.load();
    } else if (wholeToneSamples_ > 0) {
        const double ratio = double(played.samples.load()) / double(wholeToneSamples_);
        QVERIFY2(ratio > 0.98 && ratio < 1.02, qPrintable(QString::number(ratio)));
    }
}

void TestHttpFileSource::cleanupTestCase()
{
    // The runtime's threads (the one that made libVLC's instance) are joined.
    if (VlcRuntime* runtime = VlcRuntime::existing())
        runtime->shutdown(std::chrono::milliseconds(scaled(5000)));
}

// A QCoreApplication is enough, since no widget is made here.
QTEST_GUILESS_MAIN(TestHttpFileSource)
#include "test_http_file_source.moc"
