# Bad servers and broken files through the real player inside the real windows.
zelmiran_add_test(test_fault_matrix SOURCES test_fault_matrix.cpp LABELS faults live TIMEOUT 400)

# Runs alone among the tests that play through real libVLC engines (the
# RESOURCE_LOCK of tests/player.cmake says why).
if(TEST test_fault_matrix)
  set_tests_properties(test_fault_matrix PROPERTIES RESOURCE_LOCK player_heavy)
endif()
