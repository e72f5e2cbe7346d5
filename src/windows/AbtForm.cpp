/*
 * The about window: three labels carry the author's details and two buttons lead away from it. The
 * forum button starts explorer.exe on the forum address taken from the shared context's hosts, and
 * the back button does not. Both then hide this window and show main, and the close box takes the
 * back path. Screen-reader names and descriptions are set once the controls exist.
 */
#include "windows/AbtForm.h"

#include <QLabel>
#include <QPushButton>

#include "catalogue/Brand.h"
#include "frame/AppContext.h"
#include "windows/Controls.h"
#include "windows/MainForm.h"
#include "windows/Windows.h"

namespace {

// Label text colour in blue-green-red order, which Controls::label turns into a colour through
// Frame::fromBgr.
constexpr unsigned whiteBgr = 0x00FFFFFF;

// Every button here gets the same Tahoma 8.25 font on top of what Controls::button sets up.
QPushButton* button(QWidget* window, const char* name, const QString& caption, Controls::Box box)
{
    QPushButton* b = Controls::button(window, name, caption, box);
    b->setFont(Frame::font(QStringLiteral("Tahoma"), 8.25, true));
    return b;
}

}  // namespace

AbtForm::AbtForm(Windows& windows)
    : Form(windows, FormId::abt, Frame::Kind::ToolWindow, Brand::authorLatin + QStringLiteral("...."), 3240,
           2025),
      windows_(windows)
{
    const QFont labelFont = Frame::font(QStringLiteral("Tahoma"), 9, true);
    // sizeToText marks each label, so a later Controls::setCaption on it resizes it to the new
    // text as well.
    const auto makeLabel = [&](const char* name, const QString& text, Controls::Box box) {
        QLabel* l = Controls::label(this, name, text, box, whiteBgr);
        l->setFont(labelFont);
        Controls::sizeToText(l);
        return l;
    };
    Label1 = makeLabel("Label1", Brand::authorArabic, {1080, 240, 975, 210});
    Label2 = makeLabel("Label2", Brand::authorTown, {1320, 480, 570, 210});
    Label3 = makeLabel("Label3", Brand::authorTelephone, {960, 720, 1200, 210});

    Command1 = button(this, "Command1", Brand::communityName, {1080, 1560, 1335, 375});
    Command2 = button(this, "Command2", QStringLiteral("رجـوع"), {120, 1560, 855, 375});
    // Tab moves from the forum button to the back button.
    QWidget::setTabOrder(Command1, Command2);

    connect(Command1, &QPushButton::clicked, this, handler([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, handler([this] { Command2_Click(); }));

    // For screen readers: each label says what it is before what it holds.
    Controls::speak({
        {this, QStringLiteral("زلميران — عن المبرمج")},
        {Label1, QStringLiteral("المبرمج: ") + Label1->text()},
        {Label2, QStringLiteral("المدينة: ") + Label2->text()},
        {Label3, QStringLiteral("الهاتف: ") + Label3->text()},
        {Command1, Command1->text(), QStringLiteral("فتح صفحة المنتدى في المتصفح")},
        {Command2, Controls::spokenCaption(Command2->text()), QStringLiteral("العودة إلى الإذاعات المباشرة")},
    });
    // Activation is asked for only after the window is mapped, not at its Show event.
    Controls::activateWhenShown(this);
}

void AbtForm::Command1_Click()
{
    const QString forumAddress = QStringLiteral("http://") + windows_.context().hosts.forum + QStringLiteral("/vb");
    // When no opener can be started the registry says so, and the move to
    // main still happens.
    windows_.startProgram(QStringLiteral("explorer.exe") + QLatin1Char(' ') + forumAddress);
    // Hiding this window before showing main means that both windows are never on screen together.
    windows_.hide(*this);
    windows_.show(windows_.main());
}

void AbtForm::Command2_Click()
{
    windows_.hide(*this);
    windows_.show(windows_.main());
}

void AbtForm::closeRequested()
{
    Command2_Click();
}
