// What an engine is made with by the window that owns it.
#pragma once

// What a player plays, as the window that owns it knows: it decides what a
// drop means. A live station that drops is joined again where it now is; a
// file on demand that is cut goes on from the byte where it broke and ends
// only at its end; a local sound simply ends.
enum class PlayerContent { LiveStation, FileOnDemand, LocalSound };

struct EngineSettings {
    int volume = 100;
    bool mute = false;
    PlayerContent content = PlayerContent::LiveStation;
};
