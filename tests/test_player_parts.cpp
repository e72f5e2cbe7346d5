// The engine's parts that need neither libVLC nor a server: when a dropped
// broadcast is reopened, what libVLC's log says about each attempt, the
// rules for addresses, and the set of the player's threads.
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include <vlc/vlc.h>

#include "fixtures/TimeScale.h"
#include "media/AttemptLog.h"
#include "media/ReconnectSchedule.h"
#include "media/StreamAddress.h"
#include "media/ThreadSet.h"
#include "media/VlcOptions.h"

namespace {

// ---- libVLC's log, as its modules word it -------------------------------------

// Hands one message to the log the way libVLC's log callback does.
void feed(AttemptLog& log, int level, uint64_t objectId, const char* format, ...)
{
    // Builds a real va_list, so AttemptLog::logged receives its arguments the way it does from
    // libVLC's callback.
    va_list args;
    va_start(args, format);
    log.logged(level, objectId, format, args);
    va_end(args);
}

// One message of a transcript: its format and the values it is filled with.
struct LogLine {
    // The level and object default to a debug message from object 0. The factories below fill in
    // the access object kAccess.
    int level = LIBVLC_DEBUG;
    uint64_t object = 0;
    QByteArray format;
    std::vector<std::variant<int, QByteArray>> args;
};
using Transcript = QList<LogLine>;

// A va_list cannot be assembled at run time from a vector, so each argument shape is spelled out
// as its own call. 'd' is an int and 's' is a QByteArray passed as char*. For example, request()
// yields the shape "ds": the length, then the text for "%.*s". An unknown shape fails the test,
// because QFAIL returns from this function.
void feed(AttemptLog& log, const LogLine& line)
{
    const char* format = line.format.constData();
    const auto text = [&](size_t i) { return std::get<QByteArray>(line.args.at(i)).constData(); };
    const auto number = [&](size_t i) { return std::get<int>(line.args.at(i)); };
    QByteArray shape;
    for (const auto& arg : line.args)
        shape += std::holds_alternative<int>(arg) ? 'd' : 's';
    if (shape.isEmpty())
        feed(log, line.level, line.object, format);
    else if (shape == "s")
        feed(log, line.level, line.object, format, text(0));
    else if (shape == "d")
        feed(log, line.level, line.object, format, number(0));
    else if (shape == "ss")
        feed(log, line.level, line.object, format, text(0), text(1));
    else if (shape == "sd")
        feed(log, line.level, line.object, format, text(0), number(1));
    else if (shape == "ds")
        feed(log, line.level, line.object, format, number(0), text(1));
    else
        QFAIL("a log line of a shape the transcript does not know");
}

constexpr uint64_t kAccess = 0x7f3a580015e0;       // the access object of the attempt
constexpr uint64_t kOtherObject = 0x7f3a58002a40;  // some other object of libVLC
// Every attempt in the transcript tests begins at this location, and opens() names it by default.
const QByteArray kLocation = "http://127.0.0.1:8000/station.mp3";

LogLine line(int level, uint64_t object, const char* format,
             std::vector<std::variant<int, QByteArray>> args = {})
{
    return {level, object, format, std::move(args)};
}
LogLine debug(const char* format, std::vector<std::variant<int, QByteArray>> args = {})
{
    return line(LIBVLC_DEBUG, kAccess, format, std::move(args));
}
LogLine error(const char* format, std::vector<std::variant<int, QByteArray>> args = {})
{
    return line(LIBVLC_ERROR, kAccess, format, std::move(args));
}
// libVLC's core names the address an access object opens.
LogLine opens(const QByteArray& location, uint64_t object = kAccess)
{
    return line(LIBVLC_DEBUG, object, "creating access: %s", {location});
}
// The http module (libVLC's newer one) logs each head it sends and receives
// whole, with its CRLF line ends.
QByteArray head(const QList<QByteArray>& lines)
{
    // Lines joined with CRLF and ended by a blank line. {"A","B"} gives "A\r\nB\r\n\r\n".
    return lines.join("\r\n") + "\r\n\r\n";
}
LogLine request(const QList<QByteArray>& lines, uint64_t object = kAccess)
{
    const QByteArray text = head(lines);
    // "%.*s" takes an int length before the text, which is why the length comes first in args.
    return line(LIBVLC_DEBUG, object, "outgoing request:\n%.*s", {int(text.size()), text});
}
LogLine response(const QList<QByteArray>& lines, uint64_t object = kAccess)
{
    const QByteArray text = head(lines);
    return line(LIBVLC_DEBUG, object, "incoming response:\n%.*s", {int(text.size()), text});
}
LogLine requestFrom(const QByteArray& range)
{
    // Each request carries the Range header the module sends, for example "bytes=0-".
    return request({"GET /station.mp3 HTTP/1.1", "Host: 127.0.0.1:8000", "Accept: */*", "Range: " + range});
}

// Failures are compared as names, so a mismatch prints readable text. Any enumerator not listed
// falls to "another failure".
const char* nameOf(PlaybackFailure failure)
{
    switch (failure) {
    case PlaybackFailure::None: return "None";
    case PlaybackFailure::NotFound: return "NotFound";
    case PlaybackFailure::Unreachable: return "Unreachable";
    case PlaybackFailure::NoAnswer: return "NoAnswer";
    case PlaybackFailure::NotPlayable: return "NotPlayable";
    default: return "another failure";
    }
}

// ---- the set of threads --------------------------------------------------------

// A set that outlives every thread it started: a thread left to the end of
// the process still reaches it after its body returned, as the player's
// runtime (never destroyed) is reached.
ThreadSet& setForTheProcess()
{
    // Never destroyed, and still reachable at the end of the process.
    static auto* const sets = new std::vector<std::unique_ptr<ThreadSet>>;
    // Each call makes a new set, so every joinAll row gets its own. Each set is held by a
    // unique_ptr, so its address stays put when the leaked vector grows.
    return *sets->emplace_back(std::make_unique<ThreadSet>());
}

enum class ThreadKind {
    Ends,          // returns at once
    WaitsForStop,  // returns once its stop is set
    Outlives,      // returns only when the test lets it, after joinAll
};

}  // namespace

