// The reference model of the windows. Each handler is the list of steps of
// the move table and of Rec's state table, in their order; the state is a few
// plain values per window.
#include "WindowModel.h"

namespace {

// The same two captions as RecForm's. rec_.caption holds one of them, and it is the model's
// Idle/Playing state.
const QString playCaption = QStringLiteral("تشغيل");
const QString stopCaption = QStringLiteral("إيقاف");
// At creation, Rec's prompt ends in two spaces. Once the chooser writes it, the prompt is
// promptPrefix plus the reciter's name: one space, then the name.
const QString promptAtCreation = QStringLiteral("من فضلك اختار السورة للـشيخ  ");  // two spaces
const QString promptPrefix = QStringLiteral("من فضلك اختار السورة للـشيخ ");       // one space
// The texts the two hidden labels hold at creation, before the chooser writes a folder or a surah
// is started.
const QString folderPlaceholder = QStringLiteral("CHick URL");
const QString addressPlaceholder = QStringLiteral("ReallyURl");

constexpr int folderNumbers[9] = {21, 45, 57, 99, 147, 47, 133, 144, 82};
// Rec's list rows run from 0 to 113.
constexpr int surahCount = 114;

// The two values watchTick acts on: the first read is compared with stopped, the second with
// ready.
constexpr int stopped = 1;
constexpr int ready = 10;

const QString stop = QStringLiteral("stop");
// An entry in a player's call log. For example, url("x") gives "URL=x", and a stop is logged as
// "stop".
QString url(const QString& address) { return QStringLiteral("URL=") + address; }

}  // namespace

QString windowName(ModelWindow window)
{
    switch (window) {
    case ModelWindow::welcome: return QStringLiteral("welcome");
    case ModelWindow::main: return QStringLiteral("main");
    case ModelWindow::change: return QStringLiteral("change");
    case ModelWindow::Rec: return QStringLiteral("Rec");
    case ModelWindow::abt: return QStringLiteral("abt");
    }
    return QString();
}

QString WindowEvent::describe() const
{
    const QString w = windowName(window);
    switch (kind) {
    case Kind::Click: return QStringLiteral("%1.Command%2 click").arg(w).arg(control);
    case Kind::Select: return QStringLiteral("%1.List1 select row %2").arg(w).arg(row);
    case Kind::DoubleClick: return QStringLiteral("%1.List1 double-click row %2").arg(w).arg(row);
    case Kind::Close: return QStringLiteral("%1 close box").arg(w);
    case Kind::WatchTick:
        return QStringLiteral("Rec.ifstoped tick, playState reads %1 then %2").arg(firstRead).arg(secondRead);
    case Kind::BlinkTick: return QStringLiteral("Rec.Timer1 tick");
    case Kind::SplashTick: return QStringLiteral("welcome.Timer1 tick");
    }
    return QString();
}

// Stores a list as one value: {"a", "b"} becomes "[a | b]", and an empty list becomes "[]".
void WindowsSnapshot::add(const QString& name, const QStringList& values)
{
    add(name, QLatin1Char('[') + values.join(QStringLiteral(" | ")) + QLatin1Char(']'));
}

// Compares the two snapshots field by field, by position, so both must add their fields in the
// same order. The shorter one is padded with empty pairs, so an extra field is reported, under the
// name from whichever side has it.
QStringList WindowsSnapshot::differences(const WindowsSnapshot& model, const WindowsSnapshot& windows)
{
    QStringList out;
    const qsizetype n = qMax(model.fields.size(), windows.fields.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto m = i < model.fields.size() ? model.fields[i] : std::pair<QString, QString>();
        const auto w = i < windows.fields.size() ? windows.fields[i] : std::pair<QString, QString>();
        if (m != w)
            out << QStringLiteral("%1: model %2, windows %3")
                       .arg(m.first.isEmpty() ? w.first : m.first, m.second, w.second);
    }
    return out;
}

WindowModel::WindowModel(Inputs inputs, Options options) : in_(std::move(inputs)), options_(options) {}

// Buttons are numbered from 1 up to this count. clickable rejects any number outside that range.
int WindowModel::buttonCount(ModelWindow w)
{
    switch (w) {
    case ModelWindow::welcome: return 0;
    case ModelWindow::main: return 7;
    case ModelWindow::change: return 1;
    case ModelWindow::Rec: return 5;
    case ModelWindow::abt: return 2;
    }
    return 0;
}

// Zero for windows with no list, so apply's row bound rejects every row there.
int WindowModel::listCount(ModelWindow w)
{
    switch (w) {
    case ModelWindow::change: return 9;
    case ModelWindow::Rec: return surahCount;
    default: return 0;
    }
}

