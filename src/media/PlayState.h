// The play states the windows read from a player, numbered as listeners'
// players on the desktop have long numbered them.
#pragma once

enum class PlayState {
    Undefined = 0,       // no address set yet
    Stopped = 1,         // after a stop, or a file played to its end
    Paused = 2,
    Playing = 3,
    Buffering = 6,       // connecting or filling the buffer
    Transitioning = 9,   // an address was just set; nothing known yet
    Ready = 10,          // the address could not be played
    Reconnecting = 11,   // a broadcast dropped (or the sound output went away); waiting to reopen
};

// The state's number, for logs and test reports.
constexpr int numberOf(PlayState state)
{
    return static_cast<int>(state);
}
