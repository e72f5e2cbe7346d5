# Bad servers and broken files through the real player inside the real windows.
zelmiran_add_test(test_fault_matrix SOURCES test_fault_matrix.cpp LABELS faults live TIMEOUT 400)
