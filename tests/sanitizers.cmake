# The player's worker under ThreadSanitizer, alone: no Qt, no libVLC, so any
# report is about our own code. A report fails the test.
if(NOT ZELMIRAN_SANITIZE)
  add_executable(test_worker_tsan test_worker_tsan.cpp ${PROJECT_SOURCE_DIR}/src/media/SerialWorker.cpp ${PROJECT_SOURCE_DIR}/src/media/ThreadSet.cpp)
  target_include_directories(test_worker_tsan PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(test_worker_tsan PRIVATE -fsanitize=thread -g -O1)
  target_link_options(test_worker_tsan PRIVATE -fsanitize=thread)
  add_test(NAME test_worker_tsan COMMAND test_worker_tsan)
  set_tests_properties(test_worker_tsan PROPERTIES TIMEOUT 120 LABELS sanitizers
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1")
endif()
