# The recitation library: catalogue, the player window Rec, the chooser.
zelmiran_add_test(test_catalogue SOURCES test_catalogue.cpp LABELS library)
zelmiran_add_test(test_rec_window SOURCES test_rec_window.cpp LABELS library TIMEOUT 120)
zelmiran_add_test(test_change_window SOURCES test_change_window.cpp LABELS library TIMEOUT 120)
# With the real player and the local archive server.
zelmiran_add_test(test_library_live SOURCES test_library_live.cpp LABELS library live TIMEOUT 180)
