#include "windows/ChangeForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "catalogue/Catalogue.h"
#include "frame/AppContext.h"
#include "windows/Controls.h"
#include "windows/RecForm.h"
#include "windows/Windows.h"

const QString ChangeForm::promptPrefix = QStringLiteral("من فضلك اختار السورة للـشيخ ");

ChangeForm::ChangeForm(Windows& windows)
    : Form(windows, FormId::change, Frame::Kind::Borderless, QStringLiteral("تغيير الشيخ"), 4065, 2760),
      windows_(windows)
{
    // No font is set here: every control keeps the window's default.
    List1 = Controls::list(this, "List1", {1560, 720, 2175, 1815});
    Controls::setRightToLeft(List1);
    List1->addItems(Catalogue::displayNames());
    Controls::speakPositions(List1);

    Command1 = Controls::button(this, "Command1", QStringLiteral("موافق"), {120, 2160, 1095, 375});
    Controls::setRightToLeft(Command1);

    Label1 = Controls::label(this, "Label1", QStringLiteral("أختار الشيخ المطلوب من أسفل"),
                             {840, 240, 2175, 255}, 0x00FFFFFF);
    Label1->setLayoutDirection(Qt::LeftToRight);

    setTabOrder(List1, Command1);
    List1->setFocus();

    connect(Command1, &QPushButton::clicked, this, handler([this] { Command1_Click(); }));
    connect(List1, &QListWidget::itemDoubleClicked, this, handler([this] { List1_DblClick(); }));
    Controls::onEnter(List1, handler([this] { List1_DblClick(); }));

    // For screen readers; the heading is read as it is written.
    Controls::speak({
        {this, QStringLiteral("زلميران — اختيار الشيخ")},
        {List1, QStringLiteral("قائمة الشيوخ")},
        {Command1, Controls::spokenCaption(Command1->text()), QStringLiteral("الانتقال إلى سور الشيخ المختار")},
    });
    Controls::activateWhenShown(this);
}

void ChangeForm::Form_Load()
{
    List1->setCurrentRow(0);
}

void ChangeForm::List1_DblClick()
{
    // Pressing OK from code runs its handler directly.
    Command1_Click();
}

QString ChangeForm::selectedText() const
{
    const QListWidgetItem* item = List1->currentItem();
    return item ? item->text() : QString();
}

void ChangeForm::Command1_Click()
{
    // The first reference to Rec creates it, and its Form_Load selects surah 1
    // before the prompt is written.
    RecForm& rec = windows_.Rec();
    Controls::setCaption(rec.Label1, promptPrefix + selectedText());
    windows_.hide(*this);
    if (const std::optional<QString> folder = Catalogue::folderLookup(selectedText(), windows_.context().hosts))
        rec.Label2->setText(*folder);
    windows_.show(rec);
}
