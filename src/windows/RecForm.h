// The Rec window: plays single surahs of the chosen reciter on demand. Its
// Idle/Playing state is the caption of Command4; a 500 ms watch brings it back
// to Idle when the player stops, and a 300 ms timer blinks the notice.
#pragma once

#include <QtGlobal>

#include "frame/Form.h"

class Windows;

class PlayerWidget;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class RecForm : public Form {
    Q_OBJECT
public:
    explicit RecForm(Windows& windows);

    // The two captions of Command4, which are the window's two states.
    static const QString playCaption;  // Idle
    static const QString stopCaption;  // Playing

    // Controls, in tab order, then the labels and timers. The chooser writes
    // Label1 (the prompt) and Label2 (the reciter's folder address).
    QListWidget* List1 = nullptr;
    PlayerWidget* RecPlayer = nullptr;
    QPushButton* Command1 = nullptr;  // change the reciter
    QLabel* Label1 = nullptr;
    QPushButton* Command2 = nullptr;  // exit
    QPushButton* Command3 = nullptr;  // back
    QPushButton* Command4 = nullptr;  // play / stop
    QLabel* Label2 = nullptr;         // hidden: folder address
    QLabel* ReallyURL = nullptr;      // hidden: address of the surah started last
    QPushButton* Command5 = nullptr;  // download
    QLabel* note = nullptr;
    QLabel* Label3 = nullptr;         // brand line
    QTimer* ifstoped = nullptr;       // the watch
    QTimer* Timer1 = nullptr;         // the blink
    int BlinkCount = 0;

    // What the window has chosen: the surah selected in the list and the
    // folder address of the reciter the chooser wrote, as the window holds
    // them (for the desktop's media controls, which say what plays).
    struct Choice {
        QString surahName;  // empty with no selection
        QString folderAddress;
    };
    Choice choice() const;

    // For the desktop's media controls, which go from surah to surah as the
    // listener does with the list and the toggle: the selected position of
    // the list (0 is surah 1; -1 with none) and the number of positions.
    int selectedSurah() const;
    int surahCount() const;
    // Selects the surah at `position` as the listener does: from Playing
    // the toggle first takes its Stop branch, since the list moves only in
    // Idle; with `thenPlay`, its Play branch follows, which plays the surah.
    void selectSurah(int position, bool thenPlay);

    // Handlers. They run inside the registry's handler context (Forms::run);
    // Command2_Click ends the program by unwinding out of it.
    void Form_Load() override;
    void Command4_Click();
    void PlaySurah();
    void List1_DblClick();
    void ifstoped_Timer();
    void Timer1_Timer();
    void Command5_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Form_Unload(qint16& Cancel);

Q_SIGNALS:
    // The list's selection moved (by the listener, Form_Load or selectSurah()).
    void surahSelected(int position);

protected:
    void closeRequested() override;
    void showEvent(QShowEvent* event) override;

private:
    void keepPromptInside();
    Windows& windows_;
};
