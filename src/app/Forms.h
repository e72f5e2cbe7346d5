// The window registry: each of the five windows exists at most once, is
// created on its first reference (which runs its Form_Load) and from then on
// is only hidden and shown. Also runs every event handler, so that a failure
// escaping one is reported and the end of the program stops the handler.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "media/PlayerSettings.h"

struct AppContext;
class Form;
class PlayerWidget;
class QWidget;
class WelcomeForm;
class MainForm;
class ChangeForm;
class RecForm;
class AbtForm;

enum class FormId { welcome, main, change, Rec, abt };

class Forms {
public:
    explicit Forms(AppContext& context);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // A reference to a window: creates it (and runs its Form_Load) the first time.
    WelcomeForm& welcome();
    MainForm& main();
    ChangeForm& change();
    RecForm& Rec();
    AbtForm& abt();

    // Without creating anything.
    Form* find(FormId id) const;
    Form* visibleForm() const;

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

    PlayerWidget* createPlayer(const PlayerSettings& settings, QWidget* parent);
    AppContext& context() const { return context_; }

private:
    template <class T> T& reference(std::unique_ptr<T>& slot);
    void fail(const QString& what);

    AppContext& context_;
    bool ended_ = false;
    std::vector<Form*> creationOrder_;
    std::unique_ptr<WelcomeForm> welcome_;
    std::unique_ptr<MainForm> main_;
    std::unique_ptr<ChangeForm> change_;
    std::unique_ptr<RecForm> rec_;
    std::unique_ptr<AbtForm> abt_;
};

// Thrown by Forms::endProgram to unwind the running handler.
struct ProgramEnded {};
