target_sources(zelmiran_core PRIVATE
  media/PlayState.h media/PlayerSettings.h media/MediaEngine.h
  media/PlayerWidget.h media/PlayerWidget.cpp
  media/VlcEngine.h media/VlcEngine.cpp
)
