// A reference model of the windows for the model-based test: what the
// splash's tick, main, change, Rec and abt do to the state a user and the
// program can observe, written from the table of moves between windows and
// Rec's state table, not from the window classes. The test drives it and the
// real windows with the same events and compares the two after each one.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "catalogue/Hosts.h"

enum class ModelWindow { welcome, main, change, Rec, abt };

QString windowName(ModelWindow window);

// One thing a user or a timer does. An event names its window and control, so
// that a sequence replays the same way whatever came before it: an event for
// a window that is not on screen, a hidden or disabled button or a disabled
// list does nothing, as it would for a user; a tick of a timer that is off
// does not come.
struct WindowEvent {
    enum class Kind {
        Click,        // button `control` (CommandN) of `window`
        Select,       // a click on entry `row` of `window`'s List1
        DoubleClick,  // a double click on entry `row` of `window`'s List1
        Close,        // a close request on `window` (its close box)
        WatchTick,    // Rec's ifstoped: the player reads `firstRead`, then `secondRead`
        BlinkTick,    // Rec's Timer1
        SplashTick,   // welcome's Timer1
    };
    Kind kind = Kind::Click;
    ModelWindow window = ModelWindow::main;
    int control = 0;
    int row = 0;
    int firstRead = 0;
    int secondRead = 0;

    static WindowEvent click(ModelWindow w, int button) { return {Kind::Click, w, button, 0, 0, 0}; }
    static WindowEvent select(ModelWindow w, int row) { return {Kind::Select, w, 0, row, 0, 0}; }
    static WindowEvent doubleClick(ModelWindow w, int row) { return {Kind::DoubleClick, w, 0, row, 0, 0}; }
    static WindowEvent close(ModelWindow w) { return {Kind::Close, w, 0, 0, 0, 0}; }
    static WindowEvent watchTick(int first, int second) { return {Kind::WatchTick, ModelWindow::Rec, 0, 0, first, second}; }
    static WindowEvent blinkTick() { return {Kind::BlinkTick, ModelWindow::Rec, 0, 0, 0, 0}; }
    static WindowEvent splashTick() { return {Kind::SplashTick, ModelWindow::welcome, 0, 0, 0, 0}; }

    QString describe() const;
};

// What is compared after each event, as named texts in a fixed order.
struct WindowsSnapshot {
    QList<std::pair<QString, QString>> fields;

    void add(const QString& name, const QString& value) { fields.append({name, value}); }
    void add(const QString& name, bool value) { add(name, QString::fromLatin1(value ? "true" : "false")); }
    void add(const QString& name, int value) { add(name, QString::number(value)); }
    void add(const QString& name, const QStringList& values);

    // "name: model <a>, windows <b>" for each field that differs.
    static QStringList differences(const WindowsSnapshot& model, const WindowsSnapshot& windows);
};

class WindowModel {
public:
    struct Inputs {
        Hosts hosts;
        QString programDir;
        QStringList reciterNames;  // the chooser's list, row 1 first
    };
    struct Options {
        // Rec's Stop branch also switches the watch off. Without it the watch
        // reads "stopped" at its next tick and starts the surah again.
        bool watchOffOnStop = true;
    };

    WindowModel(Inputs inputs, Options options);

    // Program start: welcome is created (its sound starts) and shown.
    void start();
    void apply(const WindowEvent& event);
    WindowsSnapshot snapshot() const;

    bool ended() const { return ended_; }
    std::optional<ModelWindow> visible() const { return visible_; }
    bool exists(ModelWindow w) const { return created_[int(w)]; }
    bool splashTimerOn() const { return splash_.timerOn; }
    bool watchOn() const { return rec_.watchOn; }
    bool blinkOn() const { return rec_.blinkOn; }
    bool recListEnabled() const { return rec_.listEnabled; }
    bool downloadVisible() const { return rec_.downloadVisible; }

    // Buttons of each window, CommandN for N = 1 to buttonCount.
    static int buttonCount(ModelWindow w);
    static int listCount(ModelWindow w);  // 0: the window has no list

private:
    // Ends the running handler: the program has ended.
    struct Ended {};

    void show(ModelWindow w);
    void hide(ModelWindow w);
    void reference(ModelWindow w);
    [[noreturn]] void endProgram();

    bool clickable(ModelWindow w, int button) const;
    bool listUsable(ModelWindow w) const;

    void splashTimer();
    void mainClick(int button);
    void changeConfirm();
    void recToggle();
    void recPlaySurah();
    void recClick(int button);
    void recBack();
    void recClose();
    void watchTick(int firstRead, int secondRead);
    void blinkTick();
    void abtClick(int button);

    QString stationAddress(int station) const;
    QString folderAddress(int row) const;

    Inputs in_;
    Options options_;
    bool ended_ = false;
    int quitCode_ = -1;
    bool created_[5] = {};
    std::optional<ModelWindow> visible_;

    struct Splash {
        bool timerOn = false;
        QStringList calls;
    } splash_;
    struct Main {
        QStringList calls;
    } main_;
    struct Change {
        int row = -1;
    } change_;
    struct Rec {
        QString caption;
        bool listEnabled = true;
        bool downloadVisible = false;
        int row = -1;
        QString label1, label2, reallyUrl;
        bool watchOn = false;
        bool blinkOn = false;
        bool noteVisible = true;
        int blinkCount = 0;
        QStringList calls;
    } rec_;
    QStringList commandLines_;
};