// These declarations let QFETCH and the data columns carry these types.
Q_DECLARE_METATYPE(LogLine)
Q_DECLARE_METATYPE(PlaybackFailure)
Q_DECLARE_METATYPE(ThreadKind)
Q_DECLARE_METATYPE(QList<ThreadKind>)

class TestPlayerParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // When a dropped broadcast is reopened.
    void programSchedule();
    void pausesFollowTheTable_data();
    void pausesFollowTheTable();
    void expiresAtTheLimit_data();
    void expiresAtTheLimit();
    void startBeginsAgain_data();
    void startBeginsAgain();

    // What libVLC's log says about an attempt.
    void findingsOfAnAttempt_data();
    void findingsOfAnAttempt();
    void secondAttemptAtOneLocation_data();
    void secondAttemptAtOneLocation();
    void attemptsLongPastAreForgotten();
    void attemptsAtOneLocationTogether();
    void endedAttemptTakesNoObject();

    // Addresses.
    void addressRules_data();
    void addressRules();
    void demuxerNamed_data();
    void demuxerNamed();
    void readAheadOfStations_data();
    void readAheadOfStations();

    // The player's threads.
    void joinAll_data();
    void joinAll();
};

// ---- ReconnectSchedule ---------------------------------------------------------

void TestPlayerParts::programSchedule()
{
    // A station: at once, every second for 30 s, then 4, 8 and 15 s, for 5
    // minutes. A file: the same quick phase, then every 10 s, for 2 minutes.
    const PlaybackTiming timing = VlcOptions{}.timing;
    // The defaults come from a default-built VlcOptions; the rows below build their own plans.
    QCOMPARE(timing.stationPlan.quickPauseMs, 1000);
    QCOMPARE(timing.stationPlan.quickForMs, 30000);
    QCOMPARE(timing.stationPlan.pausesMs, (std::vector<int>{4000, 8000, 15000}));
    QCOMPARE(timing.stationPlan.limitMs, 5 * 60 * 1000);
    QCOMPARE(timing.filePlan.quickPauseMs, 2000);
    QCOMPARE(timing.filePlan.quickForMs, 30000);
    QCOMPARE(timing.filePlan.pausesMs, (std::vector<int>{10000}));
    QCOMPARE(timing.filePlan.limitMs, 2 * 60 * 1000);
}

void TestPlayerParts::pausesFollowTheTable_data()
{
    QTest::addColumn<int>("quickPauseMs");
    QTest::addColumn<int>("quickForMs");
    QTest::addColumn<QList<int>>("table");
    QTest::addColumn<int>("limitMs");
    // droppedAtMs is when start() was called. askedAtMs lists when nextPause is called, counted
    // from the drop, and pauses lists what each call must return.
    QTest::addColumn<qint64>("droppedAtMs");
    QTest::addColumn<QList<qint64>>("askedAtMs");  // since the drop
    QTest::addColumn<QList<int>>("pauses");        // -1: no attempt any more

    const QList<int> stationTable = {4000, 8000, 15000};
    // The first call gives 0, an immediate attempt. Quick pauses of 2000 follow until 30000 ms
    // after the drop. From there the table runs 4000, 8000, 15000, and its last entry repeats:
    // 15000 at 57000 and again at 72000.
    QTest::newRow("station: at once, quick, then the table, each failing at once")
        << 2000 << 30000 << stationTable << 300'000 << qint64(0)
        << QList<qint64>{0, 0, 2000, 28000, 30000, 34000, 42000, 57000, 72000}
        << QList<int>{0, 2000, 2000, 2000, 4000, 8000, 15000, 15000, 15000};
    // With a 40 s limit, at 35000 the table's 8000 would run past it, so only the 5000 left is
    // given. At 39000 only 1000 is left, and at 40000 nothing.
    QTest::newRow("last pause shortened to what the limit leaves")
        << 2000 << 30000 << stationTable << 40000 << qint64(0) << QList<qint64>{0, 0, 31000, 35000, 39000, 40000}
        << QList<int>{0, 2000, 4000, 5000, 1000, -1};
    // A stream that drops a day into the program: only time since the drop counts.
    QTest::newRow("dropped late, one millisecond left")
        << 2000 << 30000 << stationTable << 300'000 << qint64(86'400'000) << QList<qint64>{0, 299'999, 300'000}
        << QList<int>{0, 1, -1};
    QTest::newRow("asked only past the limit")
        << 2000 << 30000 << stationTable << 300'000 << qint64(1000) << QList<qint64>{300'000, 400'000}
        << QList<int>{-1, -1};
    // With no quick phase and an empty table, each pause is 15000. At 30000 only 10000 of the 40 s
    // limit is left.
    QTest::newRow("no quick phase, empty table: 15 s each")
        << 2000 << 0 << QList<int>{} << 40000 << qint64(0) << QList<qint64>{0, 0, 15000, 30000, 40000}
        << QList<int>{0, 15000, 15000, 10000, -1};
    // At 29000 the quick phase still gives 2000. At 31000 the table's 10000 starts. At 111000 only
    // 9000 is left, and at 119000 only 1000.
    QTest::newRow("file: every 10 s after the quick phase, nothing after 2 minutes")
        << 2000 << 30000 << QList<int>{10000} << 120'000 << qint64(0)
        << QList<qint64>{0, 29000, 31000, 111000, 119000, 120000}
        << QList<int>{0, 2000, 10000, 9000, 1000, -1};
}

