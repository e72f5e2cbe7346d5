// Building controls from a window's layout table: positions in twips,
// colours as 0x00BBGGRR, fonts by family, size and weight.
#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <initializer_list>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace Controls {

struct Box {
    int left, top, width, height;  // twips
};

QPushButton* button(QWidget* window, const char* name, const QString& caption, Box box);
// A label with a transparent background, so the window's navy shows through.
QLabel* label(QWidget* window, const char* name, const QString& text, Box box, unsigned textBgr);
QListWidget* list(QWidget* window, const char* name, Box box);

// Right-to-left reading order, for the controls whose layout asks for it.
void setRightToLeft(QWidget* control);
// A label "sized to its text": grows from its left and top to fit.
void sizeToText(QLabel* label);
// Sets the text and, for a label sized to its text, fits it again.
void setCaption(QLabel* label, const QString& text);

// What a screen reader says for one control. An empty name leaves the one Qt
// takes from the control's own text, which follows that text when it changes
// (a caption that is the window's state, a prompt another window writes).
struct Spoken {
    QWidget* control;
    QString name;
    QString description = {};
};
void speak(std::initializer_list<Spoken> controls);

// A caption as it should be spoken: without the tatweel that only stretches
// letters on screen, and without a trailing line break.
QString spokenCaption(const QString& caption);

// Enter or Return on the list's current item runs `confirm`, the keyboard's
// double click. Only a key press reaches it, so a mouse double click still
// runs its own handler once; a held-down key's repeats are ignored, so that
// the Enter that opened this window does not also act in it.
void onEnter(QListWidget* list, std::function<void()> confirm);

// A list whose items a screen reader speaks with their position ("البقرة،
// 2 من 114"), and whose selected item it speaks when the list gets the
// focus. The position is in the items' accessible text only: the list
// shows the names alone. Call once the list holds its items.
void speakPositions(QListWidget* list);

// Each time the window is shown it asks to become the active window, so that
// the keyboard focus (and a screen reader) follows every move between windows.
void activateWhenShown(QWidget* window);

}  // namespace Controls
