// Settings a player is created with: the engine's, and how its display
// shows. Every player starts its address as soon as it is given one and
// never shows an error dialog (its display says what happened); those are
// not settings.
#pragma once

#include "media/EngineSettings.h"

enum class UiMode { Full, Invisible };

struct PlayerSettings : EngineSettings {
    UiMode uiMode = UiMode::Full;
    bool enableContextMenu = false;
};
