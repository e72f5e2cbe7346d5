# The composition root: main(), the program's own context, the display platform.
target_sources(zelmiran_core PRIVATE
  app/DisplayPlatform.h app/DisplayPlatform.cpp
  app/ProgramContext.h app/ProgramContext.cpp
)
