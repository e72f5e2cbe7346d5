# The splash, the main window with its live stations, and the about window.
zelmiran_add_test(test_splash SOURCES test_splash.cpp LABELS windows TIMEOUT 120)
if(TARGET test_splash)
  target_compile_definitions(test_splash PRIVATE SPLASH_JPEG="${PROJECT_SOURCE_DIR}/src/assets/splash.jpg")
endif()
zelmiran_add_test(test_main_window SOURCES test_main_window.cpp LABELS windows TIMEOUT 120)
zelmiran_add_test(test_about_window SOURCES test_about_window.cpp LABELS windows TIMEOUT 60)
# The same window on the real player against the local server.
zelmiran_add_test(test_main_window_live SOURCES test_main_window_live.cpp LABELS windows live TIMEOUT 180)

# Runs alone among the tests that play through real libVLC engines (the
# RESOURCE_LOCK of tests/player.cmake says why).
if(TEST test_main_window_live)
  set_tests_properties(test_main_window_live PROPERTIES RESOURCE_LOCK player_heavy)
endif()
