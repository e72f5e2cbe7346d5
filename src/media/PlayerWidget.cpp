/*
 * A thin window that passes the address, Stop and the play state through to the MediaEngine it
 * owns; the settings decide its context menu and whether it ever reaches the screen.
 */
#include "media/PlayerWidget.h"

PlayerWidget::PlayerWidget(std::unique_ptr<MediaEngine> engine, const PlayerSettings& settings,
                           QWidget* parent)
    : QWidget(parent), settings_(settings), engine_(std::move(engine))
{
    setContextMenuPolicy(settings_.enableContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    if (settings_.uiMode == UiMode::Invisible)
        setAttribute(Qt::WA_DontShowOnScreen);
}

PlayerWidget::~PlayerWidget() = default;

void PlayerWidget::setURL(const QString& url) { engine_->setUrl(url); }
QString PlayerWidget::URL() const { return engine_->url(); }
void PlayerWidget::stop() { engine_->stop(); }
int PlayerWidget::playState() const { return engine_->playState(); }

void PlayerWidget::setPlayerEnabled(bool enabled)
{
    // Disabling is one-way: once turned off, every later call is ignored, including one that would
    // enable it again.
    if (disabledForGood_)
        return;
    if (!enabled)
        disabledForGood_ = true;
    engine_->setEnabled(enabled);
    QWidget::setEnabled(enabled);
}
