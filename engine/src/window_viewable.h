// Whether a toplevel is on screen as far as the display server knows. Kept apart from the view so
// that the X headers' macros stay out of it.
#pragma once

#include <gtk/gtk.h>

namespace kestrova::engine::detail {

// On X11 the window's map state is asked of the server: a window a window manager has mapped
// inside a frame it has not shown yet is mapped but not viewable, and what is drawn into it then
// is lost. Elsewhere a mapped window counts as shown.
bool toplevelIsViewable(GtkWidget* toplevel);

}  // namespace kestrova::engine::detail