// Gives the same address the live player is expected to receive for station 1 to 4. Any other
// number gives an empty string.
QString WindowModel::stationAddress(int station) const
{
    const Hosts& h = in_.hosts;
    switch (station) {
    case 1: return QStringLiteral("mms://") + h.station1 + QStringLiteral("/quran2");
    case 2: return QStringLiteral("mms://") + h.station2 + QStringLiteral(":8088/QuranRadio");
    case 3: return QStringLiteral("http://") + h.station3 + QStringLiteral("/winlive/Quran_Karimb.wvx");
    case 4: return QStringLiteral("http://") + h.station4 + QStringLiteral("/halvet_radio.ram");
    }
    return QString();
}

// row must be 0 to 8. changeConfirm passes change_.row, which apply keeps below listCount(change).
QString WindowModel::folderAddress(int row) const
{
    return QStringLiteral("http://") + in_.hosts.archive + QStringLiteral("/quran3/")
           + QString::number(folderNumbers[row]) + QLatin1Char('/');
}

// Window registry ------------------------------------------------------------

void WindowModel::reference(ModelWindow w)
{
    // Sets up a window only on its first reference, as the registry creates a window and runs its
    // Form_Load the first time it is asked for. Later references change nothing.
    if (created_[int(w)])
        return;
    created_[int(w)] = true;
    switch (w) {
    case ModelWindow::welcome:
        // Its timer counts from creation; Form_Load starts the start sound.
        splash_.timerOn = true;
        splash_.calls << url(in_.programDir + QStringLiteral("/start.wav"));
        break;
    case ModelWindow::main:
    case ModelWindow::abt:
        break;  // no Form_Load
    case ModelWindow::change:
        change_.row = 0;
        break;
    case ModelWindow::Rec:
        rec_.caption = playCaption;
        rec_.listEnabled = true;
        rec_.downloadVisible = false;
        rec_.label1 = promptAtCreation;
        rec_.label2 = folderPlaceholder;
        rec_.reallyUrl = addressPlaceholder;
        // Form_Load selects the first surah.
        rec_.row = 0;  // Form_Load
        break;
    }
}

// At most one window is visible. Showing a window references it first, so its first show also
// creates it.
void WindowModel::show(ModelWindow w)
{
    reference(w);
    visible_ = w;
}

// Hiding a window that is not the visible one leaves the visible window as it is.
void WindowModel::hide(ModelWindow w)
{
    if (visible_ == w)
        visible_.reset();
}

// Throws Ended, which apply catches, so no step after an endProgram call ever runs.
void WindowModel::endProgram()
{
    ended_ = true;
    quitCode_ = 0;
    visible_.reset();
    throw Ended{};
}

void WindowModel::start()
{
    show(ModelWindow::welcome);
}

// What a user can reach ------------------------------------------------------

bool WindowModel::clickable(ModelWindow w, int button) const
{
    if (visible_ != w || button < 1 || button > buttonCount(w))
        return false;
    if (w == ModelWindow::Rec && button == 5)
        return rec_.downloadVisible;
    return true;  // every other button is visible and enabled for good
}

bool WindowModel::listUsable(ModelWindow w) const
{
    if (visible_ != w)
        return false;
    if (w == ModelWindow::change)
        return true;
    if (w == ModelWindow::Rec)
        return rec_.listEnabled;
    return false;
}

void WindowModel::apply(const WindowEvent& e)
{
    // Once the program has ended, every later event is ignored.
    if (ended_)
        return;
    using K = WindowEvent::Kind;
    try {
        switch (e.kind) {
        case K::Click:
            // A click the user could not make, on a hidden window or a hidden button, changes
            // nothing.
            if (!clickable(e.window, e.control))
                return;
            switch (e.window) {
            case ModelWindow::main: mainClick(e.control); break;
            case ModelWindow::change: changeConfirm(); break;
            case ModelWindow::Rec: recClick(e.control); break;
            case ModelWindow::abt: abtClick(e.control); break;
            case ModelWindow::welcome: break;
            }
            return;
        case K::Select:
        case K::DoubleClick:
            // Rows outside 0 to listCount-1, or a list that is disabled or not visible, leave the
            // state untouched.
            if (!listUsable(e.window) || e.row < 0 || e.row >= listCount(e.window))
                return;
            if (e.window == ModelWindow::change)
                change_.row = e.row;
            else
                rec_.row = e.row;
            if (e.kind == K::DoubleClick) {
                // A double click presses the window's button from code.
                if (e.window == ModelWindow::change)
                    changeConfirm();
                else
                    recToggle();
            }
            return;
        case K::Close:
            if (visible_ != e.window)
                return;
            switch (e.window) {
            // endProgram throws, so the Rec case below is never reached from main.
            case ModelWindow::main: endProgram();  // ends the program like its exit button
            case ModelWindow::Rec: recClose(); break;
            case ModelWindow::abt: abtClick(2); break;  // does what its back button does
            case ModelWindow::welcome:
            case ModelWindow::change: break;  // no close box: nothing happens
            }
            return;
        case K::WatchTick:
            // A tick counts only while Rec exists and that timer is on; otherwise it is dropped.
            if (created_[int(ModelWindow::Rec)] && rec_.watchOn)
                watchTick(e.firstRead, e.secondRead);
            return;
        case K::BlinkTick:
            if (created_[int(ModelWindow::Rec)] && rec_.blinkOn)
                blinkTick();
            return;
        case K::SplashTick:
            if (created_[int(ModelWindow::welcome)] && splash_.timerOn)
                splashTimer();
            return;
        }
    } catch (const Ended&) {
        // The rest of the handler does not run.
    }
}

