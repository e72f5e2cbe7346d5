// The about window: who made the program, and the link to the community's
// forum.
#pragma once

#include "frame/Form.h"

class Windows;

class QLabel;
class QPushButton;

class AbtForm : public Form {
    Q_OBJECT
public:
    explicit AbtForm(Windows& windows);

    QLabel* Label1 = nullptr;  // the author's name
    QLabel* Label2 = nullptr;  // the author's home town
    QLabel* Label3 = nullptr;  // the author's telephone number
    QPushButton* Command1 = nullptr;  // the link to the forum
    QPushButton* Command2 = nullptr;  // back

    void Command1_Click();
    void Command2_Click();

protected:
    // The close box does what the back button does: left alone it would
    // leave the program with no window on screen.
    void closeRequested() override;

private:
    Windows& windows_;
};
