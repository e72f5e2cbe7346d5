#include "player/PlayerWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "player/NowPlaying.h"
#include "player/PlayerTexts.h"

namespace {

const QString displayName = QStringLiteral("شاشة المشغل");

// Enter and Return press a tool button as Space does: listeners who use
// the keyboard expect both.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || (key != Qt::Key_Return && key != Qt::Key_Enter))
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }
};

// m:ss, as a listener hears a position.
QString clockText(long long seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// What the player says to a screen reader without moving the focus. Screen
// readers on Linux (Orca, through AT-SPI) present only what comes from the
// focused object, with one exception: a notification that appears. So each
// announcement hides this widget, gives it the sentence as its name and
// shows it again. It has no size and stands in no layout: nothing on
// screen changes, and it takes no focus.
class SpokenNotice : public QWidget {
public:
    explicit SpokenNotice(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("spokenNotice"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        hide();
    }
    void say(const QString& sentence)
    {
        hide();
        setAccessibleName(sentence);
        show();
    }
    static QAccessibleInterface* accessibleFor(const QString&, QObject* object)
    {
        if (auto* notice = dynamic_cast<SpokenNotice*>(object))
            return new QAccessibleWidget(notice, QAccessible::Notification);
        return nullptr;
    }
};

// The dark picture area: what plays, and one line on how it goes. A screen
// reader finds it by its name, reads the two lines as its description and
// hears each new status line.
class PlayerPicture : public QWidget {
public:
    explicit PlayerPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("picture"));
        setLayoutDirection(Qt::RightToLeft);
        setMinimumSize(40, 30);
        setFocusPolicy(Qt::TabFocus);  // so that a listener can stop on it and hear it
        setAccessibleName(displayName);
    }
    QString title;
    QString status;

    void display(const QString& newTitle, const QString& newStatus)
    {
        // The engine reports often (the time moves); draw only what changed.
        if (newTitle == title && newStatus == status)
            return;
        title = newTitle;
        status = newStatus;
        QStringList lines;
        for (const QString& line : {status, title}) {
            if (!line.isEmpty())
                lines << line;
        }
        const QString description = lines.join(QStringLiteral("، "));
        if (description != accessibleDescription()) {
            setAccessibleDescription(description);
            QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x10, 0x14, 0x1a));
        const QRect box = rect().adjusted(6, 4, -6, -4);
        QFont titleFont = font();
        titleFont.setBold(true);
        painter.setFont(titleFont);
        const QFontMetrics titleMetrics(titleFont);
        const int middle = box.center().y();
        painter.setPen(QColor(0xf0, 0xf0, 0xf0));
        painter.drawText(QRect(box.left(), middle - titleMetrics.height() - 2, box.width(),
                               titleMetrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         titleMetrics.elidedText(title, Qt::ElideMiddle, box.width()));
        painter.setFont(font());
        const QFontMetrics metrics(font());
        painter.setPen(QColor(0x9c, 0xc8, 0xf0));
        painter.drawText(QRect(box.left(), middle + 2, box.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(status, Qt::ElideRight, box.width()));
    }
};

PlayerWidget::PlayerWidget(std::unique_ptr<MediaEngine> engine, const PlayerSettings& settings,
                           QWidget* parent)
    : QWidget(parent), settings_(settings), engine_(std::move(engine))
{
    setContextMenuPolicy(settings_.enableContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    if (settings_.uiMode == UiMode::Invisible) {
        // Draws nothing at all: no children, no background, not on screen.
        setAttribute(Qt::WA_DontShowOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        return;
    }
    buildFullInterface();
    clock_.start();
    announceTimer_ = new QTimer(this);
    announceTimer_->setSingleShot(true);
    connect(announceTimer_, &QTimer::timeout, this, &PlayerWidget::announceDue);
    connect(engine_.get(), &MediaEngine::statusChanged, this, &PlayerWidget::refresh);
    refresh();
}

PlayerWidget::~PlayerWidget() = default;

void PlayerWidget::buildFullInterface()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    picture_ = new PlayerPicture(this);
    column->addWidget(picture_, 1);
    static const bool noticesHaveTheirRole = [] {
        QAccessible::installFactory(&SpokenNotice::accessibleFor);
        return true;
    }();
    Q_UNUSED(noticesHaveTheirRole);
    notice_ = new SpokenNotice(this);

    // Every control says what it is to a screen reader: its name, and its
    // tooltip as description.
    auto describe = [](QWidget* control, const QString& text) {
        control->setToolTip(text);
        control->setAccessibleName(text);
        control->setAccessibleDescription(text);
    };

    seekBar_ = new QSlider(Qt::Horizontal, this);
    seekBar_->setObjectName(QStringLiteral("seekBar"));
    seekBar_->setLayoutDirection(Qt::LeftToRight);
    seekBar_->setEnabled(false);
    seekBar_->setFocusPolicy(Qt::StrongFocus);
    seekBar_->setSingleStep(5);   // seconds, for the arrow keys
    seekBar_->setPageStep(30);
    describe(seekBar_, QStringLiteral("موضع التشغيل"));
    column->addWidget(seekBar_);
    connect(seekBar_, &QSlider::sliderReleased, this, [this] {
        if (answersUser())
            engine_->seek(static_cast<long long>(seekBar_->value()) * 1000);
    });
    // Keys (arrows, Page Up/Down, Home, End) move the position at once; a
    // drag with the mouse seeks when it is released.
    connect(seekBar_, &QSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove || seekBar_->isSliderDown() || !answersUser())
            return;
        engine_->seek(static_cast<long long>(seekBar_->sliderPosition()) * 1000);
    });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 2);
    row->setSpacing(1);
    column->addLayout(row);
    auto* enterPresses = new EnterPresses(this);
    auto button = [this, row, describe, enterPresses](const char* name, QStyle::StandardPixmap icon,
                                                      const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(14, 14));
        describe(b, tip);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(enterPresses);
        row->addWidget(b);
        return b;
    };
    // Named as the player's own: a window's buttons may say "تشغيل" and
    // "إيقاف" too (the recitation window's toggle does).
    playButton_ = button("playButton", QStyle::SP_MediaPlay, QStringLiteral("تشغيل في المشغّل"));
    pauseButton_ = button("pauseButton", QStyle::SP_MediaPause, QStringLiteral("إيقاف المشغّل مؤقتًا"));
    stopButton_ = button("stopButton", QStyle::SP_MediaStop, QStringLiteral("إيقاف المشغّل"));
    row->addStretch(1);
    muteButton_ = button("muteButton", QStyle::SP_MediaVolume, QStringLiteral("كتم الصوت"));
    muteButton_->setCheckable(true);
    muteButton_->setChecked(engine_->status().muted);
    volumeSlider_ = new QSlider(Qt::Horizontal, this);
    volumeSlider_->setObjectName(QStringLiteral("volumeSlider"));
    volumeSlider_->setLayoutDirection(Qt::LeftToRight);
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setValue(engine_->status().volume);
    volumeSlider_->setFixedWidth(64);
    volumeSlider_->setFocusPolicy(Qt::StrongFocus);
    volumeSlider_->setSingleStep(5);
    volumeSlider_->setPageStep(20);
    describe(volumeSlider_, QStringLiteral("مستوى الصوت"));
    row->addWidget(volumeSlider_);

    connect(playButton_, &QToolButton::clicked, this, [this] {
        if (!answersUser())
            return;
        focusToPause_ = playButton_->hasFocus();
        engine_->play();
    });
    connect(pauseButton_, &QToolButton::clicked, this, [this] {
        if (!answersUser())
            return;
        // Pause is disabled once paused; Play, which undoes it, takes the focus.
        const bool hadFocus = pauseButton_->hasFocus();
        engine_->pause();
        if (hadFocus)
            playButton_->setFocus(Qt::OtherFocusReason);
    });
    connect(stopButton_, &QToolButton::clicked, this, [this] {
        if (answersUser())
            engine_->stop();
    });
    connect(muteButton_, &QToolButton::toggled, this, [this](bool muted) {
        if (answersUser())
            engine_->setMuted(muted);
    });
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int volume) {
        if (answersUser())
            engine_->setVolume(volume);
        describeSliders();
    });
    connect(seekBar_, &QSlider::valueChanged, this, [this] { describeSliders(); });
    describeSliders();
}

