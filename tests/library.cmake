# The recitation library: catalogue, the player window Rec, the chooser.
zelmiran_add_test(test_catalogue SOURCES test_catalogue.cpp LABELS library)
zelmiran_add_test(test_rec_window SOURCES test_rec_window.cpp LABELS library TIMEOUT 120)
zelmiran_add_test(test_change_window SOURCES test_change_window.cpp LABELS library TIMEOUT 120)
