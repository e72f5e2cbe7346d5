// What a real screen reader says: Debian's Orca, started headless beside
// the windows by tests/screen_reader.sh, which the windows are walked
// through with the keyboard alone (main, the chooser, Rec). Its speech is
// read from its debug output ("SPEECH OUTPUT:" lines). The players are
// fakes that show what the test says they do: the subject is the chain from
// the player's display through Qt's accessibility bridge and AT-SPI to what
// Orca speaks, not the engine.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"
#include "fixtures/TestContext.h"
#include "player/PlayerWidget.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"

namespace {

// Orca reads every event of the program in turn, a few tenths of a second
// each with its debug output on, on a machine that runs other tests: a new
// window's flood of events, or a walk through a dozen controls, puts it
// that far behind.
constexpr int kHeardWithinMs = 45000;

// Local addresses only; the fakes open none of them.
Hosts localHosts()
{
    return Hosts{QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"),
                 QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9")};
}

// What Orca has spoken so far, one utterance a line, in order.
class Speech {
public:
    Speech() : file_(qEnvironmentVariable("ORCA_SPEECH_LOG")) {}
    bool open() { return file_.open(QIODevice::ReadOnly); }

    const QStringList& lines()
    {
        read();
        return lines_;
    }
    // Where "since" starts counting from.
    int mark() { return lines().size(); }
    QStringList since(int mark) { return lines().mid(mark); }

    // Waits (bounded) until an utterance since `mark` contains every part.
    bool heard(int mark, const QStringList& parts, int withinMs = kHeardWithinMs)
    {
        return QTest::qWaitFor([&] { return !matching(mark, parts).isEmpty(); }, withinMs);
    }
    // How often Orca presented `text` as a notification.
    int notified(const QString& text)
    {
        const QString said = QStringLiteral("notification ") + text;
        return int(std::count_if(lines().begin(), lines().end(), [&](const QString& line) {
            return line == said || line == said + QLatin1Char('.');
        }));
    }
    QStringList matching(int mark, const QStringList& words)
    {
        QStringList found;
        for (const QString& line : since(mark)) {
            if (std::all_of(words.begin(), words.end(), [&](const QString& word) { return line.contains(word); }))
                found << line;
        }
        return found;
    }

private:
    void read()
    {
        pending_ += file_.readAll();
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1)) {
            const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
            static const QString tag = QStringLiteral("SPEECH OUTPUT: ");
            const qsizetype at = line.indexOf(tag);
            if (at < 0)
                continue;
            // 'text' or "text", as Python writes a string, maybe followed by a voice.
            QString text = line.mid(at + tag.size());
            if (!text.isEmpty() && (text[0] == QLatin1Char('\'') || text[0] == QLatin1Char('"'))) {
                qsizetype close = text.lastIndexOf(text[0] + QLatin1Char('{'));
                if (close < 0)
                    close = text.lastIndexOf(text[0]);
                text = text.mid(1, close > 0 ? close - 1 : -1);
            }
            if (!text.trimmed().isEmpty())
                lines_ << text;
        }
    }

    QFile file_;
    QByteArray pending_;
    QStringList lines_;
};

QWidget* focused() { return QApplication::focusWidget(); }

// A key, as the listener presses it. With a screen reader listening, Qt's
// accessibility bridge hands every key to it first (Orca may take it) and
// gives it to the widget only when the answer comes: so each press waits
// (bounded) for what the key does.
bool press(Qt::Key key, const std::function<bool()>& done, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused() ? focused() : QApplication::activeWindow();
    if (!target)
        return false;
    QTest::keyClick(target, key, modifiers);
    return QTest::qWaitFor(done, 5000);
}

bool tabTo(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int i = 0; i < 40 && focused() != target; ++i) {
        QWidget* before = focused();
        if (!press(Qt::Key_Tab, [before] { return focused() != before; }, modifiers))
            return false;
    }
    return focused() == target;
}

PlaybackStatus status(PlayState state, PlaybackFailure failure = PlaybackFailure::None)
{
    PlaybackStatus s;
    s.playState = state;
    s.failure = failure;
    return s;
}

}  // namespace

class TestScreenReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void mainIsAFrameWithItsName();
    void stationFailureIsHeardWithTheFocusOnItsButton();
    void stationStatesAreHeardOnceEach();
    void volumeAndPauseByKeyboard();
    void chooserSpeaksTheSelectedReciter();
    void recSpeaksTheSurahAndThePlayerOnItsToggle();
    void nothingIsSpokenTwiceNorByAddress();

private:
    Speech speech_;
    std::unique_ptr<TestApp> app_;
    MainForm* main_ = nullptr;
    FakeEngine* mainEngine_ = nullptr;
    QString station1_;
    QStringList announcements_;  // every announcement the test expects, once each
};

