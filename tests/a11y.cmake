# Screen readers and the keyboard: accessible names of every window's
# controls, and the station and surah paths walked by keys alone.
zelmiran_add_test(test_accessibility SOURCES test_accessibility.cpp LABELS windows a11y TIMEOUT 120)
