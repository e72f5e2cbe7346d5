# Real servers: the Icecast fixture itself (files, live mounts and titles,
# restarts, its access log, libVLC reading position marks from it), and the
# position-mark reader on its own. Neither runs under the sanitizers: they
# test the fixtures, not the program, and Icecast and ffmpeg are not built
# with them.
if(NOT ZELMIRAN_SANITIZE AND NOT ZELMIRAN_TSAN)
  zelmiran_add_test(test_real_servers SOURCES test_real_servers.cpp LABELS real_servers TIMEOUT 300)
  zelmiran_add_test(test_position_marks SOURCES test_position_marks.cpp LABELS real_servers TIMEOUT 120)
  # It plays through a real libVLC engine: one at a time with the other heavy tests.
  set_tests_properties(test_real_servers PROPERTIES RESOURCE_LOCK player_heavy)
endif()
