// Units, colours, fonts and frame kinds of the program's windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

namespace Frame {

// Layouts are given in twips; 15 twips make one logical pixel (Qt scales
// logical pixels on high-DPI screens).
constexpr int twipsPerPixel = 15;
constexpr int px(int twips) { return (twips + twipsPerPixel / 2) / twipsPerPixel; }
inline QRect rectFromTwips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// Colours are written 0x00BBGGRR.
inline QColor fromBgr(unsigned bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

constexpr unsigned navyBgr = 0x00400000;  // background of every window

// The named family where it is installed, otherwise an installed family with
// Arabic glyphs (and the Latin family of its design, for what it lacks), at
// the given size and weight.
QFont font(const QString& family, double pointSize, bool bold);
// The font of controls that set none of their own.
QFont defaultFont();
// The family that font() falls back to when the named one is missing, and
// the one it takes the letters from that this family lacks (empty: none).
QString arabicFallbackFamily();
QString latinCompanionFamily();

enum class Kind {
    Borderless,    // no border, no title bar, no taskbar button
    ToolWindow,    // small title bar with a close box, fixed size, no taskbar button
    SizableFrame,  // title bar, minimize, maximize and close, taskbar button
};

}  // namespace Frame
