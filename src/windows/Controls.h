// Building controls from a window's layout table: positions in twips,
// colours as 0x00BBGGRR, fonts by family, size and weight.
#pragma once

#include <QFont>
#include <QString>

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

}  // namespace Controls
