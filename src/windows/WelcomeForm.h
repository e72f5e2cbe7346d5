// The splash: the picture with the community's credit line, the start sound,
// and after nine seconds the move to the main window.
#pragma once

#include "frame/Form.h"

class Windows;

class PlayerWidget;
class QLabel;
class QTimer;

class WelcomeForm : public Form {
    Q_OBJECT
public:
    explicit WelcomeForm(Windows& windows);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;  // the credit line
    PlayerWidget* player = nullptr;
    QTimer* Timer1 = nullptr;

    void Form_Load() override;
    void Timer1_Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPicture();

    Windows& windows_;
};
