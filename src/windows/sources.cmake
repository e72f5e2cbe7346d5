target_sources(zelmiran_core PRIVATE
  windows/WelcomeForm.h windows/WelcomeForm.cpp
  windows/MainForm.h windows/MainForm.cpp
  windows/ChangeForm.h windows/ChangeForm.cpp
  windows/RecForm.h windows/RecForm.cpp
  windows/AbtForm.h windows/AbtForm.cpp
  windows/Controls.h windows/Controls.cpp
  windows/Windows.h windows/Windows.cpp
)
