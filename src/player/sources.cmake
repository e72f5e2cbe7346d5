# The player as the windows show it: its display and controls, its Arabic
# texts, and the names a listener knows for what plays.
target_sources(zelmiran_core PRIVATE
  player/PlayerSettings.h
  player/PlayerWidget.h player/PlayerWidget.cpp
  player/PlayerTexts.h player/PlayerTexts.cpp
  player/NowPlaying.h player/NowPlaying.cpp
  player/Announcer.h player/Announcer.cpp
)
