// Real pointer and keyboard input for UI tests under the virtual display (XTEST): the events
// travel through the X server like a user's, so whatever lies over a widget gets them first.
#pragma once

#include <X11/extensions/XTest.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <utility>

#include "support/gtk_pump.h"

namespace kestrova::gtk_test {

inline bool hasXTest() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(gdk_x11_display_get_xdisplay(display), &event, &error, &major,
                               &minor) != 0;
}

inline Display* xDisplay() {
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// Moves the pointer to (x, y) of `widget` (its own coordinates).
inline void pointerTo(GtkWidget* widget, int x, int y) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int wx = 0, wy = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, toplevel, x, y, &wx, &wy);
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
    XTestFakeMotionEvent(xDisplay(), -1, ox + wx, oy + wy, CurrentTime);
    XFlush(xDisplay());
    pump(40);
}

inline void button(bool down, unsigned int which = 1) {
    XTestFakeButtonEvent(xDisplay(), which, down ? True : False, CurrentTime);
    XFlush(xDisplay());
    pump(40);
}

// Moves the pointer to the middle of `widget` until the widget itself reports the pointer over it
// (its prelight state). A layout that still settles moves the widget after the first try, so the
// pointer follows it. False if that never happens within `timeoutMs`.
inline bool pointerOver(GtkWidget* widget, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pointerTo(widget, gtk_widget_get_allocated_width(widget) / 2,
                  gtk_widget_get_allocated_height(widget) / 2);
        if (pumpUntil(
                [&] { return (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_PRELIGHT) != 0; },
                300)) {
            return true;
        }
    }
    return false;
}

// A press and release in the middle of `widget`.
inline void clickCentre(GtkWidget* widget) {
    pointerTo(widget, gtk_widget_get_allocated_width(widget) / 2,
              gtk_widget_get_allocated_height(widget) / 2);
    button(true);
    button(false);
}

// Presses the keys in order and releases them in reverse (a chord such as Control + n).
inline void keyChord(std::initializer_list<unsigned int> keysyms) {
    for (const unsigned int sym : keysyms) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), sym), True, CurrentTime);
    }
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), *it), False, CurrentTime);
    }
    XFlush(xDisplay());
    pump(60);
}

// A press at `from` of `widget`, held `holdMs`, moves through `to` and a release, played by the
// X server `stepMs` apart on its own clock (XTEST delays): the events carry the time stamps of a
// hand moving at that pace however slowly this loop reads them. Returns once the server has made
// them all, so this loop finds them queued together; they are still to be handled here (await
// what they do, e.g. with an EventWatch).
inline void timedStroke(GtkWidget* widget, std::pair<int, int> from,
                        std::initializer_list<std::pair<int, int>> to, unsigned long stepMs,
                        unsigned long holdMs = 0) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
    const auto screenAt = [&](std::pair<int, int> p) {
        int wx = 0, wy = 0;
        gtk_widget_translate_coordinates(widget, toplevel, p.first, p.second, &wx, &wy);
        return std::pair{ox + wx, oy + wy};
    };
    const auto start = screenAt(from);
    XTestFakeMotionEvent(xDisplay(), -1, start.first, start.second, CurrentTime);
    XTestFakeButtonEvent(xDisplay(), 1, True, stepMs);
    unsigned long delay = holdMs + stepMs;
    for (const auto& p : to) {
        const auto at = screenAt(p);
        XTestFakeMotionEvent(xDisplay(), -1, at.first, at.second, delay);
        delay = stepMs;
    }
    XTestFakeButtonEvent(xDisplay(), 1, False, stepMs);
    XSync(xDisplay(), False);
}

// Runs `after` for every event once GTK has handled it: a test sees the state each event left,
// not whatever a later read of the loop finds. Only one at a time.
class EventWatch {
  public:
    explicit EventWatch(std::function<void(const GdkEvent&)> after) : after_(std::move(after)) {
        gdk_event_handler_set(&EventWatch::handle, this, nullptr);
    }
    ~EventWatch() { gdk_event_handler_set(&EventWatch::plain, nullptr, nullptr); }
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

  private:
    static void plain(GdkEvent* event, gpointer) { gtk_main_do_event(event); }
    static void handle(GdkEvent* event, gpointer self) {
        gtk_main_do_event(event);
        static_cast<EventWatch*>(self)->after_(*event);
    }
    std::function<void(const GdkEvent&)> after_;
};

}  // namespace kestrova::gtk_test
