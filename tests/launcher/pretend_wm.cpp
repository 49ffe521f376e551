// Makes the X display it runs on report a window manager with the name given as argument, until
// killed: what GDK reads to name the window manager is a check window that the root window and
// the check window itself point at, carrying _NET_WM_NAME.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(nullptr, nullptr))
        return 2;
    GdkScreen* screen = gdk_screen_get_default();
    if (!GDK_IS_X11_SCREEN(screen))
        return 2;

    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 1;
    attributes.height = 1;
    GdkWindow* check = gdk_window_new(nullptr, &attributes, 0);
    const unsigned long xid = gdk_x11_window_get_xid(check);
    const auto* xidData = reinterpret_cast<const guchar*>(&xid);
    GdkAtom checkAtom = gdk_atom_intern_static_string("_NET_SUPPORTING_WM_CHECK");
    GdkAtom windowType = gdk_atom_intern_static_string("WINDOW");
    gdk_property_change(check, checkAtom, windowType, 32, GDK_PROP_MODE_REPLACE, xidData, 1);
    gdk_property_change(check, gdk_atom_intern_static_string("_NET_WM_NAME"),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(argv[1]),
                        static_cast<gint>(std::strlen(argv[1])));
    gdk_property_change(gdk_screen_get_root_window(screen), checkAtom, windowType, 32,
                        GDK_PROP_MODE_REPLACE, xidData, 1);
    gdk_display_sync(gdk_screen_get_display(screen));

    std::puts("ready");
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);  // until killed
    g_main_loop_unref(loop);
    return 0;
}
