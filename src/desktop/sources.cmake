# The desktop's media controls (MPRIS 2 over Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(zelmiran_core PUBLIC Qt6::DBus)
target_sources(zelmiran_core PRIVATE
  desktop/MediaControls.h desktop/MediaControls.cpp
  desktop/MprisAdaptors.h desktop/MprisAdaptors.cpp
)
