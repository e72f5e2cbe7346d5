#include "windows/RecForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "catalogue/Brand.h"
#include "catalogue/Catalogue.h"
#include "media/PlayState.h"
#include "player/PlayerWidget.h"
#include "windows/ChangeForm.h"
#include "windows/Controls.h"
#include "windows/MainForm.h"
#include "windows/Windows.h"

const QString RecForm::playCaption = QStringLiteral("تشغيل");
const QString RecForm::stopCaption = QStringLiteral("إيقاف");

namespace {

const QString promptAtCreation = QStringLiteral("من فضلك اختار السورة للـشيخ  ");  // ends in two spaces
const QString changeReciterCaption = QStringLiteral("تغيير الـشـيخ");
const QString exitCaption = QStringLiteral("خـروج");
const QString backCaption = QStringLiteral("رجـوع");
const QString downloadCaption = QStringLiteral("تـحميل السورة");
const QString noticeText =
    QStringLiteral("بعض السور قم لا يتم تشغيها لبعض الشيوخ نظراً لعدم وجودها في السيرفر");

// Label1's place in the layout; it is sized to its text.
constexpr Controls::Box promptBox{3600, 1440, 2520, 285};

constexpr unsigned whiteBgr = 0x00FFFFFF;
constexpr unsigned yellowBgr = 0x0000FFFF;
constexpr unsigned lightOrangeBgr = 0x00C0E0FF;

// A hidden label used as a variable: the window's default font and colours.
QLabel* holderLabel(QWidget* window, const char* name, const QString& text, Controls::Box box)
{
    auto* l = new QLabel(text, window);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(Frame::rectFromTwips(box.left, box.top, box.width, box.height));
    l->setFocusPolicy(Qt::NoFocus);
    l->hide();
    return l;
}

// Switching on a timer that is already on leaves its count running, as the
// blink run and the watch expect; QTimer::start() would begin it again.
void switchOn(QTimer* timer)
{
    if (!timer->isActive())
        timer->start();
}

QTimer* intervalTimer(QObject* window, const char* name, int intervalMs)
{
    auto* t = new QTimer(window);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(intervalMs);
    t->setSingleShot(false);
    return t;  // off at creation
}

}  // namespace

