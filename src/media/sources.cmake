target_sources(zelmiran_core PRIVATE
  media/PlayState.h media/PlayerSettings.h media/MediaEngine.h
  media/PlayerWidget.h media/PlayerWidget.cpp
  media/PlayerTexts.h media/PlayerTexts.cpp
  media/VlcOptions.h media/VlcFactory.h media/VlcFactory.cpp
  media/VlcEngine.h media/VlcEngine.cpp media/VlcEngineEvents.cpp media/VlcEngineTitles.cpp
  media/EngineLink.h media/EngineLink.cpp
  media/VlcCallbacks.h media/VlcCallbacks.cpp
  media/PlayerWorker.h media/PlayerWorker.cpp
  media/StreamAddress.h media/StreamAddress.cpp
  media/ReconnectSchedule.h media/ReconnectSchedule.cpp
  media/PlaybackPolicy.h media/PlaybackPolicy.cpp
  media/AttemptLog.h media/AttemptLog.cpp
  media/VlcRuntime.h media/VlcRuntime.cpp
  media/ThreadSet.h media/ThreadSet.cpp
  media/SerialWorker.h media/SerialWorker.cpp
  media/StationText.h media/StationText.cpp
  media/IcyTitleReader.h media/IcyTitleReader.cpp
  media/HttpFileSource.h media/HttpFileSource.cpp
  media/CurlLibrary.h media/CurlLibrary.cpp
)
