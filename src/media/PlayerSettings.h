// Settings a player is created with.
#pragma once

enum class UiMode { Full, Invisible };

struct PlayerSettings {
    UiMode uiMode = UiMode::Full;
    bool enableContextMenu = false;
    bool enableErrorDialogs = false;  // never shown: the display says what happened
    bool autoStart = true;            // setting an address starts it
    int volume = 100;
    bool mute = false;
    double rate = 1.0;
    int balance = 0;
    int playCount = 1;
    bool fullScreen = false;
    bool stretchToFit = false;
};
