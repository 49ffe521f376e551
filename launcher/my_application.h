// The launcher's GTK application: opens the one main window and shows it at once in the splash's
// look (launch_screen.h), then starts the engine view with the command-line arguments, whose
// application takes the window over. It is
// single-instance on the session bus: a later start hands its arguments to the running instance
// (which brings its window forward and passes them to the application) and exits.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// Sets the program name and creates the application ("app.kestrova", or the id in
// KESTROVA_APPLICATION_ID when that is a valid one). The caller owns the returned reference.
MyApplication* my_application_new(void);

// The title-bar rule: a header bar, except on an X11 screen whose window manager is not
// "GNOME Shell", which gets a plain window title.
gboolean my_application_use_header_bar(gboolean is_x11_screen, const char* window_manager_name);

G_END_DECLS