void TestPlayerParts::pausesFollowTheTable()
{
    QFETCH(int, quickPauseMs);
    QFETCH(int, quickForMs);
    QFETCH(QList<int>, table);
    QFETCH(int, limitMs);
    QFETCH(qint64, droppedAtMs);
    QFETCH(QList<qint64>, askedAtMs);
    QFETCH(QList<int>, pauses);
    QCOMPARE(askedAtMs.size(), pauses.size());

    // The plan is given in the order quickPauseMs, quickForMs, pausesMs, limitMs, the same fields
    // programSchedule reads. Every pause returned counts as an attempt, and a missing pause must
    // come exactly when expired() is true.
    ReconnectSchedule schedule({quickPauseMs, quickForMs, std::vector<int>(table.begin(), table.end()), limitMs});
    schedule.start(droppedAtMs);
    QCOMPARE(schedule.attemptsMade(), 0);
    int made = 0;
    for (qsizetype i = 0; i < askedAtMs.size(); ++i) {
        const qint64 now = droppedAtMs + askedAtMs[i];
        const std::optional<int> pause = schedule.nextPause(now);
        const QByteArray where = "asked " + QByteArray::number(askedAtMs[i]) + " ms after the drop";
        QVERIFY2(pause.has_value() == (pauses[i] >= 0), where.constData());
        if (pauses[i] >= 0) {
            QCOMPARE(*pause, pauses[i]);
            ++made;
        }
        // Nothing more exactly when the time is over.
        QVERIFY2(schedule.expired(now) == !pause.has_value(), where.constData());
        QCOMPARE(schedule.attemptsMade(), made);
    }
}

