// The second computer's window, which the journey cannot read: found as the window the window
// manager made active, and clicked through the X server. (Xlib's macros stay out of the other
// journeys' files: only those that drive a second window include this.)
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include <optional>

namespace kestrova::journeys {

// The process id of the window the window manager made active.
inline std::optional<long> activeWindowPid() {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    auto property = [&](Window window, const char* name) -> std::optional<unsigned long> {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read =
            XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success;
        std::optional<unsigned long> value;
        if (read && data != nullptr && count == 1 && format == 32) {
            value = *reinterpret_cast<unsigned long*>(data);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return value;
    };
    const auto active = property(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    if (!active || *active == 0) {
        return std::nullopt;
    }
    const auto pid = property(static_cast<Window>(*active), "_NET_WM_PID");
    return pid ? std::optional<long>(static_cast<long>(*pid)) : std::nullopt;
}

// Clicks the active window at a point given as shares of its width and height.
inline bool clickActiveWindowAt(double across, double down) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Window active = 0;
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
        if (data != nullptr && count == 1) {
            active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
    }
    XWindowAttributes attributes;
    if (active == 0 || XGetWindowAttributes(display, active, &attributes) == 0) {
        return false;
    }
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, active, DefaultRootWindow(display),
                          static_cast<int>(attributes.width * across),
                          static_cast<int>(attributes.height * down), &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    g_usleep(100000);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    g_usleep(60000);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
}

}  // namespace kestrova::journeys