void TestScreenReader::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("ORCA_SPEECH_LOG"), "run through tests/screen_reader.sh");
    QVERIFY(speech_.open());
    QVERIFY(speech_.heard(0, {QStringLiteral("Screen reader on")}));
    // Qt's bridge found the screen reader by itself, as on a desktop.
    QVERIFY(QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000));
    app_ = std::make_unique<TestApp>(localHosts());
    // All three windows are made before one is shown: Orca reads the flood
    // of events of a window being built (a name for every control, an
    // accessible text for every surah) slowly, a quarter of a second each
    // on a loaded machine, while it skips those of an application that is
    // not yet active.
    main_ = &app_->forms->main();
    app_->forms->change();
    app_->forms->Rec();
    mainEngine_ = &fakeOf(*main_->player);
    station1_ = Stations::station(1, localHosts()).spokenName;
}

void TestScreenReader::mainIsAFrameWithItsName()
{
    const int mark = speech_.mark();
    app_->forms->show(*main_);
    QVERIFY(QTest::qWaitForWindowActive(main_));
    QVERIFY(speech_.heard(mark, {QStringLiteral("زلميران — الإذاعات المباشرة"), QStringLiteral("frame")}));
}

void TestScreenReader::stationFailureIsHeardWithTheFocusOnItsButton()
{
    int mark = speech_.mark();
    QVERIFY(tabTo(main_->Command1));
    QVERIFY(speech_.heard(mark, {station1_, QStringLiteral("button")}));

    mark = speech_.mark();
    QVERIFY(press(Qt::Key_Space, [this] { return !mainEngine_->url().isEmpty(); }));
    QCOMPARE(mainEngine_->url(), QStringLiteral("mms://127.0.0.1/quran2"));
    QCOMPARE(main_->player->statusLine(), QStringLiteral("جارٍ الاتصال…"));
    PlaybackStatus failed = status(PlayState::Ready, PlaybackFailure::Unreachable);
    failed.title = mainEngine_->url();  // what the engine calls it
    mainEngine_->show(failed);
    // The display names the station, not the address.
    QCOMPARE(main_->player->titleLine(), station1_);
    const QString expected = QStringLiteral("تعذّر الوصول إلى الخادم، ") + station1_;
    QVERIFY(speech_.heard(mark, {expected}));
    announcements_ << expected;
    QCOMPARE(focused(), main_->Command1);
}

void TestScreenReader::stationStatesAreHeardOnceEach()
{
    QVERIFY(tabTo(main_->Command1));
    const QString title = QStringLiteral("سورة يس");
    PlaybackStatus playing = status(PlayState::Playing);
    playing.nowPlaying = title;
    PlaybackStatus soundLost = status(PlayState::Reconnecting);
    soundLost.soundOutputLost = true;
    const struct {
        PlaybackStatus shown;
        QString heard;
    } steps[] = {
        {playing, QStringLiteral("جارٍ التشغيل، ") + station1_ + QStringLiteral("، ") + title},
        {status(PlayState::Reconnecting), QStringLiteral("جارٍ إعادة الاتصال…")},
        {playing, QStringLiteral("عاد التشغيل، ") + station1_ + QStringLiteral("، ") + title},
        {soundLost, QStringLiteral("انقطع مخرج الصوت، جارٍ انتظار عودته…")},
        {playing, QStringLiteral("عاد التشغيل، ") + station1_ + QStringLiteral("، ") + title},
    };
    for (const auto& step : steps) {
        const int mark = speech_.mark();
        mainEngine_->show(step.shown);
        QVERIFY2(speech_.heard(mark, {step.heard}), qPrintable(step.heard));
        announcements_ << step.heard;
        QCOMPARE(focused(), main_->Command1);
    }
}

void TestScreenReader::volumeAndPauseByKeyboard()
{
    // The player stands before the stations in the tab order: Shift+Tab
    // from station 1 reaches its volume, the last of its controls.
    auto* volume = main_->player->findChild<QSlider*>(QStringLiteral("volumeSlider"));
    int mark = speech_.mark();
    QVERIFY(tabTo(volume, Qt::ShiftModifier));
    // Its name and role with the bare number, then its description.
    QVERIFY(speech_.heard(mark, {QStringLiteral("مستوى الصوت"), QStringLiteral("slider")}));
    QVERIFY(speech_.heard(mark, {QStringLiteral("100 بالمئة")}));
    mark = speech_.mark();
    QVERIFY(press(Qt::Key_Down, [this] { return mainEngine_->calls.contains(QStringLiteral("volume=95")); }));
    QVERIFY(speech_.heard(mark, {QStringLiteral("95")}));
    qInfo() << "volume, Down:" << speech_.since(mark);

    auto* pause = main_->player->findChild<QToolButton*>(QStringLiteral("pauseButton"));
    auto* play = main_->player->findChild<QToolButton*>(QStringLiteral("playButton"));
    QVERIFY(tabTo(pause, Qt::ShiftModifier));
    mark = speech_.mark();
    QVERIFY(press(Qt::Key_Space, [this] { return mainEngine_->calls.contains(QStringLiteral("pause")); }));
    mainEngine_->show(status(PlayState::Paused));
    QCOMPARE(focused(), play);  // not the pause button, now disabled
    const QString paused = QStringLiteral("إيقاف مؤقت، ") + station1_;
    QVERIFY(speech_.heard(mark, {paused}));
    announcements_ << paused;
    mark = speech_.mark();
    QVERIFY(press(Qt::Key_Space, [this] { return mainEngine_->calls.contains(QStringLiteral("play")); }));
    mainEngine_->show(status(PlayState::Playing));
    QCOMPARE(focused(), pause);  // which undoes it
    const QString playing = QStringLiteral("جارٍ التشغيل، ") + station1_;
    QVERIFY(speech_.heard(mark, {playing}));
    announcements_ << playing;
}

