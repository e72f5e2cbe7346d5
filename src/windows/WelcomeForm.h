// The welcome window.
#pragma once

#include "app/Form.h"

class WelcomeForm : public Form {
    Q_OBJECT
public:
    explicit WelcomeForm(Forms& forms);
};
