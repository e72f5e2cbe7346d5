// The window registry: each window exists at most once, is created on its
// first reference (which runs its Form_Load) and from then on is only hidden
// and shown. Also runs every event handler, so that a failure escaping one
// is reported and the end of the program stops the handler.
//
// Which windows there are is the windows' own business: a subclass creates
// them (create()) and gives them their typed names.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

struct AppContext;
class Form;
class PlayerWidget;

enum class FormId { welcome, main, change, Rec, abt };
inline constexpr int formIdCount = 5;

// A window's player, as Forms::players() lists them.
struct WindowPlayer {
    FormId form;
    PlayerWidget* player;
};

class Forms : public QObject {
    Q_OBJECT
public:
    explicit Forms(AppContext& context);
    ~Forms() override;
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // A reference to a window: creates it (and runs its Form_Load) the first time.
    Form& form(FormId id);

    // Without creating anything.
    Form* find(FormId id) const;
    Form* visibleForm() const;

    // The players of the windows made so far, in the order they were made.
    std::vector<WindowPlayer> players() const;

    void show(Form& form);  // modeless; centred the first time
    void hide(Form& form);

    // Program start: create welcome (its Form_Load starts the start sound) and show it.
    void start();

    // Ends the program at once: the running handler stops here, no close
    // handler runs, every window and player goes away.
    [[noreturn]] void endProgram();
    bool ended() const { return ended_; }

    // Runs an event handler.
    void run(const std::function<void()>& handler);

    // Starts "explorer.exe <address>" through the desktop; when that cannot
    // be done, says so and goes on.
    void startProgram(const QString& commandLine);

    AppContext& context() const { return context_; }

Q_SIGNALS:
    // A window has made its player (Form::createPlayer).
    void playerCreated(FormId form, PlayerWidget* player);
    // A window was made and its Form_Load has run.
    void formCreated(FormId form);
    // show() or hide() has shown or hidden a window.
    void visibilityChanged(FormId form, bool visible);

protected:
    // Makes the window `id`; its Form_Load runs afterwards.
    virtual std::unique_ptr<Form> create(FormId id) = 0;
    // Destroys the windows, in the reverse order of their creation. A
    // subclass calls it from its own destructor.
    void destroyForms();

private:
    friend class Form;  // announces the players its windows make
    void fail(const QString& what);

    AppContext& context_;
    bool ended_ = false;
    std::array<std::unique_ptr<Form>, formIdCount> forms_;
    std::vector<Form*> creationOrder_;
};

// Thrown by Forms::endProgram to unwind the running handler.
struct ProgramEnded {};
