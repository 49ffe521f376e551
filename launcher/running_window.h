// Brings the window of another running process forward, as a task bar does: on X11 the window
// manager is asked to activate the top-level window whose _NET_WM_PID names the process.
#pragma once

#include <gtk/gtk.h>

namespace kestrova::launcher {

// False when no such window is on this display (another session, another display, no window
// manager that lists its clients) or the display is not X11.
bool bringProcessWindowForward(GdkScreen* screen, long pid, guint32 timestamp);

}  // namespace kestrova::launcher
