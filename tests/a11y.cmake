# Screen readers and the keyboard: accessible names of every window's
# controls, and the station and surah paths walked by keys alone.
zelmiran_add_test(test_accessibility SOURCES test_accessibility.cpp LABELS windows a11y TIMEOUT 120)

# Every window tells the accessibility bridge its true place on every showing,
# not only the first: real windows on the xcb platform under an X server of
# their own and a window manager (openbox).
if(NOT ZELMIRAN_TSAN)
  add_executable(test_window_places test_window_places.cpp)
  target_link_libraries(test_window_places PRIVATE zelmiran_core zelmiran_fixtures Qt6::Test)
  add_test(NAME test_window_places
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window_places.sh $<TARGET_FILE:test_window_places>)
  set_tests_properties(test_window_places PROPERTIES TIMEOUT 180 LABELS "xvfb;a11y")
endif()

# A real screen reader: Debian's Orca, headless, beside the windows walked by
# keys (tests/screen_reader.sh starts and stops the X server, the buses,
# PulseAudio and Orca). About a minute and a half; in the ordinary build only,
# and alone among the heavy tests, since its waits are on a real process.
if(NOT ZELMIRAN_SANITIZE AND NOT ZELMIRAN_TSAN)
  add_executable(test_screen_reader test_screen_reader.cpp)
  target_link_libraries(test_screen_reader PRIVATE zelmiran_core zelmiran_fixtures Qt6::Test)
  add_test(NAME test_screen_reader
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/screen_reader.sh ${CMAKE_CURRENT_SOURCE_DIR}/orca_relay.py
            $<TARGET_FILE:test_screen_reader>)
  set_tests_properties(test_screen_reader PROPERTIES TIMEOUT 240 LABELS "xvfb;a11y;windows"
    RESOURCE_LOCK player_heavy)
endif()
