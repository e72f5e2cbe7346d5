# What every window stands on: the registry, the window base, frames, units,
# fonts, the taskbar hint and the hand-off to another program.
target_sources(zelmiran_core PRIVATE
  frame/AppContext.h
  frame/Frame.h frame/Frame.cpp
  frame/TaskbarHint.h frame/TaskbarHint.cpp
  frame/Form.h frame/Form.cpp
  frame/Forms.h frame/Forms.cpp
  frame/ProgramStarter.h frame/ProgramStarter.cpp
)
