# The media player component: the libVLC engine with real bytes and no sound
# device, and the player's own display and controls. Those labelled engine
# run under ThreadSanitizer too (ZELMIRAN_TSAN).
zelmiran_add_test(test_player_engine SOURCES test_player_engine.cpp LABELS player engine TIMEOUT 240)
zelmiran_add_test(test_player_widget SOURCES test_player_widget.cpp LABELS player TIMEOUT 120)
zelmiran_add_test(test_player_reconnect SOURCES test_player_reconnect.cpp LABELS player engine TIMEOUT 300)
zelmiran_add_test(test_player_now_playing SOURCES test_player_now_playing.cpp LABELS player engine TIMEOUT 180)
zelmiran_add_test(test_player_access SOURCES test_player_access.cpp LABELS player TIMEOUT 60)
# What a screen reader is told of the player as it changes, and when.
zelmiran_add_test(test_announcer SOURCES test_announcer.cpp LABELS player a11y TIMEOUT 60)
zelmiran_add_test(test_player_look SOURCES test_player_look.cpp LABELS player TIMEOUT 60)
# Unloading libVLC's plugins leaves what their libraries allocated when
# loaded with no module to name: not a leak of ours, so not checked here.
set(renewal_env)
if(ZELMIRAN_SANITIZE)
  set(renewal_env ENV "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1")
endif()
zelmiran_add_test(test_player_renewal SOURCES test_player_renewal.cpp LABELS player engine TIMEOUT 120 ${renewal_env})
zelmiran_add_test(test_player_start SOURCES test_player_start.cpp LABELS player engine TIMEOUT 60
                  CASES heldUntilReleased holdRunsOut)
# One surah and one station served the ways different servers serve them.
zelmiran_add_test(test_server_behaviours SOURCES test_server_behaviours.cpp LABELS player live engine TIMEOUT 400)
# The sound server going away and coming back, with a private PulseAudio.
zelmiran_add_test(test_sound_output SOURCES test_sound_output.cpp LABELS player sound TIMEOUT 180)
# The engine's parts that need neither libVLC nor a server: the reconnect
# schedule, the attempt log, the address rules, the set of threads.
zelmiran_add_test(test_player_parts SOURCES test_player_parts.cpp LABELS player engine TIMEOUT 60)
# What a player decides (reconnect, resume, end), as tables of events
# against a clock of the test's own.
zelmiran_add_test(test_playback_policy SOURCES test_playback_policy.cpp LABELS player engine TIMEOUT 60)
# A file on demand through the real engine: cut, server away, paused across
# a closed connection, played to its end under each framing.
zelmiran_add_test(test_player_files SOURCES test_player_files.cpp LABELS player engine TIMEOUT 300)
# The end of the program while the player is busy, each case in a process
# of its own (player_exit_probe).
zelmiran_add_test(test_player_exit SOURCES test_player_exit.cpp LABELS player engine TIMEOUT 120)
if(TARGET test_player_exit)
  add_executable(player_exit_probe player_exit_probe.cpp)
  target_link_libraries(player_exit_probe PRIVATE zelmiran_core zelmiran_fixtures)
  add_dependencies(test_player_exit player_exit_probe)
  target_compile_definitions(test_player_exit PRIVATE PLAYER_EXIT_PROBE="$<TARGET_FILE:player_exit_probe>")
endif()

# The tests that play through real libVLC engines (and the one with a private
# PulseAudio) run one at a time: side by side they starve each other's
# players of the processor and miss their time limits. Under ZELMIRAN_TSAN
# only the engine's tests exist.
foreach(heavy test_player_engine test_player_files test_player_renewal test_player_widget test_player_reconnect
              test_player_now_playing test_player_start.heldUntilReleased
              test_player_start.holdRunsOut test_server_behaviours test_sound_output
              test_player_exit)
  if(TEST ${heavy})
    set_tests_properties(${heavy} PROPERTIES RESOURCE_LOCK player_heavy)
  endif()
endforeach()
