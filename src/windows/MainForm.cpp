#include "windows/MainForm.h"

#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "app/AppContext.h"
#include "catalogue/Stations.h"
#include "media/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/Controls.h"

namespace {

// A station button. Its caption reads right to left: a push button's painter
// starts left to right whatever the button's direction, which would put the
// closing quote of station 1 at the wrong end. A caption that ends in a line
// break keeps it (the text is read back unchanged) and stands higher, as far
// as the button's height allows without cutting it.
class StationButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        p.setLayoutDirection(layoutDirection());
        QStyleOptionButton option;
        initStyleOption(&option);
        p.drawControl(QStyle::CE_PushButtonBevel, option);

        QStyleOptionButton label = option;
        label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const bool endsInLineBreak = label.text.endsWith(QLatin1Char('\n'));
        while (label.text.endsWith(QLatin1Char('\n')) || label.text.endsWith(QLatin1Char('\r')))
            label.text.chop(1);
        // Where the installed Arabic font is wider than the one the layout
        // names, the caption is drawn a little smaller rather than cut.
        QFont fitted = font();
        while (QFontMetrics(fitted).horizontalAdvance(label.text) > label.rect.width() && fitted.pointSizeF() > 6)
            fitted.setPointSizeF(fitted.pointSizeF() - 0.25);
        p.setFont(fitted);
        if (endsInLineBreak) {
            const int line = QFontMetrics(fitted).height();
            const int room = std::max(0, (label.rect.height() - line) / 2);
            label.rect.translate(0, -std::min(line / 2, room));
        }
        p.drawControl(QStyle::CE_PushButtonLabel, label);

        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

QPushButton* stationButton(QWidget* window, const char* name, const Station& station, Controls::Box box)
{
    auto* b = new StationButton(station.caption, window);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(Frame::rectFromTwips(box.left, box.top, box.width, box.height));
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setToolTip(station.tooltip);
    b->setFont(Frame::font(QStringLiteral("Tahoma"), 8.25, true));
    Controls::setRightToLeft(b);
    return b;
}

}  // namespace

MainForm::MainForm(Forms& forms)
    : Form(forms, FormId::main, Frame::Kind::SizableFrame, QStringLiteral("-Zelmiran-"), 7620, 5025)
{
    PlayerSettings settings;
    settings.uiMode = UiMode::Full;
    settings.enableContextMenu = false;
    player = forms_.createPlayer(settings, this);
    player->setObjectName(QStringLiteral("player"));
    player->setGeometry(Frame::rectFromTwips(360, 840, 3735, 3135));

    const std::array<Station, Stations::count> stations = Stations::all(forms_.context().hosts);
    const Controls::Box stationBoxes[Stations::count] = {
        {4320, 1440, 2535, 495},
        {4320, 2880, 2535, 495},
        {4320, 2160, 2535, 495},
        {4320, 3600, 2535, 495},
    };
    const char* stationNames[Stations::count] = {"Command1", "Command2", "Command3", "Command4"};
    QPushButton* stationButtons[Stations::count] = {};
    for (int i = 0; i < Stations::count; ++i)
        stationButtons[i] = stationButton(this, stationNames[i], stations[i], stationBoxes[i]);
    Command1 = stationButtons[0];
    Command2 = stationButtons[1];
    Command3 = stationButtons[2];
    Command4 = stationButtons[3];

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

    connect(Command1, &QPushButton::clicked, this, handler([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, handler([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, handler([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, handler([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, handler([this] { Command5_Click(); }));
    connect(Command6, &QPushButton::clicked, this, handler([this] { Command6_Click(); }));
    connect(Command7, &QPushButton::clicked, this, handler([this] { Command7_Click(); }));
}

void MainForm::playStation(int number)
{
    player->stop();
    player->setURL(Stations::station(number, forms_.context().hosts).address);
}

void MainForm::Command1_Click() { playStation(1); }
void MainForm::Command2_Click() { playStation(2); }
void MainForm::Command3_Click() { playStation(3); }
void MainForm::Command4_Click() { playStation(4); }

void MainForm::Command5_Click()
{
    player->stop();
    forms_.hide(*this);
    forms_.show(forms_.change());
}

void MainForm::Command6_Click()
{
    forms_.endProgram();
}

void MainForm::Command7_Click()
{
    // The player is not touched: a station plays on while abt is up.
    forms_.hide(*this);
    forms_.show(forms_.abt());
}

void MainForm::closeRequested()
{
    forms_.endProgram();
}