// welcome --------------------------------------------------------------------

void WindowModel::splashTimer()
{
    // The splash player is stopped and disabled before main is shown, and the splash timer is
    // switched off after that.
    splash_.calls << stop << QStringLiteral("enabled=false");
    hide(ModelWindow::welcome);
    show(ModelWindow::main);
    splash_.timerOn = false;
}

// main -----------------------------------------------------------------------

void WindowModel::mainClick(int button)
{
    switch (button) {
    case 1:
    case 2:
    case 3:
    case 4:
        main_.calls << stop << url(stationAddress(button));
        break;
    case 5:  // recordings
        main_.calls << stop;
        hide(ModelWindow::main);
        show(ModelWindow::change);
        break;
    case 6:  // exit
        // endProgram throws, so case 7 is not reached from here.
        endProgram();
    case 7:  // about: the station plays on
        hide(ModelWindow::main);
        show(ModelWindow::abt);
        break;
    }
}

// change ---------------------------------------------------------------------

void WindowModel::changeConfirm()
{
    // The prompt's write is the first reference to Rec.
    reference(ModelWindow::Rec);
    // QStringList::value gives an empty string for a row with no name, which leaves only the
    // prefix. The order is that of the chooser: prompt, hide, folder, show.
    rec_.label1 = promptPrefix + in_.reciterNames.value(change_.row);
    hide(ModelWindow::change);
    rec_.label2 = folderAddress(change_.row);
    show(ModelWindow::Rec);
}

// Rec ------------------------------------------------------------------------

void WindowModel::recToggle()
{
    // The caption is read once, so a single call takes exactly one branch.
    const QString caption = rec_.caption;
    if (caption == playCaption) {
        rec_.calls << stop;
        rec_.listEnabled = false;
        rec_.caption = stopCaption;
        rec_.downloadVisible = true;
        recPlaySurah();
        // Both timers are set on; a blink run that is already going keeps its count.
        rec_.blinkOn = true;  // a run already going on keeps its count
        rec_.watchOn = true;
    } else if (caption == stopCaption) {
        rec_.calls << stop;
        rec_.caption = playCaption;
        rec_.listEnabled = true;
        rec_.downloadVisible = false;
        // With this option set, Stop also switches the watch off, as RecForm's Command4_Click
        // does; without it, the watch stays on.
        if (options_.watchOffOnStop)
            rec_.watchOn = false;
    }
}

void WindowModel::recPlaySurah()
{
    // The surah number is row + 1, padded to three digits: row 4 gives "005" and the address
    // label2 + "005.mp3", while row 113 gives "114".
    QString number = QString::number(rec_.row + 1);
    while (number.size() < 3)
        number.prepend(QLatin1Char('0'));
    rec_.reallyUrl = rec_.label2 + number + QStringLiteral(".mp3");
    rec_.calls << url(rec_.reallyUrl);
}

void WindowModel::recBack()
{
    rec_.calls << stop;
    hide(ModelWindow::Rec);
    show(ModelWindow::main);
}

// Logs two stops: one from Form_Unload and one from the back path it then takes.
void WindowModel::recClose()
{
    rec_.calls << stop;
    recBack();
}

