// The main window: the live stations, the player they play in, and the way
// to the recordings, the about window and out of the program.
#pragma once

#include "frame/Form.h"

class Windows;

class PlayerWidget;
class QPushButton;

class MainForm : public Form {
    Q_OBJECT
public:
    explicit MainForm(Windows& windows);

    PlayerWidget* player = nullptr;
    QPushButton* Command1 = nullptr;  // station 1
    QPushButton* Command2 = nullptr;  // station 2
    QPushButton* Command3 = nullptr;  // station 3
    QPushButton* Command4 = nullptr;  // station 4
    QPushButton* Command5 = nullptr;  // recordings
    QPushButton* Command6 = nullptr;  // exit
    QPushButton* Command7 = nullptr;  // about

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();

    // For the desktop's media controls, which go from station to station as
    // the listener does: the number of the station whose address the player
    // holds (the one pressed last), 0 before any; and a press of the button
    // of station `number` (1 to 4), which runs its handler.
    int station() const;
    void pressStation(int number);

protected:
    // The close box ends the program as the exit button does: left alone it
    // would leave a process running with no window to end it from.
    void closeRequested() override;

private:
    void playStation(int number);
    Windows& windows_;
};
