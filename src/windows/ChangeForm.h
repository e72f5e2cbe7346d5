// The change window.
#pragma once

#include "app/Form.h"

class ChangeForm : public Form {
    Q_OBJECT
public:
    explicit ChangeForm(Forms& forms);
};
