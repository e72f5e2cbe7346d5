#include "windows/Windows.h"

#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

Windows::Windows(AppContext& context) : Forms(context) {}

// The windows go while this class can still make one: a window's handler
// that runs on the way out must not find a registry half gone.
Windows::~Windows()
{
    destroyForms();
}

std::unique_ptr<Form> Windows::create(FormId id)
{
    switch (id) {
    case FormId::welcome: return std::make_unique<WelcomeForm>(*this);
    case FormId::main: return std::make_unique<MainForm>(*this);
    case FormId::change: return std::make_unique<ChangeForm>(*this);
    case FormId::Rec: return std::make_unique<RecForm>(*this);
    case FormId::abt: return std::make_unique<AbtForm>(*this);
    }
    return nullptr;
}

WelcomeForm& Windows::welcome() { return static_cast<WelcomeForm&>(form(FormId::welcome)); }
MainForm& Windows::main() { return static_cast<MainForm&>(form(FormId::main)); }
ChangeForm& Windows::change() { return static_cast<ChangeForm&>(form(FormId::change)); }
RecForm& Windows::Rec() { return static_cast<RecForm&>(form(FormId::Rec)); }
AbtForm& Windows::abt() { return static_cast<AbtForm&>(form(FormId::abt)); }
