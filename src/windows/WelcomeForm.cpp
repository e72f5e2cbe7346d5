#include "windows/WelcomeForm.h"

WelcomeForm::WelcomeForm(Forms& forms)
    : Form(forms, FormId::welcome, Frame::Kind::Borderless, QStringLiteral("Zelmiran"), 6180, 6225)
{
}
