#include "windows/RecForm.h"

RecForm::RecForm(Forms& forms)
    : Form(forms, FormId::Rec, Frame::Kind::SizableFrame, QStringLiteral("Zelmiran"), 8805, 6135)
{
}
