// The abt window.
#pragma once

#include "app/Form.h"

class AbtForm : public Form {
    Q_OBJECT
public:
    explicit AbtForm(Forms& forms);
};
