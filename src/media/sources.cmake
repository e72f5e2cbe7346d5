# The player engine: libVLC, the byte source of files on demand, and the
# policy that decides what follows what happens.
add_library(zelmiran_media STATIC)
target_include_directories(zelmiran_media PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zelmiran_media PUBLIC Qt6::Core PkgConfig::LIBVLC ${CMAKE_DL_LIBS})
target_compile_definitions(zelmiran_media PUBLIC QT_NO_KEYWORDS)
# libcurl's headers only: the library is loaded when a file on demand is
# first read (media/CurlLibrary.h says why).
target_include_directories(zelmiran_media PRIVATE ${CURL_INCLUDE_DIRS})
target_sources(zelmiran_media PRIVATE
  media/PlayState.h media/EngineSettings.h media/MediaEngine.h
  media/VlcOptions.h media/VlcFactory.h media/VlcFactory.cpp
  media/VlcEngine.h media/VlcEngine.cpp media/VlcEngineEvents.cpp media/VlcEngineTitles.cpp
  media/VlcEvent.h media/AudioGate.h media/EngineLink.h media/EngineLink.cpp
  media/DecodedAudioSink.h
  media/VlcCallbacks.h media/VlcCallbacks.cpp
  media/PlayerWorker.h media/PlayerWorker.cpp
  media/StreamAddress.h media/StreamAddress.cpp
  media/ReconnectSchedule.h media/ReconnectSchedule.cpp
  media/PlaybackPolicy.h media/PlaybackPolicy.cpp
  media/SoundOutputWait.h media/SoundOutputWait.cpp
  media/AttemptLog.h media/AttemptLog.cpp
  media/VlcRuntime.h media/VlcRuntime.cpp 
  media/RuntimeLease.h media/RuntimeLease.cpp
  media/VlcInstance.h media/VlcInstance.cpp
  media/VlcLog.h media/VlcLog.cpp
  media/SoundOutputWatch.h media/SoundOutputWatch.cpp
  media/ThreadSet.h media/ThreadSet.cpp
  media/SerialWorker.h media/SerialWorker.cpp
  media/StationText.h media/StationText.cpp
  media/IcyTitleReader.h media/IcyTitleReader.cpp
  media/SourceEvent.h media/SourceState.h
  media/HttpFileSource.h media/HttpFileSource.cpp
  media/HttpTransfer.h media/HttpTransfer.cpp
  media/CurlLibrary.h media/CurlLibrary.cpp
)
