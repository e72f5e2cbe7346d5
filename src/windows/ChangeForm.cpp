#include "windows/ChangeForm.h"

ChangeForm::ChangeForm(Forms& forms)
    : Form(forms, FormId::change, Frame::Kind::Borderless, QStringLiteral("تغيير الشيخ"), 4065, 2760)
{
}
