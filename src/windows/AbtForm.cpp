#include "windows/AbtForm.h"

AbtForm::AbtForm(Forms& forms)
    : Form(forms, FormId::abt, Frame::Kind::ToolWindow, QStringLiteral("Zaid Al-Harithi...."), 3240, 2025)
{
}