// Screen readers speak a slider's value text where the toolkit gives one,
// and the bare number otherwise; Qt 6.4 gives none. So the description,
// which they speak with the name, carries the position ("3:20 من 7:45") and
// the volume ("80 بالمئة"), kept current. While the seek bar has the focus,
// the playing time alone does not change it: a screen reader would read the
// change every second; the keys that move it do.
void PlayerWidget::describeSliders(bool followingPlayback)
{
    QString position;
    if (seekBar_->isEnabled())
        position = QStringLiteral("%1 من %2").arg(clockText(seekBar_->value()), clockText(seekBar_->maximum()));
    const bool keepTime = followingPlayback && seekBar_->hasFocus() && !position.isEmpty();
    if (!keepTime && seekBar_->accessibleDescription() != position)
        seekBar_->setAccessibleDescription(position);
    const QString volume = QStringLiteral("%1 بالمئة").arg(volumeSlider_->value());
    if (volumeSlider_->accessibleDescription() != volume)
        volumeSlider_->setAccessibleDescription(volume);
}

void PlayerWidget::nameAddressesWith(const Hosts& hosts)
{
    hosts_ = hosts;
    refresh();
}

QString PlayerWidget::whatPlays() const
{
    if (!hosts_)
        return {};
    const std::optional<NowPlaying> now = NowPlayingRules::named(engine_->url(), *hosts_);
    return now ? NowPlayingRules::line(*now) : QString();
}

