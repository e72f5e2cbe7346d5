// Settings a player is created with. Every player starts its address as
// soon as it is given one and never shows an error dialog (its display says
// what happened); those are not settings.
#pragma once

enum class UiMode { Full, Invisible };

// What a player plays, as the window that owns it knows: it decides what a
// drop means. A live station that drops is joined again where it now is; a
// file on demand that is cut goes on from the byte where it broke and ends
// only at its end; a local sound simply ends.
enum class PlayerContent { LiveStation, FileOnDemand, LocalSound };

struct PlayerSettings {
    UiMode uiMode = UiMode::Full;
    bool enableContextMenu = false;
    int volume = 100;
    bool mute = false;
    PlayerContent content = PlayerContent::LiveStation;
};
