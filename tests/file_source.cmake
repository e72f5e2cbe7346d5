# Files on demand read over HTTP by byte for libVLC: whole, cut and resumed,
# stalled, changed, aborted, sought, and played by real libVLC to the end.
zelmiran_add_test(test_http_file_source SOURCES test_http_file_source.cpp LABELS player engine TIMEOUT 120)
