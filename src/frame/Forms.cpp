/*
 * Implements the window registry. form() creates each window lazily through the subclass's
 * create(). creationOrder_ then drives lookups, the player list and destruction. Every event
 * handler goes through run(), which turns an escaping exception into a failure report. Both
 * endProgram and fail set ended_, after which run() ignores all handlers.
 */
#include "frame/Forms.h"

#include <QApplication>
#include <QIcon>
#include <exception>

#include "frame/AppContext.h"
#include "frame/Form.h"

// The pictures are compiled into the core library, a static one: naming its
// resources here links them into every program that has windows.
static void loadAssets() { Q_INIT_RESOURCE(assets); }

Forms::Forms(AppContext& context) : context_(context)
{
    // Resources must be registered before the icon is read from ":/icon.png".
    loadAssets();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));  // one for every window
}

Forms::~Forms()
{
    destroyForms();
}

void Forms::destroyForms()
{
    // Each window takes its player with it.
    while (!creationOrder_.empty()) {
        const FormId id = creationOrder_.back()->id();
        // The pointer leaves creationOrder_ before its window is destroyed, so nothing reached
        // during the destruction finds a dangling entry.
        creationOrder_.pop_back();
        forms_.at(std::size_t(id)).reset();
    }
}

Form& Forms::form(FormId id)
{
    std::unique_ptr<Form>& slot = forms_.at(std::size_t(id));
    if (!slot) {
        slot = create(id);
        // Recorded before Form_Load runs, so lookups made from inside Form_Load already see the
        // new window.
        creationOrder_.push_back(slot.get());
        slot->Form_Load();
        Q_EMIT formCreated(id);
    }
    return *slot;
}

Form* Forms::find(FormId id) const
{
    return forms_.at(std::size_t(id)).get();
}

Form* Forms::visibleForm() const
{
    // Returns the earliest created window that is visible.
    for (Form* form : creationOrder_)
        if (form->isVisible())
            return form;
    return nullptr;
}

std::vector<WindowPlayer> Forms::players() const
{
    std::vector<WindowPlayer> players;
    // Windows that have made no player are skipped.
    for (Form* form : creationOrder_)
        if (PlayerWidget* player = form->mediaPlayer())
            players.push_back({form->id(), player});
    return players;
}

void Forms::show(Form& form)
{
    form.showForm();
    Q_EMIT visibilityChanged(form.id(), true);
}

void Forms::hide(Form& form)
{
    form.hideForm();
    Q_EMIT visibilityChanged(form.id(), false);
}

void Forms::start()
{
    show(form(FormId::welcome));
}

void Forms::endProgram()
{
    ended_ = true;
    for (Form* form : creationOrder_)
        form->hide();
    if (context_.quit)
        context_.quit(0);
    // Unwinds the running handler; run() catches it and ends quietly.
    throw ProgramEnded{};
}

void Forms::fail(const QString& what)
{
    // Does not throw, because it is only reached once the handler has already left by an
    // exception.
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
        // The exception text is decoded with the local 8-bit encoding.
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QStringLiteral("Unknown error"));
    }
}

void Forms::startProgram(const QString& commandLine)
{
    // A missing starter counts as a failure to start.
    const bool started = context_.starter && context_.starter->start(commandLine);
    if (!started && context_.showNotice)
        context_.showNotice(QStringLiteral("تعذّر فتح الرابط: لا يوجد برنامج لفتح صفحات الإنترنت على هذا الجهاز."));
}
