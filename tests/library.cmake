# The recitation library: catalogue, the player window Rec, the chooser.
zelmiran_add_test(test_catalogue SOURCES test_catalogue.cpp LABELS library)
zelmiran_add_test(test_rec_window SOURCES test_rec_window.cpp LABELS library TIMEOUT 120)
zelmiran_add_test(test_change_window SOURCES test_change_window.cpp LABELS library TIMEOUT 120)
# With the real player and the local archive server.
zelmiran_add_test(test_library_live SOURCES test_library_live.cpp LABELS library live TIMEOUT 180)

# Runs alone among the tests that play through real libVLC engines (the
# RESOURCE_LOCK of tests/player.cmake says why).
if(TEST test_library_live)
  set_tests_properties(test_library_live PROPERTIES RESOURCE_LOCK player_heavy)
endif()
