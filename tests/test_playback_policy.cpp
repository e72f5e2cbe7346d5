// What a player decides, as tables of event sequences against a clock of
// the test's own: no libVLC, no server, no waiting.
//
// A script is a list of events, "name@ms" or "name@ms:argument"; the trace
// lists, for each event that had any effect, what the policy did: its
// commands ("Open", "Open:31000" for a file from 31 s, "Advance",
// "ResumeSource", "Halt", "Pause", "Resume") and the state the display then
// shows ("=11"; a failure with its reason, "=10 NoAnswer", and where a file
// stopped, "=10 ConnectionLost@13000"). "?@ms" adds when the policy wants to
// be asked again ("wake@12000", "wake@none").
#include <QTest>
#include <numeric>

#include "media/PlaybackPolicy.h"

// Registers PlayerContent as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(PlayerContent)

namespace {

// Gives each failure the name used both in traces and in script arguments; a value outside the
// listed enumerators yields "?".
QString failureName(PlaybackFailure failure)
{
    switch (failure) {
    case PlaybackFailure::None: return QStringLiteral("None");
    case PlaybackFailure::NotFound: return QStringLiteral("NotFound");
    case PlaybackFailure::Unreachable: return QStringLiteral("Unreachable");
    case PlaybackFailure::NoAnswer: return QStringLiteral("NoAnswer");
    case PlaybackFailure::NotPlayable: return QStringLiteral("NotPlayable");
    case PlaybackFailure::NoSoundOutput: return QStringLiteral("NoSoundOutput");
    case PlaybackFailure::ConnectionLost: return QStringLiteral("ConnectionLost");
    case PlaybackFailure::FileChanged: return QStringLiteral("FileChanged");
    }
    return QStringLiteral("?");
}

// Only these five failures can be named in a "seen" or "srcfail" argument. Any other text,
// including an empty argument, maps to None.
PlaybackFailure failureNamed(const QString& name)
{
    for (auto failure : {PlaybackFailure::NotFound, PlaybackFailure::Unreachable, PlaybackFailure::NoAnswer,
                         PlaybackFailure::NotPlayable, PlaybackFailure::FileChanged}) {
        if (failureName(failure) == name)
            return failure;
    }
    return PlaybackFailure::None;
}

QString commandText(const PlaybackCommand& command)
{
    // Indexed directly by command.kind, so the order of these names must follow the values of
    // PlaybackCommand's kinds.
    static const char* names[] = {"Open", "Advance", "ResumeSource", "Halt", "Pause", "Resume"};
    QString text = QLatin1String(names[command.kind]);
    // An Open from the start (atMs 0) prints as a bare "Open"; an Open from 31000 ms prints as
    // "Open:31000".
    if (command.kind == PlaybackCommand::Open && command.atMs > 0)
        text += QLatin1Char(':') + QString::number(command.atMs);
    return text;
}

QString stateText(const PlaybackPolicy& policy)
{
    // The failure is appended only in the Ready state, and its position only when it is above
    // zero. For example, Ready after a ConnectionLost at 13000 ms prints "=10
    // ConnectionLost@13000".
    QString text = QLatin1Char('=') + QString::number(numberOf(policy.state()));
    if (policy.state() == PlayState::Ready) {
        text += QLatin1Char(' ') + failureName(policy.failure());
        if (policy.failedAtMs() > 0)
            text += QLatin1Char('@') + QString::number(policy.failedAtMs());
    }
    return text;
}

// Runs `script` and returns its trace.
QString run(PlayerContent content, const QString& script)
{
    // Each run starts from a fresh policy with default timing, so rows never share state.
    PlaybackPolicy policy(content, PlaybackTiming{});
    QStringList trace;
    // Holds the last state written to the trace, so that a state is printed only when it changes.
    PlayState shown = policy.state();
    // Events are separated by spaces. Repeated spaces give empty parts, which are skipped.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A step such as "buf@300:40" gives name "buf", now 300 and argument "40". A step with no
        // '@' or no ':' gets an empty part, which reads as time 0 or an empty argument.
        const QStringList nameAndRest = step.split(QLatin1Char('@'));
        const QString name = nameAndRest[0];
        const QStringList timeAndArgument = nameAndRest.value(1).split(QLatin1Char(':'));
        const long long now = timeAndArgument[0].toLongLong();
        const QString argument = timeAndArgument.value(1);
        QStringList effects;
        // Each script name forwards to exactly one policy input. "broke" with no argument passes
        // 1000 as its second value.
        if (name == QLatin1String("open")) policy.open(now);
        else if (name == QLatin1String("stop")) policy.stop();
        else if (name == QLatin1String("pause")) policy.pause(now);
        else if (name == QLatin1String("play")) policy.play(now);
        else if (name == QLatin1String("disable")) policy.setEnabled(false);
        else if (name == QLatin1String("start")) policy.attemptStarted(now);
        else if (name == QLatin1String("life")) policy.progressed(now);
        else if (name == QLatin1String("buf")) policy.buffering(now, argument.toInt());
        else if (name == QLatin1String("vlcplay")) policy.vlcPlaying(now);
        else if (name == QLatin1String("audio")) policy.audioFound(now);
        else if (name == QLatin1String("time")) policy.time(now, argument.toLongLong());
        else if (name == QLatin1String("len")) policy.length(argument.toLongLong());
        else if (name == QLatin1String("end")) policy.attemptEnded(now);
        else if (name == QLatin1String("exhausted")) policy.exhausted(now);
        else if (name == QLatin1String("seen")) policy.failureSeen(failureNamed(argument));
        else if (name == QLatin1String("answered")) policy.sourceAnswered(now);
        else if (name == QLatin1String("broke")) policy.sourceBroke(now, argument.isEmpty() ? 1000 : argument.toLongLong());
        else if (name == QLatin1String("resumed")) policy.sourceResumed(now);
        else if (name == QLatin1String("complete")) policy.sourceComplete();
        else if (name == QLatin1String("srcfail")) policy.sourceFailed(now, failureNamed(argument));
        else if (name == QLatin1String("soundlost")) policy.soundOutputLost(now);
        else if (name == QLatin1String("gap")) policy.clockGap(now);
        else if (name == QLatin1String("tick")) policy.tick(now);
        else if (name == QLatin1String("sound")) {
            // An attempt that starts and sounds at once, its buffer full.
            policy.attemptStarted(now);
            policy.vlcPlaying(now);
            policy.audioFound(now);
            policy.buffering(now, 100);
        } else if (name == QLatin1String("?")) {
            const std::optional<long long> at = policy.wakeAt();
            effects << (at ? QStringLiteral("wake@%1").arg(*at) : QStringLiteral("wake@none"));
        } else {
            // An unknown name ends the run with a message naming the step. That text cannot equal
            // an expected trace, so a mistyped script fails visibly.
            return QStringLiteral("unknown event ") + step;
        }
        // takeCommands drains the queue, so each command is reported once and before the state it
        // led to.
        for (const PlaybackCommand& command : policy.takeCommands())
            effects << commandText(command);
        if (policy.state() != shown) {
            shown = policy.state();
            effects << stateText(policy);
        }
        // Steps that issued no command, changed no state and asked nothing are left out. This is
        // why inputs such as "start@10" or "life@20" never appear in the traces.
        if (!effects.isEmpty())
            trace << step + QStringLiteral(" -> ") + effects.join(QLatin1Char(' '));
    }
    return trace.join(QStringLiteral("; "));
}

}  // namespace

