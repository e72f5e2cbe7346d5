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

// The libVLC demuxer to name for an address, so that libVLC does not load
// every demuxer it has (and the libraries they need, which stay loaded) to
// probe it: "wav" for a local .wav file; "directory", which hands a
// playlist's entries over once libVLC's playlist readers read it, for a
// playlist by its suffix (.wvx, .ram...); "asf" for Windows Media streaming.
// Empty when there is none to name: libVLC goes by the answer's content type
// (an MP3 stream's audio/mpeg names its demuxer) or probes.
QString demuxerOf(const QString& url);

}  // namespace StreamAddress
