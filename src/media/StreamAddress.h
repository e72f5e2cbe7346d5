// The rules for the addresses a player is given: a path or a location, what
// to try for it, and which ones are broadcasts by their very kind.
#pragma once

#include <QString>
#include <QStringList>

namespace StreamAddress {

// "C:/x" and "/x/y.wav" are paths, "mms://x" a location.
bool isLocation(const QString& url);

// What the display shows before the stream names itself: the file name, or
// the host of a location without one.
QString titleOf(const QString& url);

// The locations to try for one location, in order: an mms:// address is
// tried as MMS over HTTP (mmsh://) first, which most servers speak, then as
// given (libVLC's mms access tries the binary protocol for some 20 s).
QStringList candidatesOf(const QString& location);

// Windows Media streaming (mms, mmsh) only ever carries broadcasts here.
bool isBroadcastScheme(const QString& location);

// A plain http location, which a title can be read from directly
// (libVLC names ICY streams icyx://).
bool isPlainHttp(const QString& location);

// libVLC's read-ahead buffer (KiB) for what `location` carries, 0 for the
// process's own: a station's stream (a playlist's entry, or Windows Media
// streaming) gets kBroadcastReadAheadKiB.
int readAheadKiBOf(const QString& location, bool playlistEntry);

// The libVLC demuxer to name for a local file, by its suffix ("wav" for a
// .wav file), so that libVLC does not load every other demuxer to probe it;
// empty when there is none to name.
QString demuxerOf(const QString& path);

}  // namespace StreamAddress
