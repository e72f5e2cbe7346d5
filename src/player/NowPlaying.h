// What plays, by the names a listener knows: the station or the surah and
// reciter of an address, read back from the station table and the
// recitation catalogue. One rule for the player's display, the desktop's
// media controls and what a screen reader says. Pure functions, no widgets.
#pragma once

#include <QString>
#include <optional>

#include "catalogue/Hosts.h"

struct NowPlaying {
    QString title;
    QString artist;   // empty for a live station
    QString trackId;  // a D-Bus object path naming the track
};

namespace NowPlayingRules {

// The station whose address this is, by its spoken name (its caption as a
// listener says it).
std::optional<NowPlaying> station(const QString& address, const Hosts& hosts);

// The surah file of one reciter's folder: the surah's name, the reciter's
// display name.
std::optional<NowPlaying> surah(const QString& address, const Hosts& hosts);

// The display name of the reciter whose folder address this is (as the
// chooser writes it).
std::optional<QString> reciterOfFolder(const QString& folderAddress, const Hosts& hosts);

// Either of the two: a station's or a surah file's address.
std::optional<NowPlaying> named(const QString& address, const Hosts& hosts);

// One line for the display and for what is spoken: the station's name, or
// the surah and its reciter ("سورة البقرة، <reciter>").
QString line(const NowPlaying& now);

// The last part of an address, for an address neither rule knows.
QString fileNameOf(const QString& address);

}  // namespace NowPlayingRules
