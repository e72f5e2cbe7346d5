# The media player component: the libVLC engine with real bytes and no sound
# device, and the player's own display and controls.
zelmiran_add_test(test_player_engine SOURCES test_player_engine.cpp LABELS player TIMEOUT 240)
zelmiran_add_test(test_player_widget SOURCES test_player_widget.cpp LABELS player TIMEOUT 120)
zelmiran_add_test(test_player_reconnect SOURCES test_player_reconnect.cpp LABELS player TIMEOUT 300)
zelmiran_add_test(test_player_now_playing SOURCES test_player_now_playing.cpp LABELS player TIMEOUT 180)
zelmiran_add_test(test_player_access SOURCES test_player_access.cpp LABELS player TIMEOUT 60)
zelmiran_add_test(test_player_look SOURCES test_player_look.cpp LABELS player TIMEOUT 60)
zelmiran_add_test(test_player_start SOURCES test_player_start.cpp LABELS player TIMEOUT 60
                  CASES heldUntilReleased holdRunsOut)
# One surah and one station served the ways different servers serve them.
zelmiran_add_test(test_server_behaviours SOURCES test_server_behaviours.cpp LABELS player live TIMEOUT 400)