void TestPlayerParts::expiresAtTheLimit_data()
{
    QTest::addColumn<qint64>("droppedAtMs");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<bool>("expired");
    const int fiveMinutes = 300'000;
    QTest::newRow("at the drop") << qint64(1000) << fiveMinutes << qint64(1000) << false;
    QTest::newRow("a millisecond short") << qint64(1000) << fiveMinutes << qint64(300'999) << false;
    QTest::newRow("at the limit") << qint64(1000) << fiveMinutes << qint64(301'000) << true;
    QTest::newRow("long past it") << qint64(1000) << fiveMinutes << qint64(9'999'999) << true;
    QTest::newRow("a day in") << qint64(86'400'000) << fiveMinutes << qint64(86'400'000 + 299'999) << false;
    QTest::newRow("no time at all") << qint64(5000) << 0 << qint64(5000) << true;
}

void TestPlayerParts::expiresAtTheLimit()
{
    QFETCH(qint64, droppedAtMs);
    QFETCH(int, limitMs);
    QFETCH(qint64, nowMs);
    QFETCH(bool, expired);
    // The plan is fixed, and only the limit varies. With a limit of 0, the schedule has expired at
    // the very moment of the drop.
    ReconnectSchedule schedule({2000, 30000, {4000}, limitMs});
    schedule.start(droppedAtMs);
    QCOMPARE(schedule.expired(nowMs), expired);
    QCOMPARE(schedule.nextPause(nowMs).has_value(), !expired);
}

void TestPlayerParts::startBeginsAgain_data()
{
    QTest::addColumn<int>("attemptsBefore");  // -1: until the schedule gave up
    QTest::newRow("after three attempts") << 3;
    QTest::newRow("after the schedule gave up") << -1;
    QTest::newRow("before any attempt") << 0;
}

void TestPlayerParts::startBeginsAgain()
{
    QFETCH(int, attemptsBefore);
    const ReconnectPlan plan = VlcOptions{}.timing.stationPlan;
    ReconnectSchedule schedule(plan);
    long long now = 0;
    schedule.start(now);
    // With -1 the loop runs until nextPause gives nothing. Each step moves the clock by the pause
    // plus 700 ms for the attempt itself.
    for (int i = 0; attemptsBefore < 0 || i < attemptsBefore; ++i) {
        const std::optional<int> pause = schedule.nextPause(now);
        if (!pause)
            break;
        now += *pause + 700;  // each attempt takes a while
    }
    if (attemptsBefore < 0) {
        QVERIFY(schedule.expired(now));
        QVERIFY(!schedule.nextPause(now));
    } else {
        QCOMPARE(schedule.attemptsMade(), attemptsBefore);
    }

    // The stream played again and dropped again: all from the start.
    const long long droppedAgain = now + 60'000;
    // A new start forgets the count and the limit of the old drop. The first pause is 0 and the
    // next is the quick pause, which makes two attempts.
    schedule.start(droppedAgain);
    QCOMPARE(schedule.attemptsMade(), 0);
    QVERIFY(!schedule.expired(droppedAgain + plan.limitMs - 1));
    QVERIFY(schedule.expired(droppedAgain + plan.limitMs));
    QCOMPARE(schedule.nextPause(droppedAgain).value_or(-1), 0);
    QCOMPARE(schedule.nextPause(droppedAgain + 100).value_or(-1), plan.quickPauseMs);
    QCOMPARE(schedule.attemptsMade(), 2);
}

// ---- AttemptLog ----------------------------------------------------------------

void TestPlayerParts::findingsOfAnAttempt_data()
{
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<PlaybackFailure>("failure");
    QTest::addColumn<bool>("carriesTitles");
    const auto None = PlaybackFailure::None;

    // An access that opened but has said nothing yet gives no failure and no titles.
    QTest::newRow("opened, nothing said yet") << Transcript{opens(kLocation)} << None << false;

    // Broadcasts, by the newer http module's answer head.
    QTest::newRow("answer with icy-br")
        << Transcript{opens(kLocation), requestFrom("bytes=0-"),
                      response({"HTTP/1.0 200 OK", "Content-Type: audio/mpeg", "icy-br: 128"})}
        << None << false;
    // Only icy-metaint means titles will come. icy-br, an ICY status line or icy-name mark a
    // broadcast, but they carry no titles.
    QTest::newRow("answer with icy-metaint")
        << Transcript{opens(kLocation),
                      response({"HTTP/1.0 200 OK", "Content-Type: audio/mpeg", "icy-metaint: 8000"})}
        << None << true;
    QTest::newRow("answer with an ICY status line")
        << Transcript{opens(kLocation), response({"ICY 200 OK", "Content-Type: audio/mpeg"})}
        << None << false;
    QTest::newRow("header names in capitals")
        << Transcript{opens(kLocation), response({"HTTP/1.1 200 OK", "ICY-METAINT: 16000"})}
        << None << true;
    // "icy" inside a Server value counts for nothing.
    QTest::newRow("a file's answer")
        << Transcript{opens(kLocation),
                      response({"HTTP/1.1 200 OK", "Content-Type: audio/mpeg", "Content-Length: 1000000",
                                "Server: icy-like/1.0"})}
        << None << false;

    // Broadcasts, by the older http module's lines (the newer one hands an
    // ICY stream over to it as icyx://, on the same access object).
    QTest::newRow("Icy-Name") << Transcript{opens(kLocation), debug("Icy-Name: %s", {QByteArray("Fixture")})}
                              << None << false;
    QTest::newRow("Meta-Info icy-br")
        << Transcript{opens(kLocation), debug("Meta-Info: %s: %s", {QByteArray("icy-br"), QByteArray("128")})}
        << None << false;
    QTest::newRow("Meta-Info of a file")
        << Transcript{opens(kLocation),
                      debug("Meta-Info: %s: %s", {QByteArray("Content-Type"), QByteArray("audio/mpeg")})}
        << None << false;
    // The older module words it as "Icy-MetaInt", and that alone means titles.
    QTest::newRow("Icy-MetaInt") << Transcript{opens(kLocation), debug("Icy-MetaInt: %s", {QByteArray("8000")})}
                                 << None << true;
    QTest::newRow("ICY answer code")
        << Transcript{opens(kLocation), debug("ICY answer code %d", {200})} << None << false;
    // A full handover on one access object. The newer module's answer has no metaint, then a
    // redirect to icyx, and the older module's Icy-MetaInt line makes carriesTitles true.
    QTest::newRow("station handed to the older module")
        << Transcript{opens(kLocation),
                      requestFrom("bytes=0-"),
                      response({"HTTP/1.0 200 OK", "Content-Type: audio/mpeg", "icy-br: 128", "icy-name: X"}),
                      debug("connection failed"),
                      debug("redirecting to: %s", {QByteArray("icyx://127.0.0.1:8000/station.mp3")}),
                      opens("icyx://127.0.0.1:8000/station.mp3"),
                      debug("HTTP answer code %d", {200}),
                      debug("Meta-Info: %s: %s", {QByteArray("icy-br"), QByteArray("128")}),
                      debug("Icy-Name: %s", {QByteArray("X")}),
                      debug("Icy-MetaInt: %s", {QByteArray("16000")}),
                      line(LIBVLC_WARNING, kAccess, "ICY metaint=%d", {16000})}
        << None << true;

    // Why an attempt failed, from the errors both modules log.
    QTest::newRow("404") << Transcript{opens(kLocation), error("HTTP %d error", {404})}
                         << PlaybackFailure::NotFound << false;
    QTest::newRow("410") << Transcript{opens(kLocation), error("HTTP %d error", {410})}
                         << PlaybackFailure::NotFound << false;
    QTest::newRow("500") << Transcript{opens(kLocation), error("HTTP %d error", {500})}
                         << PlaybackFailure::Unreachable << false;
    QTest::newRow("416 of an empty file") << Transcript{opens(kLocation), error("HTTP %d error", {416})}
                                          << PlaybackFailure::NotPlayable << false;
    QTest::newRow("404, both modules")
        << Transcript{opens(kLocation), error("HTTP %d error", {404}), debug("HTTP answer code %d", {404}),
                      error("error: %s", {QByteArray("HTTP/1.1 404 Not Found")})}
        << PlaybackFailure::NotFound << false;
    QTest::newRow("older module's 503 alone")
        << Transcript{opens(kLocation), error("error: %s", {QByteArray("HTTP/1.0 503 Service Unavailable")})}
        << PlaybackFailure::Unreachable << false;
    QTest::newRow("refused, both modules")
        << Transcript{opens(kLocation), debug("connection failed"), error("HTTP connection failure"),
                      error("connection failed: %s", {QByteArray("Connection refused")}),
                      error("cannot connect to %s:%d", {QByteArray("127.0.0.1"), 1})}
        << PlaybackFailure::Unreachable << false;
    QTest::newRow("cannot connect") << Transcript{opens(kLocation),
                                                  error("cannot connect to %s:%d", {QByteArray("127.0.0.1"), 1})}
                                    << PlaybackFailure::Unreachable << false;
    QTest::newRow("unknown host")
        << Transcript{opens(kLocation), error("cannot resolve %s: %s", {QByteArray("nowhere.example"),
                                                                        QByteArray("Name or service not known")})}
        << PlaybackFailure::Unreachable << false;
    QTest::newRow("redirected in a loop")
        << Transcript{opens(kLocation), error("too many redirections")}
        << PlaybackFailure::Unreachable << false;
    QTest::newRow("a warning counts as well")
        << Transcript{opens(kLocation), line(LIBVLC_WARNING, kAccess, "cannot connect to %s:%d",
                                             {QByteArray("127.0.0.1"), 1})}
        << PlaybackFailure::Unreachable << false;
    // NotFound wins over Unreachable whichever order they come in.
    QTest::newRow("not found kept over a later unreachable")
        << Transcript{opens(kLocation), error("HTTP %d error", {404}),
                      error("cannot connect to %s:%d", {QByteArray("127.0.0.1"), 1})}
        << PlaybackFailure::NotFound << false;
    QTest::newRow("unreachable replaced by a later not found")
        << Transcript{opens(kLocation), error("cannot connect to %s:%d", {QByteArray("127.0.0.1"), 1}),
                      error("HTTP %d error", {404})}
        << PlaybackFailure::NotFound << false;

    // What is not about the attempt, or not evidence.
    QTest::newRow("messages of an unknown object")
        << Transcript{opens(kLocation),
                      response({"HTTP/1.0 200 OK", "icy-metaint: 8000"}, kOtherObject),
                      line(LIBVLC_ERROR, kOtherObject, "HTTP %d error", {404}),
                      line(LIBVLC_DEBUG, kOtherObject, "Icy-Name: %s", {QByteArray("Fixture")})}
        << None << false;
    QTest::newRow("messages before the access opened")
        << Transcript{error("HTTP %d error", {404}), debug("Icy-MetaInt: %s", {QByteArray("8000")}),
                      opens(kLocation)}
        << None << false;
    QTest::newRow("an access opened for another location")
        << Transcript{opens("http://127.0.0.1:8000/other.mp3"), error("HTTP %d error", {404}),
                      debug("Icy-MetaInt: %s", {QByteArray("8000")})}
        << None << false;
    // Evidence is matched on the format and the level. Failure wordings at debug or notice level
    // count for nothing, though a warning does (row above). A text passed through "%s" or "reading
    // %s" counts for nothing even when it reads like a header.
    QTest::newRow("debug and notice messages of other kinds")
        << Transcript{opens(kLocation),
                      debug("HTTP %d error", {404}),
                      debug("connection failed"),
                      debug("reading %s", {QByteArray("Icy-MetaInt: 8000")}),
                      debug("%s", {QByteArray("incoming response:\nICY 200 OK\r\n\r\n")}),
                      line(LIBVLC_NOTICE, kAccess, "cannot connect to %s:%d", {QByteArray("127.0.0.1"), 1}),
                      line(LIBVLC_NOTICE, kAccess, "%s", {QByteArray("Icy-Name: Fixture")})}
        << None << false;
}

void TestPlayerParts::findingsOfAnAttempt()
{
    QFETCH(Transcript, transcript);
    QFETCH(PlaybackFailure, failure);
    QFETCH(bool, carriesTitles);

    AttemptLog log;
    // begin ties the next "creating access" for this location to the returned attempt, and
    // messages from that object then feed its findings.
    const uint64_t attempt = log.begin(kLocation.toStdString());
    for (const LogLine& message : transcript)
        feed(log, message);
    const AttemptLog::Findings found = log.findings(attempt);
    QCOMPARE(QByteArray(nameOf(found.failure)), QByteArray(nameOf(failure)));
    QCOMPARE(found.carriesTitles, carriesTitles);
}

void TestPlayerParts::secondAttemptAtOneLocation_data()
{
    QTest::addColumn<quint64>("secondAccess");
    // Whether the second access object is new or reuses the first one's address, the second
    // attempt must start empty and keep its own findings.
    QTest::newRow("a new access object") << quint64(0x7f3a58009990);
    // libVLC names an object by its address, which the next one may reuse.
    QTest::newRow("the access object's address reused") << quint64(kAccess);
}

void TestPlayerParts::secondAttemptAtOneLocation()
{
    QFETCH(quint64, secondAccess);
    AttemptLog log;
    const uint64_t first = log.begin(kLocation.toStdString());
    feed(log, opens(kLocation));
    feed(log, error("HTTP %d error", {404}));

    const uint64_t second = log.begin(kLocation.toStdString());
    QVERIFY(second != first);
    QCOMPARE(QByteArray(nameOf(log.findings(second).failure)), QByteArray("None"));  // nothing taken over
    feed(log, opens(kLocation, secondAccess));
    feed(log, response({"HTTP/1.0 200 OK", "icy-metaint: 8000"}, secondAccess));
    feed(log, line(LIBVLC_ERROR, secondAccess, "cannot connect to %s:%d", {QByteArray("127.0.0.1"), 1}));

    const AttemptLog::Findings ofFirst = log.findings(first);
    QCOMPARE(QByteArray(nameOf(ofFirst.failure)), QByteArray("NotFound"));
    QVERIFY(!ofFirst.carriesTitles);
    const AttemptLog::Findings ofSecond = log.findings(second);
    QCOMPARE(QByteArray(nameOf(ofSecond.failure)), QByteArray("Unreachable"));
    QVERIFY(ofSecond.carriesTitles);

    // A late message of the first attempt's object, when it is another one,
    // still belongs to the first attempt.
    if (secondAccess != kAccess) {
        // kAccess is now only the first attempt's object, so its late Icy-MetaInt goes to the
        // first attempt and leaves the second's findings as they were.
        feed(log, debug("Icy-MetaInt: %s", {QByteArray("8000")}));
        QVERIFY(log.findings(first).carriesTitles);
        QCOMPARE(QByteArray(nameOf(log.findings(second).failure)), QByteArray("Unreachable"));
    }
}

void TestPlayerParts::attemptsLongPastAreForgotten()
{
    // The log keeps only recent attempts: a long listening session does not
    // grow it, and the latest attempt still gets its findings.
    AttemptLog log;
    const uint64_t first = log.begin(kLocation.toStdString());
    feed(log, opens(kLocation));
    feed(log, error("HTTP %d error", {404}));
    QCOMPARE(QByteArray(nameOf(log.findings(first).failure)), QByteArray("NotFound"));
    uint64_t latest = first;
    // 1000 further attempts, each with its own object. The oldest is forgotten and reads as None,
    // as an id that was never begun does.
    for (int i = 0; i < 1000; ++i) {
        const QByteArray location = "http://127.0.0.1:8000/" + QByteArray::number(i) + ".mp3";
        latest = log.begin(location.toStdString());
        feed(log, opens(location, 0x1000 + 0x40 * uint64_t(i)));
    }
    QCOMPARE(QByteArray(nameOf(log.findings(first).failure)), QByteArray("None"));
    QCOMPARE(QByteArray(nameOf(log.findings(12345678).failure)), QByteArray("None"));  // never begun
    // The object of the last loop pass (i = 999). Its 410 reaches the latest attempt as NotFound.
    feed(log, line(LIBVLC_ERROR, 0x1000 + 0x40 * 999, "HTTP %d error", {410}));
    QCOMPARE(QByteArray(nameOf(log.findings(latest).failure)), QByteArray("NotFound"));
}

void TestPlayerParts::attemptsAtOneLocationTogether()
{
    // Two players start one station at once: libVLC opens in the order
    // the attempts began.
    AttemptLog log;
    const uint64_t first = log.begin(kLocation.toStdString());
    const uint64_t second = log.begin(kLocation.toStdString());
    // Two begins at one location are paired with the next two "creating access" messages in the
    // order the begins came: 0x1000 with the first and 0x2000 with the second.
    feed(log, opens(kLocation, 0x1000));
    feed(log, opens(kLocation, 0x2000));
    feed(log, line(LIBVLC_ERROR, 0x1000, "HTTP %d error", {404}));
    feed(log, response({"HTTP/1.0 200 OK", "icy-metaint: 8000"}, 0x2000));
    QCOMPARE(QByteArray(nameOf(log.findings(first).failure)), QByteArray("NotFound"));
    QVERIFY(!log.findings(first).carriesTitles);
    QCOMPARE(QByteArray(nameOf(log.findings(second).failure)), QByteArray("None"));
    QVERIFY(log.findings(second).carriesTitles);
}

void TestPlayerParts::endedAttemptTakesNoObject()
{
    // An attempt stopped before libVLC opened anything leaves no claim on
    // the next attempt's access object.
    AttemptLog log;
    const uint64_t stopped = log.begin(kLocation.toStdString());
    // Ending the attempt before anything opened means the 0x3000 access goes to the next attempt
    // instead.
    log.end(stopped);
    const uint64_t next = log.begin(kLocation.toStdString());
    feed(log, opens(kLocation, 0x3000));
    feed(log, response({"HTTP/1.0 200 OK", "icy-metaint: 16000"}, 0x3000));
    QVERIFY(!log.findings(stopped).carriesTitles);
    QVERIFY(log.findings(next).carriesTitles);
    // What an ended attempt found stays readable.
    log.end(next);
    QVERIFY(log.findings(next).carriesTitles);
}

// ---- StreamAddress -------------------------------------------------------------

void TestPlayerParts::addressRules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("location");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<bool>("broadcastScheme");
    QTest::addColumn<bool>("plainHttp");

    // Adds one row, with the columns in the order declared above.
    const auto row = [](const char* name, const QString& address, bool location, const QString& title,
                        const QStringList& candidates, bool broadcast, bool plainHttp) {
        QTest::newRow(name) << address << location << title << candidates << broadcast << plainHttp;
    };
    const QString station1 = QStringLiteral("mms://192.0.2.10/quran2");
    const QString station2 = QStringLiteral("mms://nablus.zelmiran.example:8088/QuranRadio");
    const QString surah = QStringLiteral("http://archive.zelmiran.example/quran3/afasy/001.mp3");
    // An mms address gets its mmsh form tried first, then the address as given. mmsh, mmst and
    // mmsu are kept as they are. The title is the last path segment, or the host when the path is
    // empty.
    row("station on mms", station1, true, "quran2", {"mmsh://192.0.2.10/quran2", station1}, true, false);
    row("station on mms with a port", station2, true, "QuranRadio",
        {"mmsh://nablus.zelmiran.example:8088/QuranRadio", station2}, true, false);
    row("mms in capitals", "MMS://Host/Live", true, "Live", {"mmsh://Host/Live", "MMS://Host/Live"}, true, false);
    row("mms without a path", "mms://192.0.2.10/", true, "192.0.2.10", {"mmsh://192.0.2.10/", "mms://192.0.2.10/"},
        true, false);
    row("mmsh as given", "mmsh://192.0.2.10/quran2", true, "quran2", {"mmsh://192.0.2.10/quran2"}, true, false);
    row("mmst", "mmst://192.0.2.10/quran2", true, "quran2", {"mmst://192.0.2.10/quran2"}, true, false);
    row("mmsu", "mmsu://192.0.2.10/quran2", true, "quran2", {"mmsu://192.0.2.10/quran2"}, true, false);
    row("surah on http", surah, true, "001.mp3", {surah}, false, true);
    row("playlist on http", "http://saudi.zelmiran.example/winlive/Quran_Karimb.wvx", true, "Quran_Karimb.wvx",
        {"http://saudi.zelmiran.example/winlive/Quran_Karimb.wvx"}, false, true);
    // Scheme checks ignore case. icyx counts as plain HTTP, while https does not.
    row("http in capitals", "HTTP://h/a.ram", true, "a.ram", {"HTTP://h/a.ram"}, false, true);
    row("libVLC's name of an ICY stream", "icyx://127.0.0.1:8000/live", true, "live",
        {"icyx://127.0.0.1:8000/live"}, false, true);
    row("https", "https://h/a.mp3", true, "a.mp3", {"https://h/a.mp3"}, false, false);
    // The title is the percent-decoded file name.
    row("encoded file name", "http://h/quran3/%D8%A7%D9%84%D9%81%D8%A7%D8%AA%D8%AD%D8%A9%20001.mp3", true,
        QStringLiteral("الفاتحة 001.mp3"),
        {"http://h/quran3/%D8%A7%D9%84%D9%81%D8%A7%D8%AA%D8%AD%D8%A9%20001.mp3"}, false, true);
    row("host only", "http://forum.zelmiran.example", true, "forum.zelmiran.example",
        {"http://forum.zelmiran.example"}, false, true);
    // With neither host nor path, the title is the whole address. mmsx is not in the mms family.
    row("neither file nor host", "ab://", true, "ab://", {"ab://"}, false, false);
    row("a scheme that only begins like mms", "mmsx://h/a", true, "a", {"mmsx://h/a"}, false, false);
    // Paths, drive paths (even with two slashes) and bare file names are not locations; their
    // title is the file name.
    row("path", "/home/listener/Quran/001.mp3", false, "001.mp3", {"/home/listener/Quran/001.mp3"}, false, false);
    row("drive path", "C:/Quran/002.mp3", false, "002.mp3", {"C:/Quran/002.mp3"}, false, false);
    row("drive path with two slashes", "C://Quran/003.mp3", false, "003.mp3", {"C://Quran/003.mp3"}, false,
        false);
    row("bare file name", "start.wav", false, "start.wav", {"start.wav"}, false, false);
}

void TestPlayerParts::addressRules()
{
    QFETCH(QString, address);
    QFETCH(bool, location);
    QFETCH(QString, title);
    QFETCH(QStringList, candidates);
    QFETCH(bool, broadcastScheme);
    QFETCH(bool, plainHttp);
    QCOMPARE(StreamAddress::isLocation(address), location);
    QCOMPARE(StreamAddress::titleOf(address), title);
    QCOMPARE(StreamAddress::candidatesOf(address), candidates);
    QCOMPARE(StreamAddress::isBroadcastScheme(address), broadcastScheme);
    QCOMPARE(StreamAddress::isPlainHttp(address), plainHttp);
}

void TestPlayerParts::demuxerNamed_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("demuxer");
    // A .wav file, with any case of the suffix, is named "wav", but only when the suffix ends the
    // path.
    QTest::newRow("start sound") << "/opt/zelmiran/start.wav" << "wav";
    QTest::newRow("capitals") << "C:/ZELMIRAN/START.WAV" << "wav";
    QTest::newRow("bare file name") << "start.wav" << "wav";
    QTest::newRow("mp3 file") << "/home/listener/Quran/001.mp3" << "";
    QTest::newRow("wav only in the folder") << "/data.wav/start" << "";
    QTest::newRow("wav before the suffix") << "/a/start.wav.mp3" << "";
    QTest::newRow("no suffix") << "/a/wav" << "";
    QTest::newRow("local playlist") << "/home/listener/station.wvx" << "";
    // A playlist suffix (wvx, ram, asx, pls) at the end of a location's path is named "directory",
    // even with a query. A suffix only in the query or the host does not count, and neither does a
    // local playlist or m3u8.
    QTest::newRow("asx playlist") << "http://radio.example/winlive/Quran_Karimb.wvx" << "directory";
    QTest::newRow("real metafile") << "http://radio.example/halvet_radio.ram" << "directory";
    QTest::newRow("playlist, capitals") << "HTTP://RADIO.EXAMPLE/LIVE.ASX" << "directory";
    QTest::newRow("playlist with a query") << "http://radio.example/live.pls?sid=1" << "directory";
    QTest::newRow("suffix only in the query") << "http://radio.example/live?f=a.m3u" << "";
    QTest::newRow("suffix only in the host") << "http://radio.wvx/" << "";
    QTest::newRow("hls is not a playlist of entries") << "https://radio.example/live.m3u8" << "";
    // The mms family is named "asf" whatever the path's suffix.
    QTest::newRow("mms") << "mms://radio.example/quran2" << "asf";
    QTest::newRow("mmsh") << "mmsh://radio.example:8088/QuranRadio" << "asf";
    QTest::newRow("mms with a playlist's name") << "mms://radio.example/live.asx" << "asf";
    QTest::newRow("mp3 stream") << "http://127.0.0.1:8000/radio.mp3" << "";
    QTest::newRow("surah") << "http://archive.example/download/reciter/001.mp3" << "";
}

void TestPlayerParts::demuxerNamed()
{
    QFETCH(QString, url);
    QFETCH(QString, demuxer);
    QCOMPARE(StreamAddress::demuxerOf(url), demuxer);
}

void TestPlayerParts::readAheadOfStations_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("playlistEntry");
    QTest::addColumn<int>("kib");
    const int station = kBroadcastReadAheadKiB;
    // Station read-ahead goes to playlist entries, whether http or icyx, and to the mms family. A
    // direct http file, the playlist itself and a local file get 0.
    QTest::newRow("entry of a station's playlist") << "http://127.0.0.1:8000/radio.mp3" << true << station;
    QTest::newRow("entry named by libVLC as ICY") << "icyx://127.0.0.1:8000/radio" << true << station;
    QTest::newRow("mms address") << "mms://192.0.2.10/quran2" << false << station;
    QTest::newRow("its HTTP variant") << "mmsh://192.0.2.10/quran2" << false << station;
    QTest::newRow("surah") << "http://download.zelmiran.example/quran3/001.mp3" << false << 0;
    QTest::newRow("the playlist itself") << "http://h/winlive/Quran_Karimb.wvx" << false << 0;
    QTest::newRow("local file") << "/opt/zelmiran/start.wav" << false << 0;
}

