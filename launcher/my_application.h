// The launcher's GTK application: opens the one main window, starts the engine view with the
// command-line arguments and shows the window when the engine has rendered its first frame.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// Sets the program name and creates the application ("app.kestrova"). The application is unique
// on the session bus: a later start hands its "kestrova:" links (open), "--capture" (the
// "capture" action) or a plain start (activate, which brings the window forward) to the running
// one and ends, so one set of notes never has two apps writing to it. The caller owns the
// returned reference.
MyApplication* my_application_new(void);

// The flags: unique and opening links, or, for a diagnostic run (the model self-test, which
// prints a report and ends without a window), non-unique so it always runs in its own process.
GApplicationFlags my_application_flags(gboolean diagnostic_run);

// The title-bar rule: a header bar, except on an X11 screen whose window manager is not
// "GNOME Shell", which gets a plain window title.
gboolean my_application_use_header_bar(gboolean is_x11_screen, const char* window_manager_name);

G_END_DECLS
