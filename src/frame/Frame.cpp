#include "frame/Frame.h"

#include <QFontDatabase>
#include <QHash>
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

QString latinCompanionFamily()
{
    // The Arabic families carry few Latin letters and marks (no quotation
    // mark, no ellipsis): those come from their own design's Latin family.
    // Left to the system, each would come from its first sans family, loaded
    // beside it in every weight used.
    static const QString chosen = [] {
        const QString arabic = arabicFallbackFamily();
        const QString latin = arabic.startsWith(QStringLiteral("Noto Naskh")) ? QStringLiteral("Noto Serif")
                                                                                : QStringLiteral("Noto Sans");
        const bool fits = arabic.startsWith(QStringLiteral("Noto ")) && QFontDatabase::families().contains(latin);
        return fits ? latin : QString();
    }();
    return chosen;
}

namespace {

// The families a named one is drawn with, looked up once per name: the
// layouts name Tahoma and Arial, which a Linux desktop rarely has, and a
// family asked for by a missing name costs a fallback search each time a
// font of it is first loaded.
QStringList familiesFor(const QString& family)
{
    static QHash<QString, QStringList> resolved;
    auto known = resolved.constFind(family);
    if (known != resolved.constEnd())
        return *known;
    QStringList families;
    if (QFontDatabase::families().contains(family)) {
        families = {family};
    } else {
        families = {arabicFallbackFamily()};
        if (!latinCompanionFamily().isEmpty())
            families.append(latinCompanionFamily());
    }
    resolved.insert(family, families);
    return families;
}

}  // namespace

QFont font(const QString& family, double pointSize, bool bold)
{
    QFont f;
    f.setFamilies(familiesFor(family));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

QFont defaultFont()
{
    return font(QStringLiteral("Tahoma"), 8.25, false);
}

}  // namespace Frame
