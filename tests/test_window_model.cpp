// The windows against their reference model: the same seeded random events
// (clicks, list selections and double clicks, close boxes, watch, blink and
// splash ticks) go to the real windows with fake players and to the model, and
// after each event everything a user or the players can observe is compared.
// A difference is shrunk to the shortest event sequence that still shows one.
//
// ZELMIRAN_MODEL_SEED chooses another seed, ZELMIRAN_MODEL_EVENTS another
// number of events; the seed is printed on every run.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "WindowModel.h"
#include "catalogue/Catalogue.h"
#include "fixtures/TestContext.h"
#include "windows/Windows.h"
#include "media/PlayState.h"
#include "player/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

namespace {

// The seed and event count used when the environment sets none; the seed actually used is printed
// on every run.
constexpr quint64 defaultSeed = 20240611;
constexpr int defaultEvents = 10000;

// The play states a watch tick may read.
constexpr PlayState watchReads[] = {PlayState::Undefined, PlayState::Stopped, PlayState::Paused, PlayState::Playing,
                              PlayState::Buffering, PlayState::Transitioning, PlayState::Ready,
                              PlayState::Reconnecting};

// The same key is added to the model's expected snapshot with 0, so any play-state value a watch
// tick leaves unread becomes a reported difference.
const QString unreadField = QStringLiteral("playState values the watch left unread");

// The fallback is returned when the variable is unset or is not a whole number, since toULongLong
// then reports failure.
quint64 envNumber(const char* name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// The return after the switch covers a value that matches no case, which is then treated as main.
FormId formId(ModelWindow w)
{
    switch (w) {
    case ModelWindow::welcome: return FormId::welcome;
    case ModelWindow::main: return FormId::main;
    case ModelWindow::change: return FormId::change;
    case ModelWindow::Rec: return FormId::Rec;
    case ModelWindow::abt: return FormId::abt;
    }
    return FormId::main;
}

// The real program, with fake players and a recording opener, driven as a
// user would drive it.
class RealWindows {
public:
    // Starts the program exactly as the splash tests do, so the splash is the first visible
    // window.
    RealWindows() { app.forms->run([this] { app.forms->start(); }); }

    void apply(const WindowEvent& e);
    WindowsSnapshot snapshot() const;
    bool ended() const { return app.forms->ended(); }

private:
    // A null result means the form has not been created. The cast relies on formId giving the form
    // of the type named by T.
    template <class T> T* find(ModelWindow w) const
    {
        return static_cast<T*>(app.forms->find(formId(w)));
    }
    // Buttons are numbered from 1, matching the CommandN names.
    QPushButton* button(ModelWindow w, int n) const;
    QListWidget* list(ModelWindow w) const;
    // A form that does not exist yields an empty call list, which is what the model reports for an
    // absent player.
    static QStringList callsOf(PlayerWidget* player) { return player ? fakeOf(*player).calls : QStringList(); }

    TestApp app;
    // How many queued play-state values the last watch tick did not read; reset at the start of
    // every event.
    int unreadWatchValues_ = 0;
};

// Main has seven buttons, change one, Rec five and about two; welcome has none. Any other number,
// or a form not yet created, gives null and the click is skipped.
QPushButton* RealWindows::button(ModelWindow w, int n) const
{
    switch (w) {
    case ModelWindow::main:
        if (auto* f = find<MainForm>(w)) {
            QPushButton* b[] = {f->Command1, f->Command2, f->Command3, f->Command4, f->Command5, f->Command6,
                                f->Command7};
            return n >= 1 && n <= 7 ? b[n - 1] : nullptr;
        }
        break;
    case ModelWindow::change:
        if (auto* f = find<ChangeForm>(w))
            return n == 1 ? f->Command1 : nullptr;
        break;
    case ModelWindow::Rec:
        if (auto* f = find<RecForm>(w)) {
            QPushButton* b[] = {f->Command1, f->Command2, f->Command3, f->Command4, f->Command5};
            return n >= 1 && n <= 5 ? b[n - 1] : nullptr;
        }
        break;
    case ModelWindow::abt:
        if (auto* f = find<AbtForm>(w))
            return n == 1 ? f->Command1 : n == 2 ? f->Command2 : nullptr;
        break;
    case ModelWindow::welcome:
        break;
    }
    return nullptr;
}

// Only change and Rec have a list; every other window gives null, so their select and double-click
// events do nothing.
QListWidget* RealWindows::list(ModelWindow w) const
{
    if (w == ModelWindow::change)
        if (auto* f = find<ChangeForm>(w))
            return f->List1;
    if (w == ModelWindow::Rec)
        if (auto* f = find<RecForm>(w))
            return f->List1;
    return nullptr;
}

// Turns one event into what a user or a timer would do. Events aimed at a missing, hidden or
// disabled target are dropped, as the row "events for windows not on screen do nothing" expects.
void RealWindows::apply(const WindowEvent& e)
{
    // Reset first, so the snapshot after any event, even a dropped one, reports only what this
    // event left unread.
    unreadWatchValues_ = 0;
    Windows& forms = *app.forms;
    // Once the program has ended, events go nowhere; SideBySide starts a new run before the next
    // one.
    if (forms.ended())
        return;
    using K = WindowEvent::Kind;
    switch (e.kind) {
    case K::Click: {
        // What a user cannot see or press is not pressed.
        QPushButton* b = button(e.window, e.control);
        // Only buttons the user could see and press are clicked.
        if (b && b->isVisible() && b->isEnabled())
            QTest::mouseClick(b, Qt::LeftButton);
        return;
    }
    case K::Select:
    case K::DoubleClick: {
        QListWidget* l = list(e.window);
        // A row the list does not have, for example 113 in a nine-row list, is dropped rather than
        // clicked.
        if (!l || !l->isVisible() || !l->isEnabled() || e.row < 0 || e.row >= l->count())
            return;
        QListWidgetItem* item = l->item(e.row);
        // Scrolling first puts the item's rectangle inside the viewport, so the click at its
        // centre lands on the item.
        l->scrollToItem(item);
        QWidget* viewport = l->viewport();
        const QPoint at = l->visualItemRect(item).center();
        // The first click selects the row, as a real user's would before a double click.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        if (e.kind == K::DoubleClick) {
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            // The handler may have hidden the window or disabled the list;
            // then the release goes nowhere.
            if (viewport->isVisible() && viewport->isEnabled())
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        }
        return;
    }
    case K::Close:
        // A close box can only be used on a window on screen; close goes through the form's close
        // handling.
        if (Form* f = forms.find(formId(e.window)); f && f->isVisible())
            f->close();
        return;
    case K::WatchTick:
        // A watch tick happens only while the watch timer runs. The slot is called directly
        // instead of waiting for the timer.
        if (auto* rec = find<RecForm>(ModelWindow::Rec); rec && rec->ifstoped->isActive()) {
            FakeEngine& player = fakeOf(*rec->RecPlayer);
            // The state is set to Playing, and the tick's two reads are then served from nextReads
            // in order.
            player.state = PlayState::Playing;
            player.nextReads.assign({PlayState(e.firstRead), PlayState(e.secondRead)});
            forms.run([rec] { rec->ifstoped_Timer(); });
            // A tick that reads the state twice leaves 0 here. One that reads once leaves 1, which
            // differs from the expected 0.
            unreadWatchValues_ = int(player.nextReads.size());
            // Clearing stops leftover values from being served to reads made later by other
            // events.
            player.nextReads.clear();
        }
        return;
    case K::BlinkTick:
        // Like the watch, the blink and splash slots are called only while their timers run,
        // matching what a real timeout could do.
        if (auto* rec = find<RecForm>(ModelWindow::Rec); rec && rec->Timer1->isActive())
            forms.run([rec] { rec->Timer1_Timer(); });
        return;
    case K::SplashTick:
        if (auto* welcome = find<WelcomeForm>(ModelWindow::welcome); welcome && welcome->Timer1->isActive())
            forms.run([welcome] { welcome->Timer1_Timer(); });
        return;
    }
}

// Everything observable becomes one named entry. Absent windows give fixed defaults: -2 for a
// current row, which is not the -1 a list reports with no current row, empty text, and false.
WindowsSnapshot RealWindows::snapshot() const
{
    WindowsSnapshot s;
    const std::initializer_list<ModelWindow> all = {ModelWindow::welcome, ModelWindow::main, ModelWindow::change,
                                                    ModelWindow::Rec, ModelWindow::abt};
    s.add(QStringLiteral("program ended (quit code)"), app.quitCode);
    QStringList visible, existing;
    for (ModelWindow w : all) {
        if (const Form* f = app.forms->find(formId(w))) {
            existing << windowName(w);
            if (f->isVisible())
                visible << windowName(w);
        }
    }
    // More than one visible window shows as names joined with '+', for example "main+Rec", so the
    // model can say exactly which ones are visible.
    s.add(QStringLiteral("visible window"), visible.isEmpty() ? QStringLiteral("none") : visible.join(QLatin1Char('+')));
    s.add(QStringLiteral("windows created"), existing);

    const auto* welcome = find<WelcomeForm>(ModelWindow::welcome);
    s.add(QStringLiteral("welcome.Timer1 on"), welcome && welcome->Timer1->isActive());
    s.add(QStringLiteral("welcome.player calls"), callsOf(welcome ? welcome->player : nullptr));
    const auto* main = find<MainForm>(ModelWindow::main);
    s.add(QStringLiteral("main.player calls"), callsOf(main ? main->player : nullptr));

    // Rows are sorted so that the order in which selectedItems returns them does not cause a
    // difference.
    const auto selectedRows = [](const QListWidget* l) {
        QList<int> rows;
        for (const QListWidgetItem* item : l->selectedItems())
            rows << l->row(item);
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (int r : rows)
            out << QString::number(r);
        return out;
    };
    const auto* change = find<ChangeForm>(ModelWindow::change);
    s.add(QStringLiteral("change.List1 current row"), change ? change->List1->currentRow() : -2);
    s.add(QStringLiteral("change.List1 selected rows"), change ? selectedRows(change->List1) : QStringList());

    const auto* rec = find<RecForm>(ModelWindow::Rec);
    s.add(QStringLiteral("Rec.Command4 caption"), rec ? rec->Command4->text() : QString());
    s.add(QStringLiteral("Rec.List1 enabled"), rec && rec->List1->isEnabled());
    // isHidden reads the button's own flag. It is therefore reported even while the whole Rec
    // window is hidden, when isVisible would be false anyway.
    s.add(QStringLiteral("Rec.Command5 visible"), rec && !rec->Command5->isHidden());
    s.add(QStringLiteral("Rec.List1 current row"), rec ? rec->List1->currentRow() : -2);
    s.add(QStringLiteral("Rec.List1 selected rows"), rec ? selectedRows(rec->List1) : QStringList());
    s.add(QStringLiteral("Rec.Label1"), rec ? rec->Label1->text() : QString());
    s.add(QStringLiteral("Rec.Label2"), rec ? rec->Label2->text() : QString());
    s.add(QStringLiteral("Rec.ReallyURL"), rec ? rec->ReallyURL->text() : QString());
    s.add(QStringLiteral("Rec.ifstoped on"), rec && rec->ifstoped->isActive());
    s.add(QStringLiteral("Rec.Timer1 on"), rec && rec->Timer1->isActive());
    s.add(QStringLiteral("Rec.BlinkCount"), rec ? rec->BlinkCount : 0);
    s.add(QStringLiteral("Rec.note visible"), rec && !rec->note->isHidden());
    s.add(QStringLiteral("Rec.RecPlayer calls"), callsOf(rec ? rec->RecPlayer : nullptr));

    // The command lines the fake opener received, in order.
    s.add(QStringLiteral("opener command lines"), app.starter->commandLines);
    s.add(QStringLiteral("failures shown"), app.failures);
    s.add(QStringLiteral("notices shown"), app.notices);
    s.add(unreadField, unreadWatchValues_);
    return s;
}

// The model gets the test hosts, the application directory and the catalogue's display names, so
// it can predict the addresses and captions shown.
WindowModel::Inputs modelInputs()
{
    return {testHosts(), QCoreApplication::applicationDirPath(), Catalogue::displayNames()};
}

// One model and one real program, side by side; a new pair for each program
// run, once the last one has ended.
class SideBySide {
public:
    explicit SideBySide(WindowModel::Options options) : options_(options) {}

