// Binds the asynchronous core to the UI the engine started: the GLib main loop becomes the main
// thread, gtkmm's wrappers are set up, and "after the next frame" follows the engine view's
// frame clock instead of an idle guess.
#pragma once

#include <gtk/gtk.h>

namespace kestrova::app {

// Main thread, once, before the first widget is built.
void bindUi(GtkWidget* engineView);

}  // namespace kestrova::app
