/*
 * Owns the five windows, each made on demand by reference() and recorded in creationOrder_, which
 * sets both the search order of visibleForm and the reverse order of destruction. Every event
 * handler goes through run(). Once the program has ended, run() does nothing; it swallows the
 * ProgramEnded thrown by endProgram and turns any other exception into fail().
 */
#include "app/Forms.h"

#include <QApplication>
#include <QIcon>
#include <exception>
#include <stdexcept>

#include "app/AppContext.h"
#include "app/Form.h"
#include "media/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

// The pictures are compiled into the core library, a static one: naming its
// resources here links them into every program that has windows.
static void loadAssets() { Q_INIT_RESOURCE(assets); }

Forms::Forms(AppContext& context) : context_(context)
{
    loadAssets();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));  // one for every window
}

Forms::~Forms()
{
    // Windows go in the reverse order of their creation; each takes its
    // player with it.
    for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) {
        Form* form = *it;
        // Matching the pointer finds the owning slot, and resetting that slot destroys the window.
        if (form == welcome_.get()) welcome_.reset();
        else if (form == main_.get()) main_.reset();
        else if (form == change_.get()) change_.reset();
        else if (form == rec_.get()) rec_.reset();
        else if (form == abt_.get()) abt_.reset();
    }
}

template <class T> T& Forms::reference(std::unique_ptr<T>& slot)
{
    if (!slot) {
        // The slot is filled and recorded before Form_Load runs. A Form_Load that refers to its
        // own window therefore gets this one instead of making a second, and a Form_Load that
        // throws still leaves the window registered for destruction.
        slot = std::make_unique<T>(*this);
        creationOrder_.push_back(slot.get());
        slot->Form_Load();
    }
    return *slot;
}

WelcomeForm& Forms::welcome() { return reference(welcome_); }
MainForm& Forms::main() { return reference(main_); }
ChangeForm& Forms::change() { return reference(change_); }
RecForm& Forms::Rec() { return reference(rec_); }
AbtForm& Forms::abt() { return reference(abt_); }

Form* Forms::find(FormId id) const
{
    switch (id) {
    case FormId::welcome: return welcome_.get();
    case FormId::main: return main_.get();
    case FormId::change: return change_.get();
    case FormId::Rec: return rec_.get();
    case FormId::abt: return abt_.get();
    }
    return nullptr;
}

Form* Forms::visibleForm() const
{
    // When several windows are shown, the earliest-created visible one is returned.
    for (Form* form : creationOrder_)
        if (form->isVisible())
            return form;
    return nullptr;
}

void Forms::show(Form& form) { form.showForm(); }
void Forms::hide(Form& form) { form.hideForm(); }

void Forms::start()
{
    show(welcome());
}

void Forms::endProgram()
{
    ended_ = true;
    for (Form* form : creationOrder_)
        form->hide();
    if (context_.quit)
        context_.quit(0);
    // Unwinds the calling handler up to run(), and the ended_ flag set above turns every later
    // handler into a no-op.
    throw ProgramEnded{};
}

void Forms::fail(const QString& what)
{
    // Unlike endProgram, nothing is thrown and the windows are not hidden; the flag alone stops
    // further handlers.
    ended_ = true;
    if (context_.showFailure)
        context_.showFailure(what);
    if (context_.quit)
        context_.quit(1);
}

void Forms::run(const std::function<void()>& handler)
{
    if (ended_)
        return;
    try {
        handler();
    } catch (const ProgramEnded&) {
        // The program is ending; nothing more of this handler runs.
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QStringLiteral("Unknown error"));
    }
}

void Forms::startProgram(const QString& commandLine)
{
    // A missing starter counts the same as one whose start returns false: the notice is shown and
    // the caller goes on.
    const bool started = context_.starter && context_.starter->start(commandLine);
    if (!started && context_.showNotice)
        context_.showNotice(QStringLiteral("تعذّر فتح الرابط: لا يوجد برنامج لفتح صفحات الإنترنت على هذا الجهاز."));
}

PlayerWidget* Forms::createPlayer(const PlayerSettings& settings, QWidget* parent)
{
    // A missing factory, or one that returns null, throws. Inside run() that becomes a failure
    // report and exit code 1.
    std::unique_ptr<MediaEngine> engine = context_.makeEngine ? context_.makeEngine(settings) : nullptr;
    if (!engine)
        throw std::runtime_error("The media player could not be created.");
    return new PlayerWidget(std::move(engine), settings, parent);
}
