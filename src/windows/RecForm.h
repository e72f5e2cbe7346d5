// The Rec window.
#pragma once

#include "app/Form.h"

class RecForm : public Form {
    Q_OBJECT
public:
    explicit RecForm(Forms& forms);
};
