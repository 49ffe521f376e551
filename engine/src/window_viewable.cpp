/*
 * Settles the answer from GTK's own state first, and asks the server only for a window of the X11
 * backend.
 */
#include "window_viewable.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace kestrova::engine::detail {

bool toplevelIsViewable(GtkWidget* toplevel) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (window == nullptr || !gtk_widget_get_mapped(toplevel))
        return false;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(window)) {
        XWindowAttributes attributes{};
        // Zero means the query failed and left no map state to read, so the mapped window counts
        // as viewable.
        if (XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window),
                                 &attributes) == 0)
            return true;
        return attributes.map_state == IsViewable;
    }
#endif
    return true;
}

}  // namespace kestrova::engine::detail