void WindowModel::recClick(int button)
{
    switch (button) {
    case 1:  // change the reciter
        // This stop is logged before the toggle. From Playing, the toggle's Stop branch logs one
        // more.
        rec_.calls << stop;
        if (rec_.caption == stopCaption)
            recToggle();
        hide(ModelWindow::Rec);
        show(ModelWindow::change);
        break;
    case 2:  // exit
        rec_.calls << stop;
        // endProgram throws, so case 3 is not reached from here.
        endProgram();
    case 3:
        recBack();
        break;
    case 4:
        recToggle();
        break;
    case 5:  // download
        // Uses the address of the surah started last, or the placeholder if none was ever started.
        commandLines_ << QStringLiteral("explorer.exe ") + rec_.reallyUrl;
        break;
    }
}

void WindowModel::watchTick(int firstRead, int secondRead)
{
    if (firstRead == stopped) {
        recToggle();
        rec_.watchOn = false;
    }
    if (secondRead == ready) {
        recToggle();
        rec_.watchOn = false;
    }
}

void WindowModel::blinkTick()
{
    // Each tick flips the notice. On the eighth, the notice is forced visible, the timer goes off
    // and the count returns to 0 for the next run.
    rec_.noteVisible = !rec_.noteVisible;
    ++rec_.blinkCount;
    if (rec_.blinkCount == 8) {
        rec_.noteVisible = true;
        rec_.blinkOn = false;
        rec_.blinkCount = 0;
    }
}

// abt ------------------------------------------------------------------------

void WindowModel::abtClick(int button)
{
    // Button 1 also logs the forum's address for the opener. Both buttons, and the close box, then
    // go back to main.
    if (button == 1)
        commandLines_ << QStringLiteral("explorer.exe http://") + in_.hosts.forum + QStringLiteral("/vb");
    hide(ModelWindow::abt);
    show(ModelWindow::main);
}

// What is compared -----------------------------------------------------------

WindowsSnapshot WindowModel::snapshot() const
{
    // The fields are added in a fixed order, which differences relies on. A window not yet created
    // reports -2 for its rows, empty texts and false flags.
    WindowsSnapshot s;
    s.add(QStringLiteral("program ended (quit code)"), quitCode_);
    s.add(QStringLiteral("visible window"), visible_ ? windowName(*visible_) : QStringLiteral("none"));
    QStringList existing;
    for (ModelWindow w : {ModelWindow::welcome, ModelWindow::main, ModelWindow::change, ModelWindow::Rec,
                          ModelWindow::abt})
        if (created_[int(w)])
            existing << windowName(w);
    s.add(QStringLiteral("windows created"), existing);

    s.add(QStringLiteral("welcome.Timer1 on"), splash_.timerOn);
    s.add(QStringLiteral("welcome.player calls"), splash_.calls);
    s.add(QStringLiteral("main.player calls"), main_.calls);

    const bool change = created_[int(ModelWindow::change)];
    s.add(QStringLiteral("change.List1 current row"), change ? change_.row : -2);
    s.add(QStringLiteral("change.List1 selected rows"), change ? QStringList{QString::number(change_.row)} : QStringList());

    const bool rec = created_[int(ModelWindow::Rec)];
    s.add(QStringLiteral("Rec.Command4 caption"), rec ? rec_.caption : QString());
    s.add(QStringLiteral("Rec.List1 enabled"), rec && rec_.listEnabled);
    s.add(QStringLiteral("Rec.Command5 visible"), rec && rec_.downloadVisible);
    s.add(QStringLiteral("Rec.List1 current row"), rec ? rec_.row : -2);
    s.add(QStringLiteral("Rec.List1 selected rows"), rec ? QStringList{QString::number(rec_.row)} : QStringList());
    s.add(QStringLiteral("Rec.Label1"), rec ? rec_.label1 : QString());
    s.add(QStringLiteral("Rec.Label2"), rec ? rec_.label2 : QString());
    s.add(QStringLiteral("Rec.ReallyURL"), rec ? rec_.reallyUrl : QString());
    s.add(QStringLiteral("Rec.ifstoped on"), rec && rec_.watchOn);
    s.add(QStringLiteral("Rec.Timer1 on"), rec && rec_.blinkOn);
    s.add(QStringLiteral("Rec.BlinkCount"), rec ? rec_.blinkCount : 0);
    s.add(QStringLiteral("Rec.note visible"), rec && rec_.noteVisible);
    // Reported whether or not Rec exists; it stays empty until Rec logs a call.
    s.add(QStringLiteral("Rec.RecPlayer calls"), rec_.calls);

    s.add(QStringLiteral("opener command lines"), commandLines_);
    // The model never shows a failure or a notice, so these two lists are always empty.
    s.add(QStringLiteral("failures shown"), QStringList());
    s.add(QStringLiteral("notices shown"), QStringList());
    return s;
}
