/*
 * Tells a path from a location by its "://", lists the locations to try for one address, and picks
 * libVLC's read-ahead and demuxer from the scheme and the suffix. A path is looked up only in the
 * local file table. A location is looked up only in the playlist table, unless its scheme already
 * fixes ASF.
 */
#include "media/StreamAddress.h"

#include <QFileInfo>
#include <QUrl>

#include "media/VlcOptions.h"

namespace StreamAddress {

namespace {

struct KnownSuffix {
    const char* suffix;
    const char* demuxer;
};
// The start sound is the one local file the program plays.
constexpr KnownSuffix knownFiles[] = {
    {"wav", "wav"},
};
// Playlists a station may be given as; libVLC reads each kind with a reader
// of its own and hands the entries over through its "directory" demuxer.
constexpr KnownSuffix knownLocations[] = {
    {"asx", "directory"}, {"wax", "directory"}, {"wvx", "directory"}, {"ram", "directory"},
    {"pls", "directory"}, {"m3u", "directory"}, {"xspf", "directory"},
};

// Returns the demuxer of the first entry whose suffix equals the name's last suffix, ignoring
// case, or an empty string: "list.PLS" gives "directory", "a.mp3" gives nothing.
template <std::size_t N>
QString demuxerBySuffix(const QString& name, const KnownSuffix (&known)[N])
{
    const QString suffix = QFileInfo(name).suffix();
    for (const KnownSuffix& entry : known) {
        if (suffix.compare(QLatin1String(entry.suffix), Qt::CaseInsensitive) == 0)
            return QLatin1String(entry.demuxer);
    }
    return {};
}

}  // namespace

bool isLocation(const QString& url)
{
    const int colon = url.indexOf(QLatin1String("://"));
    return colon > 1;
}

QString titleOf(const QString& url)
{
    if (!isLocation(url))
        return QFileInfo(url).fileName();
    const QUrl parsed(url);
    QString name = parsed.fileName(QUrl::FullyDecoded);
    // Falls back from the decoded file name to the host, then to the address itself, so a
    // non-empty location never gets an empty title.
    if (name.isEmpty())
        name = parsed.host();
    return name.isEmpty() ? url : name;
}

QStringList candidatesOf(const QString& location)
{
    if (location.startsWith(QLatin1String("mms://"), Qt::CaseInsensitive))
        return {QStringLiteral("mmsh://") + location.mid(6), location};
    return {location};
}

bool isBroadcastScheme(const QString& location)
{
    return location.startsWith(QLatin1String("mms://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("mmsh://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("mmst://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("mmsu://"), Qt::CaseInsensitive);
}

int readAheadKiBOf(const QString& location, bool playlistEntry)
{
    return playlistEntry || isBroadcastScheme(location) ? kBroadcastReadAheadKiB : 0;
}

bool isPlainHttp(const QString& location)
{
    return location.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("icyx://"), Qt::CaseInsensitive);
}

QString demuxerOf(const QString& url)
{
    if (!isLocation(url))
        return demuxerBySuffix(url, knownFiles);
    // Windows Media streaming carries nothing but ASF.
    if (isBroadcastScheme(url))
        return QStringLiteral("asf");
    // Only the path is examined, so a query such as "?x=1.pls" does not select the playlist
    // demuxer.
    return demuxerBySuffix(QUrl(url).path(), knownLocations);
}

}  // namespace StreamAddress
