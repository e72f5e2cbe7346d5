/*
 * Maps a playing address back to the station or surah it names, as a NowPlaying holding a title,
 * an optional reciter name and a track id path under trackIdRoot. Each lookup rebuilds the
 * candidate addresses from the given Hosts and compares them, so it only recognises addresses
 * built with the same hosts. Unknown addresses give nullopt.
 */
#include "desktop/NowPlaying.h"

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"

namespace NowPlayingRules {

namespace {

// Track ids live under the program's own name, never under /org/mpris.
const QString trackIdRoot = QStringLiteral("/org/zelmiran/Zelmiran/");

// Strips any run of trailing line breaks, for example "Name\r\n" becomes "Name".
QString withoutTrailingLineBreak(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

}  // namespace

std::optional<NowPlaying> station(const QString& address, const Hosts& hosts)
{
    // Rejects an empty address up front, so it can never match a station whose address is also
    // empty.
    if (address.isEmpty())
        return std::nullopt;
    // Stations are numbered from 1 to count; the number also ends the track id, so station 3 gives
    // ".../station/3".
    for (int number = 1; number <= Stations::count; ++number) {
        const Station s = Stations::station(number, hosts);
        if (s.address == address)
            return NowPlaying{withoutTrailingLineBreak(s.caption), QString(),
                              trackIdRoot + QStringLiteral("station/") + QString::number(number)};
    }
    return std::nullopt;
}

std::optional<NowPlaying> surah(const QString& address, const Hosts& hosts)
{
    for (int position = 0; position < Catalogue::reciterCount; ++position) {
        const QString folder = Catalogue::folderAddress(position, hosts);
        // The first reciter folder that prefixes the address decides. A bad file name after it
        // returns nullopt rather than trying the other reciters.
        if (!address.startsWith(folder))
            continue;
        // "nnn.mp3", as the address rule writes it.
        const QString file = address.mid(folder.size());
        // Accepts only names like "001.mp3"; "1.mp3" fails on its length.
        if (file.size() != 7 || !file.endsWith(QStringLiteral(".mp3")))
            return std::nullopt;
        bool isNumber = false;
        const int number = file.left(3).toInt(&isNumber);
        // The first three characters must parse as a number from 1 to surahCount; "001" gives 1,
        // which indexes surahNames at 0.
        if (!isNumber || number < 1 || number > Catalogue::surahCount)
            return std::nullopt;
        const Catalogue::Reciter& reciter = Catalogue::reciters.at(std::size_t(position));
        // The track id uses the reciter's folderNumber, not its position in the list.
        return NowPlaying{Catalogue::surahNames.at(std::size_t(number - 1)).toString(),
                          reciter.displayName.toString(),
                          trackIdRoot + QStringLiteral("reciter/%1/surah/%2")
                                            .arg(reciter.folderNumber)
                                            .arg(number)};
    }
    return std::nullopt;
}

// Needs an exact match with a folder address, not a prefix.
std::optional<QString> reciterOfFolder(const QString& folderAddress, const Hosts& hosts)
{
    for (int position = 0; position < Catalogue::reciterCount; ++position)
        if (Catalogue::folderAddress(position, hosts) == folderAddress)
            return Catalogue::reciters.at(std::size_t(position)).displayName.toString();
    return std::nullopt;
}

QString fileNameOf(const QString& address)
{
    // Takes the text after the last slash: "a/b/c.mp3" gives "c.mp3", a trailing slash gives an
    // empty string, and no slash gives the whole address.
    return address.section(QLatin1Char('/'), -1);
}

}  // namespace NowPlayingRules
