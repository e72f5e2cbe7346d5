# The window platform chosen from the desktop session's environment.
zelmiran_add_test(test_platform_choice SOURCES test_platform_choice.cpp LABELS windows)
