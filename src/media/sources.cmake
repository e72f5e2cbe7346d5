target_sources(zelmiran_core PRIVATE
  media/PlayState.h media/PlayerSettings.h media/MediaEngine.h
  media/PlayerWidget.h media/PlayerWidget.cpp
  media/PlayerTexts.h media/PlayerTexts.cpp
  media/SerialWorker.h media/SerialWorker.cpp
  media/VlcRuntime.h media/VlcRuntime.cpp
  media/VlcEngine.h media/VlcEngine.cpp
  media/StationText.h media/StationText.cpp
  media/IcyTitleReader.h media/IcyTitleReader.cpp
)
