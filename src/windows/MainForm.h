// The main window.
#pragma once

#include "app/Form.h"

class MainForm : public Form {
    Q_OBJECT
public:
    explicit MainForm(Forms& forms);
};
