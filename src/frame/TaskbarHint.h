// Keeping a window off the taskbar on X11. Qt marks a tool window only by
// its window type, which some taskbars list all the same; the desktop's
// own hint (_NET_WM_STATE_SKIP_TASKBAR) is what every taskbar reads.
#pragma once

class QWidget;

// Before the window is shown (mapped); elsewhere than on X11, nothing.
void keepOffTaskbar(QWidget* window);