void TestPlayerParts::readAheadOfStations()
{
    QFETCH(QString, location);
    QFETCH(bool, playlistEntry);
    QFETCH(int, kib);
    QCOMPARE(StreamAddress::readAheadKiBOf(location, playlistEntry), kib);
}

// ---- ThreadSet -----------------------------------------------------------------

void TestPlayerParts::joinAll_data()
{
    QTest::addColumn<QList<ThreadKind>>("threads");
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<int>("left");
    QTest::newRow("threads that end") << QList<ThreadKind>{ThreadKind::Ends, ThreadKind::Ends, ThreadKind::Ends}
                                      << 5000 << 0;
    QTest::newRow("threads waiting for the stop")
        << QList<ThreadKind>{ThreadKind::WaitsForStop, ThreadKind::WaitsForStop} << 5000 << 0;
    QTest::newRow("a thread past the bound") << QList<ThreadKind>{ThreadKind::Outlives} << 300 << 1;
    QTest::newRow("one past the bound among others")
        << QList<ThreadKind>{ThreadKind::Ends, ThreadKind::Outlives, ThreadKind::WaitsForStop} << 300 << 1;
}

void TestPlayerParts::joinAll()
{
    QFETCH(QList<ThreadKind>, threads);
    QFETCH(int, boundMs);
    QFETCH(int, left);

    // A set of its own for this row, kept to the end of the process, because an Outlives thread
    // may still reach it after this function returns.
    ThreadSet& set = setForTheProcess();
    // Owned by the threads too: one left past the bound outlives this function.
    struct Shared {
        std::atomic<int> ran{0};
        std::atomic<int> ended{0};
        std::atomic<bool> letGo{false};
    };
    const auto shared = std::make_shared<Shared>();

    // quick counts the Ends threads, the only ones that may finish before joinAll.
    int quick = 0;
    for (ThreadKind kind : threads) {
        quick += kind == ThreadKind::Ends;
        // Each thread gets the set's stop flag. Shared is held by copy, so it outlives this
        // function for a thread left running.
        set.start([shared, kind](const std::atomic<bool>& stop) {
            ++shared->ran;
            switch (kind) {
            case ThreadKind::Ends: break;
            case ThreadKind::WaitsForStop:
                while (!stop.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                break;
            case ThreadKind::Outlives:
                while (!shared->letGo.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                break;
            }
            ++shared->ended;
        });
    }
    // A start joins the threads that already ended: only the quick ones may be gone.
    QVERIFY(set.running() >= int(threads.size()) - quick);
    QVERIFY(set.running() <= int(threads.size()));
    // Only the quick ones end before the stop.
    QTRY_COMPARE_WITH_TIMEOUT(shared->ran.load(), int(threads.size()), scaled(5000));
    QTRY_COMPARE_WITH_TIMEOUT(shared->ended.load(), quick, scaled(5000));
    QCOMPARE(shared->ended.load(), quick);

    QElapsedTimer clock;
    clock.start();
    // joinAll returns how many threads did not end within the bound. WaitsForStop threads end
    // within it, so the stop must be raised by joinAll.
    const int notEnded = set.joinAll(std::chrono::milliseconds(boundMs));
    const qint64 tookMs = clock.elapsed();
    QCOMPARE(notEnded, left);
    // A thread not joined in time is no longer counted as running.
    QCOMPARE(set.running(), 0);  // joined, or left to the process
    if (left == 0) {
        QCOMPARE(shared->ended.load(), int(threads.size()));
        QVERIFY2(tookMs < scaled(2000), QByteArray::number(tookMs).constData());
    } else {
        QCOMPARE(shared->ended.load(), int(threads.size()) - left);
        // It waited for the bound, and not longer than that.
        QVERIFY2(tookMs >= boundMs - 5, QByteArray::number(tookMs).constData());
        QVERIFY2(tookMs < boundMs + scaled(1000), QByteArray::number(tookMs).constData());
        // The thread left behind ends soon after, on its own.
        shared->letGo = true;
        QTRY_COMPARE_WITH_TIMEOUT(shared->ended.load(), int(threads.size()), scaled(5000));
    }

    // The set goes on: a new thread runs and is joined.
    std::atomic<bool> again{false};
    // again is captured by reference, which holds only because joinAll below joins the thread
    // before this function returns.
    set.start([&again](const std::atomic<bool>&) { again = true; });
    QCOMPARE(set.joinAll(std::chrono::milliseconds(scaled(5000))), 0);
    QVERIFY(again.load());
}

QTEST_GUILESS_MAIN(TestPlayerParts)
#include "test_player_parts.moc"
