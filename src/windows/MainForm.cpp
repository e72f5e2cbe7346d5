/*
 * Builds the main window: a player for live stations, four station buttons placed from a table,
 * and buttons to the recordings, the about window and out of the program. A station click stops
 * the player and gives it that station's address from Stations::station. station() runs the same
 * lookup the other way, and pressStation() sends a number to the same click handlers. Moves
 * between windows go through the Windows registry: hide this one, then show the next, which the
 * registry creates on its first reference.
 */
#include "windows/MainForm.h"

#include <QPushButton>

#include "catalogue/Stations.h"
#include "frame/AppContext.h"
#include "player/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/Controls.h"
#include "windows/Windows.h"

namespace {

// Each station button takes its caption from the Station, and uses the station's tooltip both as
// the tooltip and as its accessible description.
QPushButton* stationButton(QWidget* window, const char* name, const Station& station, Controls::Box box)
{
    QPushButton* b = Controls::button(window, name, station.caption, box);
    b->setToolTip(station.tooltip);
    b->setAccessibleDescription(station.tooltip);
    b->setFont(Frame::font(QStringLiteral("Tahoma"), 8.25, true));
    Controls::setRightToLeft(b);
    return b;
}

}  // namespace

MainForm::MainForm(Windows& windows)
    : Form(windows, FormId::main, Frame::Kind::SizableFrame, QStringLiteral("-Zelmiran-"), 7620, 5025),
      windows_(windows)
{
    PlayerSettings settings;
    settings.uiMode = UiMode::Full;
    settings.content = PlayerContent::LiveStation;
    settings.enableContextMenu = false;
    player = createPlayer(settings);
    player->setObjectName(QStringLiteral("player"));
    player->setGeometry(Frame::rectFromTwips(360, 840, 3735, 3135));

    // Built once with the context's hosts; index 0 is station 1, and so on up to index 3, which is
    // station 4.
    const std::array<Station, Stations::count> stations = Stations::all(windows_.context().hosts);
    // Ordered by station, not by height: station 1 sits at top 1440, station 3 at 2160, station 2
    // at 2880 and station 4 at 3600. Tab order 1, 2, 3, 4 therefore jumps down, then up, then
    // down.
    const Controls::Box stationBoxes[Stations::count] = {
        {4320, 1440, 2535, 495},
        {4320, 2880, 2535, 495},
        {4320, 2160, 2535, 495},
        {4320, 3600, 2535, 495},
    };
    // The object names follow the station order, so Command1 is the button of stations[0].
    const char* stationNames[Stations::count] = {"Command1", "Command2", "Command3", "Command4"};
    // Zero-initialised; the loop below fills all Stations::count slots before any of them is read.
    QPushButton* stationButtons[Stations::count] = {};
    for (int i = 0; i < Stations::count; ++i)
        stationButtons[i] = stationButton(this, stationNames[i], stations[i], stationBoxes[i]);
    Command1 = stationButtons[0];
    Command2 = stationButtons[1];
    Command3 = stationButtons[2];
    Command4 = stationButtons[3];

    // Command5 sits at top 720, above the station buttons, yet it comes after them in the tab
    // order.
    Command5 = Controls::button(this, "Command5", QStringLiteral("الدخول إلى التسجيلات"), {4320, 720, 2535, 495});
    Command6 = Controls::button(this, "Command6", QStringLiteral("خروج"), {600, 4320, 1215, 495});
    Command7 = Controls::button(this, "Command7", QStringLiteral("عـن المبرمج"), {2040, 4320, 1215, 495});

    // The tab order is not the visual order.
    QWidget::setTabOrder(player, Command1);
    QWidget::setTabOrder(Command1, Command2);
    QWidget::setTabOrder(Command2, Command3);
    QWidget::setTabOrder(Command3, Command4);
    QWidget::setTabOrder(Command4, Command5);
    QWidget::setTabOrder(Command5, Command6);
    QWidget::setTabOrder(Command6, Command7);

    // Each click goes through handler(), which gives it the registry's handler context, the same
    // context the RecForm header describes for its handlers.
    connect(Command1, &QPushButton::clicked, this, handler([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, handler([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, handler([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, handler([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, handler([this] { Command5_Click(); }));
    connect(Command6, &QPushButton::clicked, this, handler([this] { Command6_Click(); }));
    connect(Command7, &QPushButton::clicked, this, handler([this] { Command7_Click(); }));

    // For screen readers. The stations are named as the player names them
    // when they play (station 1's caption is spelled for the eye).
    using Controls::spokenCaption;
    // Command6 is the only button here that also gets a spoken description; the others keep the
    // empty default.
    Controls::speak({
        {this, QStringLiteral("زلميران — الإذاعات المباشرة")},
        {player, QStringLiteral("مشغل الإذاعة")},
        {Command1, stations[0].spokenName},
        {Command2, stations[1].spokenName},
        {Command3, stations[2].spokenName},
        {Command4, stations[3].spokenName},
        {Command5, spokenCaption(Command5->text())},
        {Command6, spokenCaption(Command6->text()), QStringLiteral("إنهاء البرنامج")},
        {Command7, spokenCaption(Command7->text())},
    });
    Controls::activateWhenShown(this);
}

// The player is stopped before its URL changes. The address is looked up afresh from the current
// hosts on each press; number must be 1 to 4.
void MainForm::playStation(int number)
{
    player->stop();
    player->setURL(Stations::station(number, windows_.context().hosts).address);
}

void MainForm::Command1_Click() { playStation(1); }
void MainForm::Command2_Click() { playStation(2); }
void MainForm::Command3_Click() { playStation(3); }
void MainForm::Command4_Click() { playStation(4); }

// Returns the first station whose address equals the player's URL. With an empty URL, before any
// press, the isEmpty check makes every match fail, so the result is 0. For example, after
// Command3_Click the URL is station 3's address and the result is 3.
int MainForm::station() const
{
    const QString address = player->URL();
    for (int number = 1; number <= Stations::count; ++number)
        if (!address.isEmpty() && Stations::station(number, windows_.context().hosts).address == address)
            return number;
    return 0;
}

// Numbers outside 1 to 4 do nothing.
void MainForm::pressStation(int number)
{
    switch (number) {
    case 1: Command1_Click(); break;
    case 2: Command2_Click(); break;
    case 3: Command3_Click(); break;
    case 4: Command4_Click(); break;
    default: break;
    }
}

// The live player is stopped here, unlike for the about window, because the recordings window has
// a player of its own.
void MainForm::Command5_Click()
{
    player->stop();
    windows_.hide(*this);
    windows_.show(windows_.change());
}

void MainForm::Command6_Click()
{
    windows_.endProgram();
}

void MainForm::Command7_Click()
{
    // The player is not touched: a station plays on while abt is up.
    windows_.hide(*this);
    windows_.show(windows_.abt());
}

void MainForm::closeRequested()
{
    windows_.endProgram();
}
