# The player's worker under ThreadSanitizer, alone: no Qt, no libVLC, so any
# report is about our own code. A report fails the test. Made in the ordinary
# build too (its own flags); under ZELMIRAN_TSAN it is one of the engine's tests.
if(NOT ZELMIRAN_SANITIZE)
  add_executable(test_worker_tsan test_worker_tsan.cpp ${PROJECT_SOURCE_DIR}/src/media/SerialWorker.cpp ${PROJECT_SOURCE_DIR}/src/media/ThreadSet.cpp)
  target_include_directories(test_worker_tsan PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(test_worker_tsan PRIVATE -fsanitize=thread -g -O1)
  target_link_options(test_worker_tsan PRIVATE -fsanitize=thread)
  add_test(NAME test_worker_tsan COMMAND test_worker_tsan)
  set_tests_properties(test_worker_tsan PROPERTIES TIMEOUT 120 LABELS "sanitizers;engine"
    ENVIRONMENT "TSAN_OPTIONS=${ZELMIRAN_TSAN_OPTIONS}")
endif()
