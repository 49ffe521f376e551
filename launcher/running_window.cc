/*
 * Finds another process's window through the X11 window manager and asks for it to be activated.
 * The root window's client list gives the candidates, each candidate's own process id property is
 * compared with the wanted one, and the first match gets the request. One property reader serves
 * both lookups, and its callers free what it returns. Where the build has no X11 support the
 * answer is simply false.
 */
#include "running_window.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace kestrova::launcher {

#ifdef GDK_WINDOWING_X11
namespace {

// One CARDINAL or WINDOW list property of `window`; the caller frees it with XFree.
unsigned long* readList(Display* display, Window window, Atom property, Atom type,
                        unsigned long* count) {
    Atom actualType = None;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    *count = 0;
    // Xlib hands format 32 data back as an array of C longs, 8 bytes each on 64-bit Linux, which
    // is why the result can be cast to unsigned long.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format,
                           count, &after, &data) != Success ||
        actualType != type || format != 32) {
        if (data != nullptr) {
            XFree(data);
        }
        *count = 0;
        return nullptr;
    }
    return reinterpret_cast<unsigned long*>(data);
}

}  // namespace
#endif

bool bringProcessWindowForward(GdkScreen* screen, long pid, guint32 timestamp) {
#ifdef GDK_WINDOWING_X11
    if (pid <= 0 || screen == nullptr || !GDK_IS_X11_SCREEN(screen)) {
        return false;
    }
    Display* display = GDK_SCREEN_XDISPLAY(screen);
    const Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    GdkDisplay* gdkDisplay = gdk_screen_get_display(screen);
    // A listed window can be destroyed before its process id is read; without the trap, GDK's
    // handler would end the program on that X error.
    gdk_x11_display_error_trap_push(gdkDisplay);
    unsigned long count = 0;
    unsigned long* clients = readList(display, root, clientList, XA_WINDOW, &count);
    Window found = None;
    for (unsigned long i = 0; clients != nullptr && i < count && found == None; ++i) {
        unsigned long n = 0;
        unsigned long* owner = readList(display, clients[i], wmPid, XA_CARDINAL, &n);
        if (owner != nullptr && n > 0 && static_cast<long>(owner[0]) == pid) {
            found = clients[i];
        }
        if (owner != nullptr) {
            XFree(owner);
        }
    }
    if (clients != nullptr) {
        XFree(clients);
    }
    if (found != None) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = found;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // from an application
        event.xclient.data.l[1] = static_cast<long>(timestamp);
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    // True means a window was found and the request sent; the window manager may still decline to
    // raise it.
    return found != None;
#else
    (void)screen;
    (void)pid;
    (void)timestamp;
    return false;
#endif
}

}  // namespace kestrova::launcher
