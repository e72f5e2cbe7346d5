#include "windows/MainForm.h"

MainForm::MainForm(Forms& forms)
    : Form(forms, FormId::main, Frame::Kind::SizableFrame, QStringLiteral("-Zelmiran-"), 7620, 5025)
{
}
