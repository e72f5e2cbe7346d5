# The model-based test of the windows: a reference model and the real windows
# (with fake players) driven by the same seeded random events.
zelmiran_add_test(test_window_model
  SOURCES test_window_model.cpp WindowModel.h WindowModel.cpp
  LABELS model TIMEOUT 300)
