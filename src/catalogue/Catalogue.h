// The recitation catalogue: the nine reciters with their archive folders, the
// 114 surah names, and the rule that turns a reciter's folder and a surah's
// list position into the address of one MP3 file. Constant data and pure
// functions only.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

#include "catalogue/Hosts.h"

namespace Catalogue {

struct Reciter {
    int folderNumber;         // the archive's own numbering, not derived from the row
    QStringView displayName;  // shown in the chooser and compared by the lookup
};

inline constexpr int reciterCount = 9;
inline constexpr int surahCount = 114;

// In the order of the chooser's list; the lookup walks it in this order too.
extern const std::array<Reciter, reciterCount> reciters;
// Position p holds surah number p + 1.
extern const std::array<QStringView, surahCount> surahNames;

QStringList displayNames();
QStringList surahList();

// "http://" + archive host + "/quran3/" + folder number + "/", for the reciter
// at list position `position` (0 to 8).
QString folderAddress(int position, const Hosts& hosts);

// The folder address of the first reciter whose display name equals `text`
// code unit by code unit (nothing trimmed, folded or normalised); nothing when
// no name is equal.
std::optional<QString> folderLookup(const QString& text, const Hosts& hosts);

// The file of the surah at list position `position` (-1 to 113; -1, no
// selection, gives "000.mp3"): its number with zeros to three digits, ".mp3".
QString surahFileName(int position);

// The folder address joined with the surah file name, nothing added or removed.
QString surahAddress(const QString& folderAddress, int position);

// The rule read backwards: the reciter (list position) whose folder address
// this is, exactly as folderAddress writes it.
std::optional<int> reciterOfFolder(const QString& folderAddress, const Hosts& hosts);

// The reciter and surah (list positions) of an address that surahAddress
// writes for a reciter's folder and a surah of the list; nothing for any
// other address, "000.mp3" included.
struct SurahFile {
    int reciterPosition;
    int surahPosition;
};
std::optional<SurahFile> surahFileOf(const QString& address, const Hosts& hosts);

}  // namespace Catalogue