    // True when a new program run began here.
    bool beginRunIfEnded()
    {
        // The model's ended state decides; the real program is replaced only once the model's run
        // is over too.
        if (model_ && !model_->ended())
            return false;
        // Resetting first destroys the old program before the new one is built. Assigning directly
        // would build the new TestApp while the old one still existed.
        real_.reset();
        real_ = std::make_unique<RealWindows>();
        model_ = std::make_unique<WindowModel>(modelInputs(), options_);
        model_->start();
        return true;
    }

    // The differences after the event (and after the start of a run it began).
    QStringList step(const WindowEvent& e)
    {
        QStringList atStart;
        // A run beginning here is compared before the event as well, so a difference at start is
        // reported with its own prefix.
        if (beginRunIfEnded()) {
            atStart = compare();
            for (QString& d : atStart)
                d.prepend(QStringLiteral("at program start: "));
        }
        model_->apply(e);
        real_->apply(e);
        // Differences at program start, if any, come before those after the event.
        return atStart + compare();
    }

    const WindowModel& model() const { return *model_; }

private:
    QStringList compare() const
    {
        WindowsSnapshot expected = model_->snapshot();
        // Keeps the model's snapshot and the real snapshot on the same set of keys.
        expected.add(unreadField, 0);  // a tick reads the play state twice, always
        return WindowsSnapshot::differences(expected, real_->snapshot());
    }

