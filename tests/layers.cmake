# The folders of src/ include one another in one direction only.
if(NOT ZELMIRAN_TSAN)
  add_test(NAME source_layers COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/layers_check.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(source_layers PROPERTIES LABELS "layers" TIMEOUT 60)
endif()