// Table-driven scripts plus two long retry schedules that are checked by loop rather than spelled
// out by hand.
class TestPlaybackPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decides_data();
    void decides();
    void stationRetriesQuicklyThenOnTheTable();
    void fileRetriesForTwoMinutes();
};

void TestPlaybackPolicy::decides_data()
{
    QTest::addColumn<PlayerContent>("content");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("trace");
    const auto station = PlayerContent::LiveStation;
    const auto file = PlayerContent::FileOnDemand;
    const auto local = PlayerContent::LocalSound;

    // ---- opening an address, whatever it carries
    QTest::newRow("station opens and plays")
        << station << "open@0 start@10 life@20 buf@300:40 vlcplay@350 audio@360 buf@700:100 ?@800"
        << "open@0 -> Open =9; audio@360 -> =6; buf@700:100 -> =3; ?@800 -> wake@15700";
    // The limit is 12 s after the last sign of life at 20 ms. The tick at 12019 has no effect, and
    // the one at 12020 halts with NoAnswer.
    QTest::newRow("nothing while opening: no answer")
        << station << "open@0 start@10 life@20 ?@30 tick@12019 tick@12020"
        << "open@0 -> Open =9; ?@30 -> wake@12020; tick@12020 -> Halt =10 NoAnswer";
    // The reason reported on exhaustion is the last one seen (NotFound), not the first
    // (Unreachable).
    QTest::newRow("every candidate failed: the log's reason")
        << station << "open@0 start@5 seen@6:Unreachable end@7 start@8 seen@9:NotFound end@10 exhausted@11"
        << "open@0 -> Open =9; end@7 -> Advance; end@10 -> Advance; exhausted@11 -> Halt =10 NotFound";
    // libVLC played but no audio was found and no failure was seen, so the reason given is
    // NotPlayable.
    QTest::newRow("nothing decodable")
        << file << "open@0 start@5 vlcplay@6 end@9 exhausted@10"
        << "open@0 -> Open =9; end@9 -> Advance; exhausted@10 -> Halt =10 NotPlayable";
    // The source's failure halts at once, and the start and end of the attempt that follow leave
    // no trace.
    QTest::newRow("a file's first request fails: its reason")
        << file << "open@0 srcfail@40:NotFound start@41 end@42"
        << "open@0 -> Open =9; srcfail@40:NotFound -> Halt =10 NotFound";
    // Stop still issues a Halt after the failure and moves the display from Ready to state 1.
    QTest::newRow("stop after a failure keeps the reason")
        << file << "open@0 tick@12000 stop@13000"
        << "open@0 -> Open =9; tick@12000 -> Halt =10 NoAnswer; stop@13000 -> Halt =1";

    // ---- a station comes back by itself
    QTest::newRow("connection ends: at once again, and back")
        << station << "open@0 sound@500 end@60000 exhausted@60010 tick@61010 sound@61400"
        << "open@0 -> Open =9; sound@500 -> =3; end@60000 -> Halt Open =11; "
           "exhausted@60010 -> Halt; tick@61010 -> Open; sound@61400 -> =3";
    QTest::newRow("stall: nothing for 15 s")
        << station << "open@0 sound@500 time@1000:500 ?@1001 tick@16000"
        << "open@0 -> Open =9; sound@500 -> =3; ?@1001 -> wake@16000; tick@16000 -> Halt Open =11";
    // The second time report comes 50 s after the first. The policy treats it as a stall rather
    // than progress and reconnects at once.
    QTest::newRow("stopped process: stale bytes after 50 s are no life")
        << station << "open@0 sound@500 time@1000:500 time@51000:750 sound@51400"
        << "open@0 -> Open =9; sound@500 -> =3; time@51000:750 -> Halt Open =11; sound@51400 -> =3";
    QTest::newRow("the machine slept: joined again at once")
        << station << "open@0 sound@500 gap@2000 sound@2300"
        << "open@0 -> Open =9; sound@500 -> =3; gap@2000 -> Halt Open =11; sound@2300 -> =3";
    // The wake time 13010 is 4000 ms after the last life at 9010. The hung attempt is halted then,
    // and the next Open follows 2000 ms later.
    QTest::newRow("an attempt that hangs is given up after 4 s")
        << station << "open@0 sound@500 end@9000 life@9010 ?@9020 tick@13010 tick@15010"
        << "open@0 -> Open =9; sound@500 -> =3; end@9000 -> Halt Open =11; ?@9020 -> wake@13010; "
           "tick@13010 -> Halt; tick@15010 -> Open";
    // Audio with the buffer at 50 does not end reconnecting; only the full buffer at 9600 shows
    // playing (=3).
    QTest::newRow("an attempt that sounds without a full buffer is still reconnecting")
        << station << "open@0 sound@500 end@9000 start@9100 vlcplay@9200 audio@9210 buf@9300:50 buf@9600:100"
        << "open@0 -> Open =9; sound@500 -> =3; end@9000 -> Halt Open =11; buf@9600:100 -> =3";
    // With a length of 30000 known, an end at 30000 advances like a finished item instead of
    // reconnecting.
    QTest::newRow("a playlist's file ends at its end")
        << station << "open@0 sound@500 len@600:30000 end@30000 exhausted@30010"
        << "open@0 -> Open =9; sound@500 -> =3; end@30000 -> Advance; exhausted@30010 -> Halt =1";
    QTest::newRow("a disabled player does not reconnect")
        << station << "open@0 sound@500 disable@600 end@9000 exhausted@9010"
        << "open@0 -> Open =9; sound@500 -> =3; end@9000 -> Advance; exhausted@9010 -> Halt =1";
    QTest::newRow("disabled while reconnecting: stopped")
        << station << "open@0 sound@500 end@9000 disable@9500"
        << "open@0 -> Open =9; sound@500 -> =3; end@9000 -> Halt Open =11; disable@9500 -> Halt =1";

    // ---- pause
    QTest::newRow("station paused briefly goes on")
        << station << "open@0 sound@500 pause@5000 ?@5001 play@9000"
        << "open@0 -> Open =9; sound@500 -> =3; pause@5000 -> Pause =2; ?@5001 -> wake@none; "
           "play@9000 -> Resume =3";
    // After a 60 s pause the station is opened afresh (=9) rather than resumed.
    QTest::newRow("station paused long joins the broadcast live")
        << station << "open@0 sound@500 pause@5000 play@65000 sound@65300"
        << "open@0 -> Open =9; sound@500 -> =3; pause@5000 -> Pause =2; play@65000 -> Open =9; sound@65300 -> =3";
    // An end while paused only halts, with no state change. Play then opens anew.
    QTest::newRow("station's connection closed while paused: joined live on Play")
        << station << "open@0 sound@500 pause@5000 end@7000 play@8000"
        << "open@0 -> Open =9; sound@500 -> =3; pause@5000 -> Pause =2; end@7000 -> Halt; play@8000 -> Open =9";
    QTest::newRow("pause while opening does nothing")
        << station << "open@0 pause@100" << "open@0 -> Open =9";

    // ---- a file on demand, read by byte
    QTest::newRow("file plays to its end")
        << file << "open@0 answered@50 sound@300 time@40000:39700 complete@40100 end@40300 exhausted@40310"
        << "open@0 -> Open =9; sound@300 -> =3; end@40300 -> Advance; exhausted@40310 -> Halt =1";
    // A broken file is asked again at once from where it broke. Once resumed it plays on with
    // nothing pending.
    QTest::newRow("file cut: asked again at once, from its byte")
        << file << "open@0 answered@50 sound@300 time@12000:11700 broke@12500 resumed@12520 ?@12600"
        << "open@0 -> Open =9; sound@300 -> =3; broke@12500 -> ResumeSource =11; resumed@12520 -> =3; "
           "?@12600 -> wake@none";
    // Each further break waits 2000 ms: 12510 + 2000 = 14510, and 14515 + 2000 = 16515.
    QTest::newRow("server away: every 2 s, back when it is")
        << file << "open@0 answered@50 sound@300 broke@12500 broke@12510 ?@12520 tick@14510 broke@14515 "
                   "tick@16515 resumed@16530"
        << "open@0 -> Open =9; sound@300 -> =3; broke@12500 -> ResumeSource =11; ?@12520 -> wake@14510; "
           "tick@14510 -> ResumeSource; tick@16515 -> ResumeSource; resumed@16530 -> =3";
    // When the source resumes before any sound was heard, the display returns to opening (=9), not
    // playing.
    QTest::newRow("file cut before a sound was heard: asked again")
        << file << "open@0 answered@50 broke@60:64000 resumed@70 sound@300"
        << "open@0 -> Open =9; broke@60:64000 -> ResumeSource =11; resumed@70 -> =9; sound@300 -> =3";
    // A break with argument 0 after the answer fails at once with NoAnswer, instead of asking
    // again.
    QTest::newRow("file answered and then sent nothing: no answer")
        << file << "open@0 answered@50 broke@8050:0" << "open@0 -> Open =9; broke@8050:0 -> Halt =10 NoAnswer";
    // libVLC ended the file early. The failure carries the last reported position, 13000.
    QTest::newRow("file ended by libVLC before all its bytes came")
        << file << "open@0 answered@50 sound@300 time@13000:13000 end@13100"
        << "open@0 -> Open =9; sound@300 -> =3; end@13100 -> Halt =10 ConnectionLost@13000";
    // The position shown is the last reported play position, 19700, not the clock time of the
    // failure.
    QTest::newRow("file changed on the server: where it stopped")
        << file << "open@0 answered@50 sound@300 time@20000:19700 broke@20100 srcfail@20200:FileChanged"
        << "open@0 -> Open =9; sound@300 -> =3; broke@20100 -> ResumeSource =11; "
           "srcfail@20200:FileChanged -> Halt =10 FileChanged@19700";
    // A break during a pause issues nothing and asks for no wake. Play resumes and asks the source
    // again in one step.
    QTest::newRow("connection closed during a long pause: asked again on Play")
        << file << "open@0 answered@50 sound@300 pause@5000 broke@70000 ?@70001 play@200000 resumed@200050"
        << "open@0 -> Open =9; sound@300 -> =3; pause@5000 -> Pause =2; ?@70001 -> wake@none; "
           "play@200000 -> Resume ResumeSource =11; resumed@200050 -> =3";
    QTest::newRow("file paused while reconnecting")
        << file << "open@0 answered@50 sound@300 broke@9000 broke@9010 pause@9100 ?@9200 play@30000"
        << "open@0 -> Open =9; sound@300 -> =3; broke@9000 -> ResumeSource =11; pause@9100 -> Pause =2; "
           "?@9200 -> wake@none; play@30000 -> Resume ResumeSource =11";
    // Unlike a station, a file produces no trace for a clock gap.
    QTest::newRow("file's clock gap changes nothing")
        << file << "open@0 answered@50 sound@300 gap@5000" << "open@0 -> Open =9; sound@300 -> =3";

    // ---- a local sound simply ends
    QTest::newRow("local sound ends")
        << local << "open@0 sound@100 end@9000 exhausted@9001"
        << "open@0 -> Open =9; sound@100 -> =3; end@9000 -> Advance; exhausted@9001 -> Halt =1";
    QTest::newRow("local sound ignores a clock gap")
        << local << "open@0 sound@100 gap@3000" << "open@0 -> Open =9; sound@100 -> =3";

    // ---- the sound output going away
    QTest::newRow("station: sound output lost and back")
        << station << "open@0 sound@500 soundlost@5000 ?@5001 tick@7000 sound@7200 ?@7201 tick@8700"
        << "open@0 -> Open =9; sound@500 -> =3; soundlost@5000 -> Halt =11; ?@5001 -> wake@7000; "
           "tick@7000 -> Open; ?@7201 -> wake@8700; tick@8700 -> =3";
    // For a file the display goes to paused (=2), and the retry reopens from the last position,
    // 31000.
    QTest::newRow("file: sound output lost, goes on where it was")
        << file << "open@0 answered@50 sound@500 time@31000:31000 soundlost@31500 tick@33500"
        << "open@0 -> Open =9; sound@500 -> =3; soundlost@31500 -> Halt =2; tick@33500 -> Open:31000";
    // 301000 is 300000 ms after the first loss at 1000. Only then does the policy give up with
    // NoSoundOutput.
    QTest::newRow("sound output gone for good")
        << station << "open@0 sound@500 soundlost@1000 tick@3000 soundlost@3100 tick@301000"
        << "open@0 -> Open =9; sound@500 -> =3; soundlost@1000 -> Halt =11; tick@3000 -> Open; "
           "soundlost@3100 -> Halt; tick@301000 -> Halt =10 NoSoundOutput";
}

