#include "windows/Controls.h"

#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>

#include "app/Frame.h"

namespace Controls {

namespace {
constexpr const char* sizedToTextProperty = "sizedToText";

QRect rectOf(Box box) { return Frame::rectFromTwips(box.left, box.top, box.width, box.height); }
}  // namespace

QPushButton* button(QWidget* window, const char* name, const QString& caption, Box box)
{
    auto* b = new QPushButton(caption, window);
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

}  // namespace Controls
