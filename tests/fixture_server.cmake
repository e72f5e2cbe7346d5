# The local HTTP fixture server and the committed test audio files.
zelmiran_add_test(test_fixture_server SOURCES test_fixture_server.cpp LABELS fixtures TIMEOUT 60)
