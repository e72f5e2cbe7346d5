target_sources(zelmiran_core PRIVATE
  app/AppContext.h
  app/DisplayPlatform.h app/DisplayPlatform.cpp
  app/Frame.h app/Frame.cpp
  app/TaskbarHint.h app/TaskbarHint.cpp
  app/Form.h app/Form.cpp
  app/Forms.h app/Forms.cpp
  app/ProgramStarter.h app/ProgramStarter.cpp
  app/ProgramContext.h app/ProgramContext.cpp
)
