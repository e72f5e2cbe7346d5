// What the player's own display says: the one place the program tells the
// listener what the player is doing and, when an address fails, why.
#pragma once

#include <QString>

#include "media/MediaEngine.h"

// The one-line status for the display.
QString playerStatusText(const PlaybackStatus& status);
