// The program's own parts: the libVLC players, the desktop's opener, the
// failure report in a message box, and the end of the event loop.
#pragma once

#include "app/AppContext.h"

// exitCode receives the status the program ends with.
AppContext programContext(int& exitCode);

// Application-wide settings made before the first window: name, icon, font.
void setUpApplication();
