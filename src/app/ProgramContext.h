// The program's own parts: the libVLC players, the desktop's opener, the
// failure report in a message box, and the end of the event loop.
#pragma once

#include <functional>

#include "frame/AppContext.h"

class QWidget;

// exitCode receives the status the program ends with. libVLC is held back
// until releaseVlcStart() lets it start.
AppContext programContext(int& exitCode);

// Runs `task` once `window` (the first one shown) has been drawn: what can
// wait for it (libVLC's start, the session bus) then does not share the
// processor with it while the user waits for the window. At once when the
// window is not shown.
void afterFirstPaint(QWidget* window, std::function<void()> task);

// Application-wide settings made before the first window: name, icon, font.
void setUpApplication();

// The splash's picture and the start sound's work leave freed memory that
// the C library keeps, and plugins that libVLC loaded for the start sound:
// both go back to the system once the splash is hidden.
void returnMemoryAfterSplash(QWidget* splash);
