#include "windows/Controls.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "frame/Frame.h"

namespace Controls {

namespace {
constexpr const char* sizedToTextProperty = "sizedToText";

bool isEnterKey(const QKeyEvent* event);

QRect rectOf(Box box) { return Frame::rectFromTwips(box.left, box.top, box.width, box.height); }

// A push button as the layouts want it. Its caption reads in the button's own
// direction (Qt's button painter starts left to right whatever the button's
// direction, which would put the closing quote of a right-to-left caption at
// the wrong end). A caption that ends in a line break keeps it (the text is
// read back unchanged) and stands higher, as far as the button's height
// allows. Where the installed font is wider than the one the layout names,
// the caption is drawn a little smaller rather than cut.
class CaptionButton : public QPushButton {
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

    // Enter presses the button that has the focus, as Space does; listeners
    // who use a screen reader press either. No button is a default button, so
    // Enter still means nothing while the focus is elsewhere.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (isEnterKey(event)) {
            event->accept();
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// Enter and Return, with the keypad's flag at most.
bool isEnterKey(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Runs a list's confirm handler on Enter.
class EnterConfirms : public QObject {
public:
    EnterConfirms(QListWidget* list, std::function<void()> confirm)
        : QObject(list), list_(list), confirm_(std::move(confirm))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != list_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A filter sees the keys of a disabled list too; the list itself would not.
        if (!isEnterKey(key) || !list_->isEnabled() || !list_->currentItem())
            return false;
        if (!key->isAutoRepeat())
            confirm_();
        return true;
    }

private:
    QListWidget* list_;
    std::function<void()> confirm_;
};

// Tells a screen reader which item is current when the list gets the focus,
// as the list itself does when the current item moves under the focus: a
// screen reader on arrival otherwise hears the list and its size only.
class CurrentItemOnFocus : public QObject {
public:
    explicit CurrentItemOnFocus(QListWidget* list) : QObject(list), list_(list)
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_ && event->type() == QEvent::FocusIn) {
            // After the list's own focus event, which follows FocusIn.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!QAccessible::isActive() || !list_->hasFocus() || list_->currentRow() < 0)
                        return;
                    QAccessibleEvent focus(list_, QAccessible::Focus);
                    focus.setChild(list_->currentRow());
                    QAccessible::updateAccessibility(&focus);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QListWidget* list_;
};

// Asks for activation once the window is really on screen.
class ActivateWhenShown : public QObject {
public:
    explicit ActivateWhenShown(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            // The Show event comes before the window is mapped.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (window_->isVisible())
                        window_->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

QPushButton* button(QWidget* window, const char* name, const QString& caption, Box box)
{
    auto* b = new CaptionButton(caption, window);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rectOf(box));
    b->setAutoDefault(false);  // no button is the window's default
    b->setDefault(false);
    return b;
}

QLabel* label(QWidget* window, const char* name, const QString& text, Box box, unsigned textBgr)
{
    auto* l = new QLabel(text, window);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rectOf(box));
    l->setAutoFillBackground(false);
    l->setTextFormat(Qt::PlainText);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Frame::fromBgr(textBgr));
    l->setPalette(pal);
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

QListWidget* list(QWidget* window, const char* name, Box box)
{
    auto* l = new QListWidget(window);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rectOf(box));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSortingEnabled(false);
    return l;
}

void setRightToLeft(QWidget* control)
{
    control->setLayoutDirection(Qt::RightToLeft);
}

void sizeToText(QLabel* label)
{
    label->setProperty(sizedToTextProperty, true);
    label->adjustSize();
}

void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    if (label->property(sizedToTextProperty).toBool())
        label->adjustSize();
}

void speak(std::initializer_list<Spoken> controls)
{
    for (const Spoken& c : controls) {
        if (!c.name.isEmpty())
            c.control->setAccessibleName(c.name);
        if (!c.description.isEmpty())
            c.control->setAccessibleDescription(c.description);
    }
}

QString spokenCaption(const QString& caption)
{
    QString spoken = caption;
    spoken.remove(QChar(0x0640));  // tatweel
    while (spoken.endsWith(QLatin1Char('\n')) || spoken.endsWith(QLatin1Char('\r')))
        spoken.chop(1);
    return spoken;
}

void onEnter(QListWidget* list, std::function<void()> confirm)
{
    new EnterConfirms(list, std::move(confirm));
}

void speakPositions(QListWidget* list)
{
    const int count = list->count();
    for (int row = 0; row < count; ++row) {
        QListWidgetItem* item = list->item(row);
        item->setData(Qt::AccessibleTextRole,
                      QStringLiteral("%1، %2 من %3").arg(spokenCaption(item->text())).arg(row + 1).arg(count));
    }
    new CurrentItemOnFocus(list);
}

void activateWhenShown(QWidget* window)
{
    new ActivateWhenShown(window);
}

}  // namespace Controls
