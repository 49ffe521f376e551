// Makes the X display it runs on report a window manager with the name given as argument, until
// killed: what GDK reads to name the window manager is a check window that the root window and
// the check window itself point at, carrying _NET_WM_NAME. With a second argument, "slow-maps",
// it also takes the display's map requests as a framing window manager does: the window goes
// into a frame of its own and is mapped there at once, the frame a while later. Until then the
// window is mapped but not viewable, and what the program draws is lost.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr guint kMapDelayMs = 300;

struct Frame {
    Display* display;
    Window frame;
};

gboolean mapFrame(gpointer data) {
    auto* frame = static_cast<Frame*>(data);
    XMapWindow(frame->display, frame->frame);
    XFlush(frame->display);
    g_free(frame);
    return G_SOURCE_REMOVE;
}

GdkFilterReturn takeMapRequests(GdkXEvent* xevent, GdkEvent*, gpointer) {
    auto* event = static_cast<XEvent*>(xevent);
    if (event->type != MapRequest)
        return GDK_FILTER_CONTINUE;
    Display* display = event->xmaprequest.display;
    const Window client = event->xmaprequest.window;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, client, &attributes);
    const Window frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                             attributes.width, attributes.height, 0, 0, 0);
    XReparentWindow(display, client, frame, 0, 0);
    XMapWindow(display, client);
    XFlush(display);
    auto* pending = g_new(Frame, 1);
    *pending = Frame{display, frame};
    g_timeout_add(kMapDelayMs, mapFrame, pending);
    return GDK_FILTER_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    const bool slowMaps = argc == 3 && std::strcmp(argv[2], "slow-maps") == 0;
    if ((argc != 2 && !slowMaps) || !gtk_init_check(nullptr, nullptr))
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
    if (slowMaps) {
        GdkWindow* root = gdk_screen_get_root_window(screen);
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_screen_get_display(screen));
        XSelectInput(display, gdk_x11_window_get_xid(root), SubstructureRedirectMask);
        gdk_window_add_filter(root, takeMapRequests, nullptr);
    }
    gdk_display_sync(gdk_screen_get_display(screen));

    std::puts("ready");
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);  // until killed
    g_main_loop_unref(loop);
    return 0;
}
