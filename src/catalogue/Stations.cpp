/*
 * Builds the four station descriptions by pairing each fixed row with a host taken from a Hosts
 * value. station() checks the number, takes row number - 1, copies the UTF-16 texts into QStrings
 * and assembles the address; all() does this for stations 1 to 4 in order.
 */
#include "catalogue/Stations.h"

#include <stdexcept>

namespace {

// The fixed parts of each station: everything but the host. Only station 2
// names a port; the others use their scheme's default.
struct StationRow {
    const char16_t* caption;
    const char16_t* tooltip;
    const char16_t* spokenName;
    const char* scheme;
    // A pointer to the Hosts member holding this station's host, read with .* so one table serves
    // the built-in and the test hosts.
    QString Hosts::*host;
    int port;  // 0: none written
    const char* path;
};

// Row i is station i + 1.
const StationRow rows[Stations::count] = {
    {u"اذاعة الـقـرآن الكريم \" مـصـر\"",
     u"أستمع إلي بث مباشر لإذاعة القـرآن الكريم من القاهرة",
     u"إذاعة القرآن الكريم من مصر",
     "mms", &Hosts::station1, 0, "/quran2"},
    {u"قرآن نابلس",
     u"بث مباشر لإذاعة نابلس للقرآن الكريم",
     u"قرآن نابلس",
     "mms", &Hosts::station2, 8088, "/QuranRadio"},
    // The caption's line break belongs to it.
    {u"أذاعة القرآن الكريم من السعودية\r\n",
     u"إذاعة القـرآن الكريم من السعودية",
     u"أذاعة القرآن الكريم من السعودية",
     "http", &Hosts::station3, 0, "/winlive/Quran_Karimb.wvx"},
    {u"إذاعة الشيخ الحصري",
     u"قرآن وأحاديث الشيخ محمود خليل الحصري",
     u"إذاعة الشيخ الحصري",
     "http", &Hosts::station4, 0, "/halvet_radio.ram"},
};

QString addressOf(const StationRow& row, const Hosts& hosts)
{
    QString address = QString::fromLatin1(row.scheme) + QStringLiteral("://") + hosts.*row.host;
    if (row.port != 0)
        address += QLatin1Char(':') + QString::number(row.port);
    return address + QString::fromLatin1(row.path);
}

}  // namespace

namespace Stations {

Station station(int number, const Hosts& hosts)
{
    // Numbers outside 1 to 4, zero included, throw std::out_of_range before any row is read.
    if (number < 1 || number > count)
        throw std::out_of_range("no such station");
    const StationRow& row = rows[number - 1];
    return Station{QString::fromUtf16(row.caption), QString::fromUtf16(row.tooltip),
                   addressOf(row, hosts), QString::fromUtf16(row.spokenName)};
}

std::array<Station, count> all(const Hosts& hosts)
{
    return {station(1, hosts), station(2, hosts), station(3, hosts), station(4, hosts)};
}

}  // namespace Stations