RecForm::RecForm(Windows& windows)
    : Form(windows, FormId::Rec, Frame::Kind::SizableFrame, QStringLiteral("Zelmiran"), 8805, 6135),
      windows_(windows)
{
    List1 = Controls::list(this, "List1", {6240, 1920, 2055, 3765});
    List1->setFont(Frame::font(QStringLiteral("Tahoma"), 8.25, true));
    {
        QPalette pal = List1->palette();
        pal.setColor(QPalette::Base, Frame::fromBgr(Frame::navyBgr));
        pal.setColor(QPalette::Text, Frame::fromBgr(whiteBgr));
        List1->setPalette(pal);
    }
    Controls::setRightToLeft(List1);
    List1->addItems(Catalogue::surahList());
    Controls::speakPositions(List1);
    // The list always has a selection: the user can move it but not clear it.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        if (List1->selectedItems().isEmpty() && List1->currentItem())
            List1->currentItem()->setSelected(true);
    });
    connect(List1, &QListWidget::currentRowChanged, this, &RecForm::surahSelected);

    PlayerSettings settings;
    settings.uiMode = UiMode::Full;
    settings.content = PlayerContent::FileOnDemand;
    settings.enableContextMenu = false;
    settings.volume = 100;
    RecPlayer = createPlayer(settings);
    RecPlayer->setObjectName(QStringLiteral("RecPlayer"));
    RecPlayer->setGeometry(Frame::rectFromTwips(600, 1800, 3615, 2775));

    Command1 = Controls::button(this, "Command1", changeReciterCaption, {7080, 240, 1215, 495});

    Label1 = Controls::label(this, "Label1", promptAtCreation, promptBox, whiteBgr);
    Label1->setFont(Frame::font(QStringLiteral("Arial"), 12, true));
    Controls::setRightToLeft(Label1);
    Controls::sizeToText(Label1);

    Command2 = Controls::button(this, "Command2", exitCaption, {480, 5160, 1215, 495});
    Command3 = Controls::button(this, "Command3", backCaption, {1920, 5160, 1215, 495});
    Command4 = Controls::button(this, "Command4", playCaption, {3360, 5160, 1215, 495});

    Label2 = holderLabel(this, "Label2", QStringLiteral("CHick URL"), {240, 840, 1215, 495});
    ReallyURL = holderLabel(this, "ReallyURL", QStringLiteral("ReallyURl"), {240, 840, 4335, 495});

    Command5 = Controls::button(this, "Command5", downloadCaption, {4680, 5160, 1215, 495});
    Command5->hide();

    note = Controls::label(this, "note", noticeText, {1440, 5760, 5775, 255}, yellowBgr);
    note->setFont(Frame::font(QStringLiteral("Tahoma"), 8.25, true));
    note->setLayoutDirection(Qt::LeftToRight);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label3 = Controls::label(this, "Label3", Brand::communityName, {1800, 240, 2085, 210}, lightOrangeBgr);
    Label3->setFont(Frame::font(QStringLiteral("Tahoma"), 9, true));
    Controls::setRightToLeft(Label3);
    Controls::sizeToText(Label3);

    setTabOrder(List1, RecPlayer);
    setTabOrder(RecPlayer, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, Command5);
    List1->setFocus();

    ifstoped = intervalTimer(this, "ifstoped", 500);
    Timer1 = intervalTimer(this, "Timer1", 300);

    connect(Command1, &QPushButton::clicked, this, handler([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, handler([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, handler([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, handler([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, handler([this] { Command5_Click(); }));
    connect(List1, &QListWidget::itemDoubleClicked, this, handler([this] { List1_DblClick(); }));
    connect(ifstoped, &QTimer::timeout, this, handler([this] { ifstoped_Timer(); }));
    connect(Timer1, &QTimer::timeout, this, handler([this] { Timer1_Timer(); }));
    Controls::onEnter(List1, handler([this] { List1_DblClick(); }));

    // For screen readers. Command4 and the prompt keep the names Qt takes from
    // their texts: the toggle's caption is the window's state, and the prompt
    // names the reciter the chooser wrote in. The hidden address holders are
    // hidden to screen readers as well, and take no focus.
    using Controls::spokenCaption;
    Controls::speak({
        {this, QStringLiteral("زلميران — الاستماع إلى السور")},
        {List1, QStringLiteral("قائمة السور")},
        {RecPlayer, QStringLiteral("مشغل السور")},
        {Command1, spokenCaption(Command1->text())},
        {Command2, spokenCaption(Command2->text()), QStringLiteral("إنهاء البرنامج")},
        {Command3, spokenCaption(Command3->text()), QStringLiteral("العودة إلى الإذاعات المباشرة")},
        {Command4, {}, QStringLiteral("تشغيل السورة المختارة أو إيقافها")},
        {Command5, spokenCaption(Command5->text()), QStringLiteral("فتح رابط السورة لتحميلها")},
        {note, QStringLiteral("تنبيه: ") + noticeText},
        {Label3, Label3->text()},
    });
    Controls::activateWhenShown(this);
}

RecForm::Choice RecForm::choice() const
{
    const QListWidgetItem* surah = List1->currentItem();
    return {surah ? surah->text() : QString(), Label2->text()};
}

int RecForm::selectedSurah() const
{
    return List1->currentRow();
}

int RecForm::surahCount() const
{
    return List1->count();
}

void RecForm::selectSurah(int position, bool thenPlay)
{
    if (Command4->text() == stopCaption)
        Command4_Click();
    List1->setCurrentRow(position);
    if (thenPlay)
        Command4_Click();
}

void RecForm::Form_Load()
{
    List1->setCurrentRow(0);
}

void RecForm::Command4_Click()
{
    const QString caption = Command4->text();
    if (caption == playCaption) {
        RecPlayer->stop();
        List1->setEnabled(false);
        Command4->setText(stopCaption);
        Command5->show();
        PlaySurah();
        switchOn(Timer1);
        switchOn(ifstoped);
    } else if (caption == stopCaption) {
        RecPlayer->stop();
        Command4->setText(playCaption);
        List1->setEnabled(true);
        Command5->hide();
        // Left on, the watch would read "stopped" at its next tick and take
        // the Play branch, restarting the surah the user has just stopped
        // (behind the chooser, on the change-reciter path).
        ifstoped->stop();
    }
}

void RecForm::PlaySurah()
{
    const int position = List1->currentRow();
    ReallyURL->setText(Catalogue::surahAddress(Label2->text(), position));
    RecPlayer->setURL(ReallyURL->text());
}

void RecForm::List1_DblClick()
{
    // Pressing the button from code runs its handler whatever the button's
    // enabled or visible flag says, so the handler is called, not click().
    Command4_Click();
}

void RecForm::ifstoped_Timer()
{
    // Two fresh reads on every tick; each may act.
    if (RecPlayer->playState() == PlayState::Stopped) {
        Command4_Click();
        ifstoped->stop();
    }
    if (RecPlayer->playState() == PlayState::Ready) {
        Command4_Click();
        ifstoped->stop();
    }
}

void RecForm::Timer1_Timer()
{
    // The notice's own flag: isVisible() also says whether the window is on
    // screen, and the blink goes on while Rec is hidden.
    note->setVisible(note->isHidden());
    ++BlinkCount;
    if (BlinkCount == 8) {
        note->show();
        Timer1->stop();
        BlinkCount = 0;
    }
}

void RecForm::Command5_Click()
{
    windows_.startProgram(QStringLiteral("explorer.exe ") + ReallyURL->text());
}

void RecForm::Command1_Click()
{
    RecPlayer->stop();
    if (Command4->text() == stopCaption)
        Command4_Click();
    windows_.hide(*this);
    windows_.show(windows_.change());
}

void RecForm::Command2_Click()
{
    RecPlayer->stop();
    windows_.endProgram();
}

void RecForm::Command3_Click()
{
    RecPlayer->stop();
    windows_.hide(*this);
    windows_.show(windows_.main());
}

void RecForm::Form_Unload(qint16& Cancel)
{
    RecPlayer->stop();
    Command3_Click();
    Cancel = 1;
}

void RecForm::showEvent(QShowEvent* event)
{
    keepPromptInside();
    Form::showEvent(event);
}

// The prompt grows to the right from its place in the layout. The Arabic
// fonts found here are wider than the ones the layout was drawn with, and a
// long reciter's name would run the prompt off the window; so it grows no
// further than the right edge of the surah list, and moves left instead.
void RecForm::keepPromptInside()
{
    const int layoutLeft = Frame::px(promptBox.left);
    const int limit = List1->geometry().right() + 1;
    Label1->move(qMax(0, qMin(layoutLeft, limit - Label1->width())), Label1->y());
}

void RecForm::closeRequested()
{
    qint16 cancel = 0;
    Form_Unload(cancel);
    // Form::closeEvent has already refused the close; Cancel is always 1 here.
}
