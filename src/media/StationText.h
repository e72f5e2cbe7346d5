// Text that a station sends about itself (the now-playing title): bytes in
// whatever encoding the station's software used.
#pragma once

#include <QByteArray>
#include <QString>

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1256, the
// encoding Arabic stations send when they do not send UTF-8.
QString decodeStationText(const QByteArray& bytes);

// Windows-1256 alone.
QString decodeWindows1256(const QByteArray& bytes);
