# The window frame: registry, frames, end of program, failure report, hand-off.
zelmiran_add_test(test_frame SOURCES test_frame.cpp)

# Not under ZELMIRAN_TSAN, which makes only the engine's tests.
if(NOT ZELMIRAN_TSAN)
  add_executable(failure_probe failure_probe.cpp)
  target_link_libraries(failure_probe PRIVATE zelmiran_core)
  add_dependencies(test_frame failure_probe)
  target_compile_definitions(test_frame PRIVATE FAILURE_PROBE="$<TARGET_FILE:failure_probe>")

  # The real program in real windows, under an X server of its own;
  # x11_click presses its buttons to reach every window.
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  add_executable(x11_click x11_click.cpp)
  target_link_libraries(x11_click PRIVATE PkgConfig::XCB)
  add_test(NAME real_windows
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/real_windows.sh $<TARGET_FILE:zelmiran> $<TARGET_FILE:x11_click>)
  set_tests_properties(real_windows PROPERTIES TIMEOUT 90 LABELS xvfb)
endif()