void TestScreenReader::chooserSpeaksTheSelectedReciter()
{
    QVERIFY(tabTo(main_->Command5));
    const int mark = speech_.mark();
    ChangeForm& change = app_->forms->change();
    QVERIFY(press(Qt::Key_Space, [&change] { return change.isActiveWindow(); }));
    QVERIFY(speech_.heard(mark, {QStringLiteral("frame")}));
    const QString first = Catalogue::displayNames().first();
    QVERIFY(speech_.heard(mark, {first + QStringLiteral("، 1 من ") + QString::number(Catalogue::reciterCount)}));
    qInfo() << "the chooser:" << speech_.since(mark);
}

void TestScreenReader::recSpeaksTheSurahAndThePlayerOnItsToggle()
{
    int mark = speech_.mark();
    RecForm& rec = app_->forms->Rec();
    QVERIFY(press(Qt::Key_Return, [&rec] { return rec.isVisible() && rec.isActiveWindow(); }));
    QVERIFY(speech_.heard(mark, {QStringLiteral("زلميران — الاستماع إلى السور"), QStringLiteral("frame")}));
    QVERIFY(speech_.heard(mark, {QStringLiteral("الفاتحة، 1 من 114")}));
    mark = speech_.mark();
    QVERIFY(press(Qt::Key_Down, [&rec] { return rec.List1->currentRow() == 1; }));
    QVERIFY(speech_.heard(mark, {QStringLiteral("البقرة، 2 من 114")}));

    // Back from the list to the toggle, the last stop of the window.
    QVERIFY(tabTo(rec.Command4, Qt::ShiftModifier));
    mark = speech_.mark();
    QVERIFY(press(Qt::Key_Space, [&rec] { return rec.Command4->text() == RecForm::stopCaption; }));
    FakeEngine& engine = fakeOf(*rec.RecPlayer);
    const QString reciter = Catalogue::displayNames().first();
    const QString surah = QStringLiteral("سورة البقرة، ") + reciter;
    PlaybackStatus playing = status(PlayState::Playing);
    playing.title = QStringLiteral("imem://");  // what libVLC calls the bytes it is fed
    playing.lengthMs = 465000;
    playing.timeMs = 200000;
    playing.seekable = true;
    engine.show(playing);
    QCOMPARE(rec.RecPlayer->titleLine(), surah);
    QVERIFY(speech_.heard(mark, {QStringLiteral("جارٍ التشغيل، ") + surah}));
    announcements_ << QStringLiteral("جارٍ التشغيل، ") + surah;
    QCOMPARE(focused(), rec.Command4);

    // The seek bar, by its time.
    auto* seekBar = rec.RecPlayer->findChild<QSlider*>(QStringLiteral("seekBar"));
    mark = speech_.mark();
    QVERIFY(tabTo(seekBar));
    QVERIFY(speech_.heard(mark, {QStringLiteral("موضع التشغيل"), QStringLiteral("slider")}));
    QVERIFY(speech_.heard(mark, {QStringLiteral("3:20 من 7:45")}));
    qInfo() << "the seek bar:" << speech_.since(mark);
    QVERIFY(tabTo(rec.Command4, Qt::ShiftModifier));

    // The file is missing: why, and which, with the focus left on the toggle.
    mark = speech_.mark();
    PlaybackStatus missing = status(PlayState::Ready, PlaybackFailure::NotFound);
    missing.title = playing.title;
    engine.show(missing);
    const QString failure = QStringLiteral("الملف غير موجود على الخادم، ") + surah;
    QVERIFY(speech_.heard(mark, {failure}));
    announcements_ << failure;
    QTRY_COMPARE_WITH_TIMEOUT(rec.Command4->text(), RecForm::playCaption, 5000);
    QCOMPARE(focused(), rec.Command4);
}

void TestScreenReader::nothingIsSpokenTwiceNorByAddress()
{
    const QStringList all = speech_.lines();
    for (const QString& announcement : std::as_const(announcements_)) {
        // Each announcement, once per time the test made it happen.
        const auto made = announcements_.count(announcement);
        QVERIFY2(speech_.notified(announcement) == made, qPrintable(announcement));
    }
    for (const QString& line : all) {
        QVERIFY2(!line.contains(QStringLiteral("://")) && !line.contains(QStringLiteral(".mp3"))
                     && !line.contains(QStringLiteral("127.0.0.1")),
                 qPrintable(line));
    }
    qInfo().noquote() << "Orca spoke:\n" + all.join(QLatin1Char('\n'));
}

QTEST_MAIN(TestScreenReader)
#include "test_screen_reader.moc"