QString PlayerWidget::lastAnnouncement() const
{
    return notice_ ? notice_->accessibleName() : QString();
}

void PlayerWidget::announceDue()
{
    const long long now = clock_.elapsed();
    if (const std::optional<QString> sentence = announcer_.take(now)) {
        // Only the window on screen speaks; a hidden one's news is old by
        // the time it is shown again.
        if (isVisible() && window()->isVisible())
            notice_->say(*sentence);
    }
    if (const std::optional<long long> due = announcer_.dueAt())
        announceTimer_->start(int(std::max(0LL, *due - now)));
}

bool PlayerWidget::answersUser() const { return !disabledForGood_ && isEnabled(); }

void PlayerWidget::refresh()
{
    if (!picture_)
        return;
    const PlaybackStatus status = engine_->status();
    // What the station says it plays, when it says; else what was asked for,
    // by its name where the address is a station's or a surah's, never by
    // the address (nor by "imem://", the name libVLC gives bytes it is fed).
    const QString named = whatPlays();
    QString title = status.nowPlaying;
    if (title.isEmpty())
        title = !named.isEmpty() ? named
                : status.title.endsWith(QStringLiteral("://")) ? NowPlayingRules::fileNameOf(engine_->url())
                                                               : status.title;
    picture_->display(title, playerStatusText(status));
    announcer_.observe(status, named, clock_.elapsed());
    announceDue();

    const bool seekable = status.seekable && status.lengthMs > 0 &&
                          (status.playState == PlayState::Playing || status.playState == PlayState::Paused);
    seekBar_->setEnabled(seekable);
    if (!seekBar_->isSliderDown()) {
        const QSignalBlocker block(seekBar_);
        seekBar_->setRange(0, static_cast<int>(status.lengthMs / 1000));
        seekBar_->setValue(seekable ? static_cast<int>(status.timeMs / 1000) : 0);
    }
    // Set the icon only when it changes: the engine reports several times a second.
    const QVariant shownMuted = muteButton_->property("iconMuted");
    if (!shownMuted.isValid() || shownMuted.toBool() != status.muted) {
        muteButton_->setIcon(style()->standardIcon(status.muted ? QStyle::SP_MediaVolumeMuted
                                                                : QStyle::SP_MediaVolume));
        muteButton_->setProperty("iconMuted", status.muted);
    }
    {
        // Follow the engine without calling it back.
        const QSignalBlocker blockMute(muteButton_);
        muteButton_->setChecked(status.muted);
        if (!volumeSlider_->isSliderDown()) {
            const QSignalBlocker blockVolume(volumeSlider_);
            volumeSlider_->setValue(status.volume);
        }
    }
    pauseButton_->setEnabled(status.playState == PlayState::Playing ||
                             status.playState == PlayState::Buffering);
    if (focusToPause_ && pauseButton_->isEnabled()) {
        focusToPause_ = false;
        if (playButton_->hasFocus())
            pauseButton_->setFocus(Qt::OtherFocusReason);
    }
    describeSliders(true);
}

void PlayerWidget::paintEvent(QPaintEvent* event)
{
    if (settings_.uiMode == UiMode::Invisible)
        return;
    QWidget::paintEvent(event);
}

void PlayerWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!settings_.enableContextMenu || !answersUser()) {
        event->ignore();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("playerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->addAction(QStringLiteral("تشغيل"), this, [this] {
        if (answersUser())
            engine_->play();
    });
    menu->addAction(QStringLiteral("إيقاف مؤقت"), this, [this] {
        if (answersUser())
            engine_->pause();
    });
    menu->addAction(QStringLiteral("إيقاف"), this, [this] {
        if (answersUser())
            engine_->stop();
    });
    menu->popup(event->globalPos());
    event->accept();
}

QString PlayerWidget::titleLine() const { return picture_ ? picture_->title : QString(); }
QString PlayerWidget::statusLine() const { return picture_ ? picture_->status : QString(); }

void PlayerWidget::setURL(const QString& url)
{
    announcer_.restart();
    engine_->setUrl(url);
}
QString PlayerWidget::URL() const { return engine_->url(); }
void PlayerWidget::stop() { engine_->stop(); }
PlayState PlayerWidget::playState() const { return engine_->playState(); }

void PlayerWidget::setPlayerEnabled(bool enabled)
{
    if (disabledForGood_)
        return;
    if (!enabled)
        disabledForGood_ = true;
    engine_->setEnabled(enabled);
    QWidget::setEnabled(enabled);
}
