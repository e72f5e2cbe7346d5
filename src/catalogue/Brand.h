// The names the program shows of its makers: the publishing community (on
// the splash, the player window's brand line and the about window's link)
// and the author (the about window).
#pragma once

#include <QString>

namespace Brand {

inline const QString productName = QStringLiteral("Zelmiran");
inline const QString communityName = QStringLiteral("منتديات نور اليقين");

inline const QString authorLatin = QStringLiteral("Zaid Al-Harithi");
inline const QString authorArabic = QStringLiteral("زيد الحارثي");
inline const QString authorTown = QStringLiteral("الزرقاء");
// A number reserved for fiction: it reaches nobody.
inline const QString authorTelephone = QStringLiteral("07700 900123");

}  // namespace Brand
