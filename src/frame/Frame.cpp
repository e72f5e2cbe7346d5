#include "frame/Frame.h"

#include <QFontDatabase>
#include <QStringList>

namespace Frame {

QString arabicFallbackFamily()
{
    // Sans families with Arabic glyphs, closest to Tahoma first.
    static const QString chosen = [] {
        const QStringList preferred = {
            QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Naskh Arabic UI"), QStringLiteral("Noto Naskh Arabic"),
            QStringLiteral("DejaVu Sans"),
        };
        const QStringList installed = QFontDatabase::families(QFontDatabase::Arabic);
        for (const QString& family : preferred)
            if (installed.contains(family))
                return family;
        return installed.isEmpty() ? QStringLiteral("Sans Serif") : installed.first();
    }();
    return chosen;
}

QFont font(const QString& family, double pointSize, bool bold)
{
    const bool installed = QFontDatabase::families().contains(family);
    QFont f(installed ? family : arabicFallbackFamily());
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

QFont defaultFont()
{
    return font(QStringLiteral("Tahoma"), 8.25, false);
}

}  // namespace Frame
