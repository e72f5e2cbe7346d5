// The play states the windows read from a player, numbered as listeners'
// players on the desktop have long numbered them.
#pragma once

namespace PlayState {
constexpr int Undefined = 0;      // no address set yet
constexpr int Stopped = 1;        // after a stop, or a file played to its end
constexpr int Paused = 2;
constexpr int Playing = 3;
constexpr int Buffering = 6;      // connecting or filling the buffer
constexpr int Transitioning = 9;  // an address was just set; nothing known yet
constexpr int Ready = 10;         // the address could not be played
constexpr int Reconnecting = 11;  // a live stream dropped; waiting to reopen
}
