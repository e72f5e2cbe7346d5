# Real servers: the Icecast fixture itself (files, live mounts and titles,
# restarts, its access log, libVLC reading position marks from it), and the
# position-mark reader on its own. Neither runs under the sanitizers: they
# test the fixtures, not the program, and Icecast and ffmpeg are not built
# with them.
if(NOT ZELMIRAN_SANITIZE AND NOT ZELMIRAN_TSAN)
  zelmiran_add_test(test_real_servers SOURCES test_real_servers.cpp LABELS real_servers TIMEOUT 300)
  zelmiran_add_test(test_position_marks SOURCES test_position_marks.cpp LABELS real_servers TIMEOUT 120)
  # It plays through a real libVLC engine, and the marks' test encodes MP3s
  # with ffmpeg on every core: one at a time with the other heavy tests,
  # whose bounds on the user-interface thread a loaded machine would break.
  set_tests_properties(test_real_servers test_position_marks PROPERTIES RESOURCE_LOCK player_heavy)
  # The player engine against the real server: surahs cut by a restart,
  # a missing file, station titles, a station whose server restarts.
  zelmiran_add_test(test_real_server_rows SOURCES test_real_server_rows.cpp LABELS real_servers TIMEOUT 300)
  set_tests_properties(test_real_server_rows PROPERTIES RESOURCE_LOCK player_heavy)
  # A listener stopped (SIGSTOP) for longer than Icecast keeps it, then
  # continued: station_probe is the listener, in a process of its own.
  zelmiran_add_test(test_station_stopped SOURCES test_station_stopped.cpp LABELS real_servers TIMEOUT 180)
  add_executable(station_probe station_probe.cpp)
  target_link_libraries(station_probe PRIVATE zelmiran_core zelmiran_fixtures)
  add_dependencies(test_station_stopped station_probe)
  target_compile_definitions(test_station_stopped PRIVATE STATION_PROBE="$<TARGET_FILE:station_probe>")
  set_tests_properties(test_station_stopped PROPERTIES RESOURCE_LOCK player_heavy)
  # The local servers a build without hosts plays from (scripts/local-servers,
  # Icecast, VLC's stream output, ffmpeg), started through the script and
  # played through the windows on real engines.
  zelmiran_add_test(test_local_servers SOURCES test_local_servers.cpp LABELS real_servers TIMEOUT 300)
  add_dependencies(test_local_servers zelmiran_catalogue)
  target_compile_definitions(test_local_servers PRIVATE
    LOCAL_SERVERS_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/local-servers"
    CATALOGUE_PROGRAM="$<TARGET_FILE:zelmiran_catalogue>")
  set_tests_properties(test_local_servers PROPERTIES RESOURCE_LOCK player_heavy)
endif()
