/*
 * Maps an address back to the names a listener knows. It scans the station table or asks the
 * catalogue for a surah file, and builds a D-Bus track path under a fixed root for either. named()
 * tries stations first, and line() and fileNameOf() format the result or the fallback.
 */
#include "player/NowPlaying.h"

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"

namespace NowPlayingRules {

namespace {

// Track ids live under the program's own name, never under /org/mpris.
const QString trackIdRoot = QStringLiteral("/org/zelmiran/Zelmiran/");

}  // namespace

// An empty address matches nothing.
std::optional<NowPlaying> station(const QString& address, const Hosts& hosts)
{
    if (address.isEmpty())
        return std::nullopt;
    // Exact address match against each station, numbered from 1; the first match wins and its
    // number ends the track id, e.g. station 3 gives a path ending in station/3.
    for (int number = 1; number <= Stations::count; ++number) {
        const Station s = Stations::station(number, hosts);
        if (s.address == address)
            return NowPlaying{s.spokenName, QString(),
                              trackIdRoot + QStringLiteral("station/") + QString::number(number)};
    }
    return std::nullopt;
}

std::optional<NowPlaying> surah(const QString& address, const Hosts& hosts)
{
    const std::optional<Catalogue::SurahFile> file = Catalogue::surahFileOf(address, hosts);
    if (!file)
        return std::nullopt;
    const Catalogue::Reciter& reciter = Catalogue::reciters.at(std::size_t(file->reciterPosition));
    // The surah part of the path is its 1-based number (position 1 gives surah/2); the reciter
    // part is the folder number, not the position.
    return NowPlaying{Catalogue::surahNames.at(std::size_t(file->surahPosition)).toString(),
                      reciter.displayName.toString(),
                      trackIdRoot + QStringLiteral("reciter/%1/surah/%2")
                                        .arg(reciter.folderNumber)
                                        .arg(file->surahPosition + 1)};
}

std::optional<QString> reciterOfFolder(const QString& folderAddress, const Hosts& hosts)
{
    const std::optional<int> position = Catalogue::reciterOfFolder(folderAddress, hosts);
    if (!position)
        return std::nullopt;
    return Catalogue::reciters.at(std::size_t(*position)).displayName.toString();
}

std::optional<NowPlaying> named(const QString& address, const Hosts& hosts)
{
    if (std::optional<NowPlaying> now = station(address, hosts))
        return now;
    return surah(address, hosts);
}

QString line(const NowPlaying& now)
{
    // An empty artist means a station: its name alone.
    if (now.artist.isEmpty())
        return now.title;
    return QStringLiteral("سورة %1، %2").arg(now.title, now.artist);
}

QString fileNameOf(const QString& address)
{
    // Text after the last slash; an address ending in a slash gives an empty string, and one with
    // no slash gives itself.
    return address.section(QLatin1Char('/'), -1);
}

}  // namespace NowPlayingRules
