// The four live stations of the main window: caption and tooltip of each
// station button, and the address its stream is played from.
#pragma once

#include <QString>
#include <array>

#include "catalogue/Hosts.h"

struct Station {
    QString caption;
    QString tooltip;
    QString address;  // handed to the player unchanged
    // The station's name as a listener says it: the caption without what is
    // only there for the eye (tatweel, quotation marks, a line break).
    QString spokenName;
};

namespace Stations {

constexpr int count = 4;

// Station n (1 to 4) as built from the given hosts.
Station station(int number, const Hosts& hosts);
// All four, station 1 first.
std::array<Station, count> all(const Hosts& hosts);

}  // namespace Stations
