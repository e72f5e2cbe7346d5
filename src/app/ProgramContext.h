// The program's own parts: the libVLC players, the desktop's opener, the
// failure report in a message box, and the end of the event loop.
#pragma once

#include "frame/AppContext.h"

class QWidget;

// exitCode receives the status the program ends with. libVLC is held back
// until releasePlayersAfterFirstPaint() lets it start.
AppContext programContext(int& exitCode);

// libVLC starts once `window` (the first one shown) has been drawn, so that
// the two do not share the processor while the user waits for the window.
void releasePlayersAfterFirstPaint(QWidget* window);

// Application-wide settings made before the first window: name, icon, font.
void setUpApplication();
