// The change window: the reciter chooser. Confirming a reciter writes the
// surah prompt and the reciter's folder address into Rec and shows it.
#pragma once

#include "frame/Form.h"

class Windows;

class QLabel;
class QListWidget;
class QPushButton;

class ChangeForm : public Form {
    Q_OBJECT
public:
    explicit ChangeForm(Windows& windows);

    // Written before the reciter's name in Rec's prompt; ends in one space.
    static const QString promptPrefix;

    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;  // OK
    QLabel* Label1 = nullptr;

    void Form_Load() override;
    void List1_DblClick();
    void Command1_Click();

private:
    QString selectedText() const;
    Windows& windows_;
};