    WindowModel::Options options_;
    std::unique_ptr<WindowModel> model_;
    std::unique_ptr<RealWindows> real_;
};

struct Divergence {
    int index = -1;  // the event after which the difference showed
    QStringList differences;
};

// Plays a fixed sequence on a fresh pair and stops at the first difference. A result of nullopt
// means the whole sequence agreed; knownPaths and shrink both rely on this.
std::optional<Divergence> replay(const std::vector<WindowEvent>& events, WindowModel::Options options)
{
    SideBySide pair(options);
    for (int i = 0; i < int(events.size()); ++i) {
        const QStringList d = pair.step(events[std::size_t(i)]);
        if (!d.isEmpty())
            return Divergence{i, d};
    }
    return std::nullopt;
}

// Random events, mostly ones that the window on screen can take, now and then
// any event at all (which then mostly does nothing).
class EventSource {
public:
    // The same seed gives the same sequence of numbers and, against the same model states, the
    // same events.
    explicit EventSource(quint64 seed) : rng_(seed) {}

    // Events are drawn against the model's state, not the real windows, so both sides always
    // receive the same event.
    WindowEvent next(const WindowModel& m, bool runStart)
    {
        // At the start of a run the splash tick is picked seven times in ten, so most runs get
        // past the splash quickly.
        if (runStart && chance(0.7))
            return WindowEvent::splashTick();
        // One event in 25 is drawn from all kinds and windows, to check that stray events do
        // nothing.
        if (chance(0.04))
            return anyEvent();

        candidates_.clear();
        const auto offer = [this](double weight, WindowEvent e) { candidates_.push_back({weight, e}); };
        using W = ModelWindow;
        // Only the window the model says is visible offers its controls, together with the timers
        // that are running.
        if (const std::optional<W> shown = m.visible()) {
            const W w = *shown;
            switch (w) {
            case W::welcome:
                offer(1, WindowEvent::close(w));
                break;
            case W::main:
                // The four station buttons get weight 1 each and button 5 gets 2. Button 6 and the
                // close box get 0.15, which keeps them rare.
                for (int station = 1; station <= 4; ++station)
                    offer(1, WindowEvent::click(w, station));
                offer(2, WindowEvent::click(w, 5));
                offer(1, WindowEvent::click(w, 7));
                offer(0.15, WindowEvent::click(w, 6));
                offer(0.15, WindowEvent::close(w));
                break;
            case W::change:
                // Rows 0 to 8 are offered for the change list and rows 0 to 113 for the Rec list
                // below.
                offer(2, WindowEvent::select(w, below(9)));
                offer(1, WindowEvent::doubleClick(w, below(9)));
                offer(2, WindowEvent::click(w, 1));
                offer(0.3, WindowEvent::close(w));
                break;
            case W::Rec:
                offer(3, WindowEvent::click(w, 4));
                // List events and the download click are offered only when the model says the list
                // is enabled or the button is visible.
                if (m.recListEnabled()) {
                    offer(2, WindowEvent::select(w, below(114)));
                    offer(1, WindowEvent::doubleClick(w, below(114)));
                }
                if (m.downloadVisible())
                    offer(1, WindowEvent::click(w, 5));
                offer(1, WindowEvent::click(w, 1));
                offer(1, WindowEvent::click(w, 3));
                offer(1, WindowEvent::close(w));
                offer(0.15, WindowEvent::click(w, 2));
                break;
            case W::abt:
                offer(1, WindowEvent::click(w, 1));
                offer(1, WindowEvent::click(w, 2));
                offer(1, WindowEvent::close(w));
                break;
            }
        }
        if (m.splashTimerOn())
            offer(1, WindowEvent::splashTick());
        if (m.watchOn())
            offer(3, WindowEvent::watchTick(read(), read()));
        if (m.blinkOn())
            offer(2, WindowEvent::blinkTick());
        // With no window visible and no timer on, any event at all is drawn.
        if (candidates_.empty())
            return anyEvent();

        double total = 0;
        for (const auto& c : candidates_)
            total += c.first;
        // A weighted pick. With weights 1, 2 and 1 the total is 4, and a unit of 0.6 gives 2.4.
        // The first weight leaves 1.4, which is below 2, so the second candidate is chosen.
        double at = unit() * total;
        for (const auto& c : candidates_) {
            if (at < c.first)
                return c.second;
            at -= c.first;
        }
        // Reached only if rounding leaves at no smaller than the last weight; then the last
        // candidate is taken.
        return candidates_.back().second;
    }

private:
    // A value from 0 to n-1; n must not be 0.
    int below(int n) { return int(rng_() % quint64(n)); }
    // The top 53 bits divided by 2 to the 53rd give an evenly spaced value in [0, 1).
    double unit() { return double(rng_() >> 11) / double(quint64(1) << 53); }
    bool chance(double p) { return unit() < p; }
    // A random entry of watchReads, turned into the number a watch event carries.
    int read() { return numberOf(watchReads[below(int(std::size(watchReads)))]); }

