// Settings a player is created with. Every player starts its address as
// soon as it is given one and never shows an error dialog (its display says
// what happened); those are not settings.
#pragma once

enum class UiMode { Full, Invisible };

struct PlayerSettings {
    UiMode uiMode = UiMode::Full;
    bool enableContextMenu = false;
    int volume = 100;
    bool mute = false;
};
