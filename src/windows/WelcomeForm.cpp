#include "windows/WelcomeForm.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "catalogue/Brand.h"
#include "frame/AppContext.h"
#include "player/PlayerWidget.h"
#include "windows/Controls.h"
#include "windows/MainForm.h"
#include "windows/Windows.h"

namespace {
constexpr unsigned magentaBgr = 0x00FF00FF;
constexpr int splashMs = 9000;
}  // namespace

WelcomeForm::WelcomeForm(Windows& windows)
    : Form(windows, FormId::welcome, Frame::Kind::Borderless, QStringLiteral("Zelmiran"), 6180, 6225),
      windows_(windows)
{
    // The picture at its own size, lowest in the drawing order.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Frame::rectFromTwips(0, 0, 6105, 5925));
    showPicture();
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setFocusPolicy(Qt::NoFocus);

    PlayerSettings settings;
    settings.uiMode = UiMode::Invisible;
    settings.content = PlayerContent::LocalSound;
    settings.enableContextMenu = true;
    player = createPlayer(settings);
    player->setObjectName(QStringLiteral("player"));
    // Its box reaches past the window's edges; nothing of it is drawn.
    player->setGeometry(Frame::rectFromTwips(4200, 3480, 4500, 3000));

    Label1 = Controls::label(this, "Label1", Brand::communityName + QLatin1Char(' ') + QStringLiteral("يــقـــدم"),
                             {1800, 0, 1920, 240}, magentaBgr);
    Label1->setFont(Frame::font(QStringLiteral("Tahoma"), 9.75, true));
    Controls::sizeToText(Label1);
    Image1->lower();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(splashMs);
    Timer1->setTimerType(Qt::PreciseTimer);  // never early: the splash lasts its nine seconds
    connect(Timer1, &QTimer::timeout, this, handler([this] { Timer1_Timer(); }));
    Timer1->start();  // counts from the window's creation

    // For screen readers; the credit line is read as it is written.
    Controls::speak({
        {this, QStringLiteral("زلميران — شاشة البداية")},
        {Image1, QStringLiteral("صورة البداية")},
        {player, QStringLiteral("صوت البداية")},
    });
}

void WelcomeForm::Form_Load()
{
    // Joined as plain text; nothing is normalised.
    player->setURL(windows_.context().programDir + QStringLiteral("/start.wav"));
}

void WelcomeForm::Timer1_Timer()
{
    player->stop();
    player->setPlayerEnabled(false);
    windows_.hide(*this);
    windows_.show(windows_.main());
    Timer1->stop();
    // The splash is not shown again: its picture and its window, with the
    // memory they hold, go back to the system.
    Image1->clear();
    releaseNativeWindow();
}

void WelcomeForm::showPicture()
{
    // Not through QPixmap's own loading, which keeps a copy in its cache.
    Image1->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/splash.bmp"))));
}

void WelcomeForm::showEvent(QShowEvent* event)
{
    if (Image1->pixmap().isNull())
        showPicture();
    Form::showEvent(event);
}