    // Any of the five windows and any of the seven event kinds, each kind with one chance in
    // seven. Controls run from 1 to 7 and rows from 0 to 113.
    WindowEvent anyEvent()
    {
        const ModelWindow w = ModelWindow(below(5));
        switch (below(7)) {
        case 0: return WindowEvent::click(w, 1 + below(7));
        case 1: return WindowEvent::select(w, below(114));
        case 2: return WindowEvent::doubleClick(w, below(114));
        case 3: return WindowEvent::close(w);
        case 4: return WindowEvent::watchTick(read(), read());
        case 5: return WindowEvent::blinkTick();
        default: return WindowEvent::splashTick();
        }
    }

    std::mt19937_64 rng_;
    std::vector<std::pair<double, WindowEvent>> candidates_;
};

struct RandomRun {
    std::vector<WindowEvent> events;  // up to and including the one that diverged
    int runStart = 0;                 // where the program run that diverged began
    std::optional<Divergence> divergence;
    int programRuns = 0;
    // Counted on the model's snapshot, so it shows how many events actually did something.
    int changedSomething = 0;  // events after which the model's state was not the same
};

// Draws and plays count events, starting a new run whenever the last one ended. It returns at the
// first difference, so events then ends with the diverging event.
RandomRun randomRun(quint64 seed, int count, WindowModel::Options options)
{
    RandomRun out;
    EventSource source(seed);
    SideBySide pair(options);
    for (int i = 0; i < count; ++i) {
        // Called before drawing, so the source knows a run has just begun. step's own call then
        // returns false, because the model has just started.
        const bool runStart = pair.beginRunIfEnded();
        if (runStart) {
            out.runStart = i;
            ++out.programRuns;
        }
        // The event is chosen from the model's state before the event.
        out.events.push_back(source.next(pair.model(), runStart));
        const WindowsSnapshot before = pair.model().snapshot();
        const QStringList d = pair.step(out.events.back());
        // The model before and after the event are compared with the same differences function
        // used to compare the two sides.
        if (!WindowsSnapshot::differences(before, pair.model().snapshot()).isEmpty())
            ++out.changedSomething;
        if (!d.isEmpty()) {
            out.divergence = Divergence{i, d};
            return out;
        }
    }
    return out;
}

struct Shrunk {
    std::vector<WindowEvent> events;
    Divergence divergence;
    int replays = 0;
};

// The shortest sequence found that still shows a difference: first the
// program run in which it showed, then delta debugging over what is left
// (removing ever smaller chunks), each accepted candidate cut after the event
// where its own difference showed. The number of replays is bounded.
Shrunk shrink(const RandomRun& run, WindowModel::Options options, int maxReplays = 2000, int maxMs = 90000)
{
    // The whole recorded run is the starting point, kept unless a shorter candidate also diverges.
    Shrunk best{run.events, *run.divergence, 0};
    QElapsedTimer clock;
    clock.start();
    // Any difference counts, not only the original one. The candidate is cut right after the event
    // where its own difference showed, so events after it are dropped.
    const auto tryCandidate = [&](std::vector<WindowEvent> candidate) {
        ++best.replays;
        if (const std::optional<Divergence> d = replay(candidate, options)) {
            candidate.resize(std::size_t(d->index) + 1);
            best.events = std::move(candidate);
            best.divergence = *d;
            return true;
        }
        return false;
    };
    // Shrinking stops after maxReplays replays or maxMs milliseconds, whichever comes first.
    const auto withinBudget = [&] { return best.replays < maxReplays && clock.elapsed() < maxMs; };

    // Each replay begins a fresh program, so events from earlier runs are tried away first. If the
    // diverging run alone shows no difference, best stays the whole run.
    tryCandidate(std::vector<WindowEvent>(run.events.begin() + run.runStart, run.events.end()));

    std::size_t chunks = 2;
    while (best.events.size() >= 2 && withinBudget()) {
        const std::size_t n = best.events.size();
        // The chunk size is rounded up. With 10 events and 3 chunks it is 4, so the cuts are
        // events 0 to 3, 4 to 7, and 8 to 9.
        const std::size_t size = (n + chunks - 1) / chunks;
        bool removed = false;
        for (std::size_t start = 0; start < n && withinBudget(); start += size) {
            // The candidate is best with one chunk left out: the events before start followed by
            // those after the chunk.
            std::vector<WindowEvent> candidate(best.events.begin(), best.events.begin() + std::ptrdiff_t(start));
            candidate.insert(candidate.end(), best.events.begin() + std::ptrdiff_t(qMin(n, start + size)),
                             best.events.end());
            if (tryCandidate(std::move(candidate))) {
                removed = true;
                // After a successful removal the granularity drops by one, but never below 2, and
                // the search restarts on the shorter sequence.
                chunks = qMax<std::size_t>(chunks - 1, 2);
                break;
            }
        }
        if (!removed) {
            // No single event can be removed, so the sequence is as short as this method gets.
            if (size == 1)
                break;  // no single event can go
            // Finer chunks, capped at one event each.
            chunks = qMin(n, chunks * 2);
        }
    }
    return best;
}

QString describe(const std::vector<WindowEvent>& events)
{
    QStringList lines;
    for (std::size_t i = 0; i < events.size(); ++i)
        lines << QStringLiteral("  %1. %2").arg(i + 1).arg(events[i].describe());
    return lines.join(QLatin1Char('\n'));
}

QString report(quint64 seed, const RandomRun& run, const Shrunk& shrunk)
{
    return QStringLiteral("The windows and the model differ. Seed %1 (ZELMIRAN_MODEL_SEED=%1): first after "
                          "random event %2. Shortest sequence found (%3 events, %4 replays), from program "
                          "start:\n%5\nAfter its last event:\n  %6")
        .arg(seed)
        .arg(run.divergence->index + 1)
        .arg(shrunk.events.size())
        .arg(shrunk.replays)
        .arg(describe(shrunk.events), shrunk.divergence.differences.join(QStringLiteral("\n  ")));
}

using E = WindowEvent;
using W = ModelWindow;

// Up to the Rec window, with the chooser's first reciter confirmed.
std::vector<WindowEvent> toRec()
{
    // The splash tick brings up main, button 5 there opens the chooser, and its button 1 confirms
    // the first reciter.
    return {E::splashTick(), E::click(W::main, 5), E::click(W::change, 1)};
}

// a is taken by value, so the caller's vector is left unchanged.
std::vector<WindowEvent> operator+(std::vector<WindowEvent> a, const std::vector<WindowEvent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Needed so QTest columns and QFETCH can hold a whole event sequence.
Q_DECLARE_METATYPE(std::vector<WindowEvent>)

// The offscreen platform cannot raise windows and says so on every show;
// thousands of those lines would hide what matters.
QtMessageHandler previousHandler = nullptr;
// Drops this one exact message and passes every other message to the handler that was installed
// before.
void quietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support raise()"))
        return;
    previousHandler(type, context, message);
}

class WindowModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The handler is installed for the whole test case and the previous one is put back at the
    // end.
    void initTestCase() { previousHandler = qInstallMessageHandler(quietRaise); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    void knownPaths_data();
    void knownPaths();
    void randomEvents();
    void comparisonFindsTheUnmendedWatch();
};

void WindowModelTest::knownPaths_data()
{
    QTest::addColumn<std::vector<WindowEvent>>("events");
    // The model's visible window after the last event, checked by replaying the model alone.
    QTest::addColumn<QString>("visibleAtEnd");  // the model's, as a check of the model itself

    std::vector<WindowEvent> blinkRun;
    // Eight blink ticks in a row, played while the surah is being fetched.
    for (int i = 0; i < 8; ++i)
        blinkRun.push_back(E::blinkTick());

    QTest::newRow("a surah on demand from end to end")
        << (std::vector<WindowEvent>{E::splashTick(), E::click(W::main, 5), E::select(W::change, 4),
                                     E::click(W::change, 1), E::select(W::Rec, 9), E::click(W::Rec, 4)}
            + blinkRun
            + std::vector<WindowEvent>{E::click(W::Rec, 5), E::watchTick(3, 3), E::watchTick(1, 3)})
        << "Rec";
    QTest::newRow("Stop switches the watch off")
        << (toRec() + std::vector<WindowEvent>{E::click(W::Rec, 4), E::click(W::Rec, 4), E::watchTick(1, 1)})
        << "Rec";
    QTest::newRow("one watch tick reads 1 then 10")
        << (toRec() + std::vector<WindowEvent>{E::doubleClick(W::Rec, 113), E::watchTick(1, 10)}) << "Rec";
    QTest::newRow("back while playing, the watch ends it behind main")
        << (toRec() + std::vector<WindowEvent>{E::click(W::Rec, 4), E::click(W::Rec, 3), E::watchTick(1, 0)})
        << "main";
    QTest::newRow("change the reciter while playing")
        << (toRec() + std::vector<WindowEvent>{E::click(W::Rec, 4), E::click(W::Rec, 1), E::doubleClick(W::change, 8),
                                               E::click(W::Rec, 4)})
        << "Rec";
    // Found by the random walk: the blink went on with the notice shown while
    // Rec was hidden, so the notice came back in the wrong phase.
    QTest::newRow("blink tick while Rec is hidden")
        << (toRec() + std::vector<WindowEvent>{E::click(W::Rec, 4), E::close(W::Rec), E::blinkTick()})
        << "main";
    QTest::newRow("about and back while a station plays")
        << std::vector<WindowEvent>{E::splashTick(), E::click(W::main, 3), E::click(W::main, 7),
                                    E::click(W::abt, 1), E::click(W::main, 7), E::close(W::abt)}
        << "main";
    QTest::newRow("Rec's close box, then the list and a hidden download button")
        << (toRec() + std::vector<WindowEvent>{E::close(W::Rec), E::click(W::main, 5), E::close(W::change),
                                               E::click(W::change, 1), E::click(W::Rec, 5)})
        << "Rec";
    // No splash tick comes first, so every event but the two splash ticks targets a window that is
    // not on screen or a timer that is off.
    QTest::newRow("events for windows not on screen do nothing")
        << std::vector<WindowEvent>{E::click(W::main, 1), E::close(W::welcome), E::select(W::Rec, 3),
                                    E::blinkTick(), E::watchTick(1, 10), E::splashTick(), E::click(W::abt, 2),
                                    E::splashTick()}
        << "main";
    QTest::newRow("exit from Rec, then a new run, then main's close box")
        << (toRec() + std::vector<WindowEvent>{E::click(W::Rec, 4), E::click(W::Rec, 2), E::splashTick(),
                                               E::close(W::main)})
        << "none";
}

void WindowModelTest::knownPaths()
{
    QFETCH(std::vector<WindowEvent>, events);
    QFETCH(QString, visibleAtEnd);
    // Default options, so the mended model is what the real windows must match.
    const std::optional<Divergence> d = replay(events, {});
    QVERIFY2(!d, d ? qPrintable(QStringLiteral("after event %1 of\n%2\n  %3")
                                    .arg(d->index + 1)
                                    .arg(describe(events), d->differences.join(QStringLiteral("\n  "))))
                   : "");
    std::optional<WindowModel> model;
    for (const WindowEvent& e : events) {
        // A new model whenever the previous run ended, just as SideBySide starts a new pair.
        if (!model || model->ended()) {
            model.emplace(modelInputs(), WindowModel::Options{});
            model->start();
        }
        model->apply(e);
    }
    QCOMPARE(model->visible() ? windowName(*model->visible()) : QStringLiteral("none"), visibleAtEnd);
}

void WindowModelTest::randomEvents()
{
    // Environment values override the defaults, so a failing seed can be replayed exactly.
    const quint64 seed = envNumber("ZELMIRAN_MODEL_SEED", defaultSeed);
    const int count = int(envNumber("ZELMIRAN_MODEL_EVENTS", defaultEvents));
    qInfo("seed %llu, %d events (ZELMIRAN_MODEL_SEED, ZELMIRAN_MODEL_EVENTS)", seed, count);
    QElapsedTimer clock;
    clock.start();
    const RandomRun run = randomRun(seed, count, {});
    qInfo("%d events (%d of them changed something) in %d program runs, %lld ms", int(run.events.size()),
          run.changedSomething, run.programRuns, clock.elapsed());
    if (run.divergence) {
        // Shrinking runs only after a difference, and its report becomes the failure message.
        const Shrunk shrunk = shrink(run, {});
        QFAIL(qPrintable(report(seed, run, shrunk)));
    }
    // Without a difference, every requested event was played.
    QCOMPARE(int(run.events.size()), count);
}

void WindowModelTest::comparisonFindsTheUnmendedWatch()
{
    // A model whose Stop leaves the watch on must be caught, and shrunk to the
    // few steps that show it: to Rec, Play, Stop.
    WindowModel::Options unmended;
    // With this option off, the model predicts that the watch stays on after Stop while the real
    // windows switch it off, so the two must differ.
    unmended.watchOffOnStop = false;
    const RandomRun run = randomRun(defaultSeed, defaultEvents, unmended);
    QVERIFY(run.divergence);
    const Shrunk shrunk = shrink(run, unmended);
    // The report is printed even though this test passes, to show what a shrunk failure looks
    // like.
    qInfo("%s", qPrintable(report(defaultSeed, run, shrunk)));
    // Six events at most: the three of toRec, then Play, Stop and perhaps one more.
    QVERIFY(shrunk.events.size() <= 6);
    QVERIFY(shrunk.divergence.differences.join(QLatin1Char('\n')).contains(QStringLiteral("Rec.ifstoped on")));
    // The shrunk sequence shows it again, and the mended model agrees with the windows on it.
    QVERIFY(replay(shrunk.events, unmended));
    // Under the mended model the same events show no difference, so the difference comes from the
    // option alone.
    QVERIFY(!replay(shrunk.events, {}));
}

QTEST_MAIN(WindowModelTest)
#include "test_window_model.moc"