void TestPlaybackPolicy::decides()
{
    QFETCH(PlayerContent, content);
    QFETCH(QString, script);
    QFETCH(QString, trace);
    QCOMPARE(run(content, script), trace);
}

void TestPlaybackPolicy::stationRetriesQuicklyThenOnTheTable()
{
    // Each attempt fails at once: every second for the first 30 s, then 4, 8,
    // 15, 15... s, and no attempt once five minutes have passed.
    PlaybackPolicy policy(PlayerContent::LiveStation, PlaybackTiming{});
    policy.open(0);
    policy.attemptStarted(0);
    policy.vlcPlaying(0);
    policy.audioFound(0);
    policy.buffering(0, 100);
    // Discards the commands of the first opening, so only the Opens issued after the drop are
    // counted.
    policy.takeCommands();
    const long long droppedAt = 100'000;
    // The connection drops while playing. Any Open issued at once is recorded at offset 0.
    policy.attemptEnded(droppedAt);
    QList<long long> attempts;
    long long now = droppedAt;
    for (const PlaybackCommand& command : policy.takeCommands()) {
        if (command.kind == PlaybackCommand::Open)
            attempts << now - droppedAt;
    }
    while (policy.state() == PlayState::Reconnecting) {
        // Each retry fails 5 ms after the Open was issued. This is why the expected times below
        // add 5 after every attempt.
        policy.exhausted(now + 5);  // the attempt failed at once
        policy.takeCommands();
        const std::optional<long long> at = policy.wakeAt();
        // No wake request means the policy has stopped retrying, so the loop ends.
        if (!at)
            break;
        now = *at;
        policy.tick(now);
        for (const PlaybackCommand& command : policy.takeCommands()) {
            if (command.kind == PlaybackCommand::Open)
                attempts << now - droppedAt;
        }
    }
    // Rebuilds the schedule from the failure times: 0, 1005, 2010, ... while the next Open stays
    // under 30000 ms. Then come pauses of 1000, 4000 and 8000 ms, then 15000 ms apart until 300000
    // ms.
    QList<long long> expected = {0};
    long long at = 5;
    while (at + 1000 < 30000) {
        at += 1000;
        expected << at;
        at += 5;
    }
    // The first pause past the quick phase, then the table.
    for (int pause : {1000, 4000, 8000}) {
        at += pause;
        expected << at;
        at += 5;
    }
    while (at + 15000 < 300'000) {
        at += 15000;
        expected << at;
        at += 5;
    }
    QCOMPARE(attempts, expected);
    // Giving up leaves the player Ready with NoAnswer.
    QCOMPARE(policy.state(), PlayState::Ready);
    QCOMPARE(policy.failure(), PlaybackFailure::NoAnswer);
    QVERIFY(now - droppedAt <= 300'000);
}

void TestPlaybackPolicy::fileRetriesForTwoMinutes()
{
    // A server that stays away: every 2 s for 30 s, then every 10 s, then
    // the file fails, saying where it stopped.
    PlaybackPolicy policy(PlayerContent::FileOnDemand, PlaybackTiming{});
    policy.open(0);
    policy.sourceAnswered(10);
    policy.attemptStarted(20);
    policy.vlcPlaying(20);
    policy.audioFound(20);
    policy.buffering(20, 100);
    policy.time(13000, 12800);
    policy.sourceBroke(13000, 200'000);
    int asked = 0;
    long long lastAskedAt = 13000;
    QList<long long> pauses;
    // Loops while reconnecting. Each ResumeSource is refused at the same clock time, so the gaps
    // between requests are the policy's own waits.
    for (long long now = 13000; policy.state() == PlayState::Reconnecting;) {
        for (const PlaybackCommand& command : policy.takeCommands()) {
            if (command.kind == PlaybackCommand::ResumeSource) {
                // The first request has no earlier one to measure from, so no pause is recorded
                // for it.
                if (asked++ > 0)
                    pauses << now - lastAskedAt;
                lastAskedAt = now;
                policy.sourceBroke(now, 200'000);  // refused at once
            }
        }
        const std::optional<long long> at = policy.wakeAt();
        if (!at)
            break;
        now = *at;
        policy.tick(now);
    }
    QCOMPARE(policy.state(), PlayState::Ready);
    QCOMPARE(policy.failure(), PlaybackFailure::ConnectionLost);
    // The failure position is the last play position, 12800, not the clock time of the break,
    // 13000.
    QCOMPARE(policy.failedAtMs(), 12800LL);
    QVERIFY(pauses.size() > 20);
    for (qsizetype i = 0; i < pauses.size(); ++i) {
        // since is the clock time of the request that opens pause i, reached by summing the
        // earlier pauses. Pauses starting within 30 s of the break may not exceed 2000 ms; later
        // ones may not exceed 10000 ms.
        const long long since = 13000 + std::accumulate(pauses.begin(), pauses.begin() + i, 0LL);
        QVERIFY2(pauses[i] <= (since - 13000 < 30000 ? 2000 : 10000), qPrintable(QString::number(i)));
    }
    // The last request must fall between 110 s and 120 s after the break.
    QVERIFY(lastAskedAt - 13000 >= 110'000);
    QVERIFY(lastAskedAt - 13000 <= 120'000);
}

QTEST_GUILESS_MAIN(TestPlaybackPolicy)
#include "test_playback_policy.moc"
