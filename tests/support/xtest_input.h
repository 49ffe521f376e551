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

// What was sent has reached the server and GTK has handled every event it made for this
// program (the round trip puts them in this client's queue), then the loop runs on a little:
// many tests still read a frame's layout, a popup's map or a hold's timer right after a helper
// returns, so the short run stays until each waits for its own condition.
inline void settleInput(int limitMs = 5000) {
    XSync(xDisplay(), False);
    pumpUntil([] { return !gtk_events_pending(); }, limitMs);
    pump(40);
}

// Runs the loop until `widget` is shown and has its size (a row or a chip made just now is laid
// out at the next frame): a place on it is then where it is drawn.
inline void waitLaidOut(GtkWidget* widget, int limitMs = 2000) {
    pumpUntil(
        [widget] {
            return gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1 &&
                   gtk_widget_get_allocated_height(widget) > 1;
        },
        limitMs);
}

// Moves the pointer to (x, y) of `widget` (its own coordinates).
inline void pointerTo(GtkWidget* widget, int x, int y) {
    waitLaidOut(widget);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int wx = 0, wy = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, toplevel, x, y, &wx, &wy);
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
    XTestFakeMotionEvent(xDisplay(), -1, ox + wx, oy + wy, CurrentTime);
    settleInput();
}

inline void button(bool down, unsigned int which = 1) {
    XTestFakeButtonEvent(xDisplay(), which, down ? True : False, CurrentTime);
    settleInput();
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
    waitLaidOut(widget);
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
    settleInput();
}

// A first-button drag whose events carry the time stamps the test gives them, so a gesture's speed
// is the same however late a loaded loop (or X server) gets to them. The real pointer only finds
// the window under the press, as the server's implicit grab would; every event of the drag then
// goes to that window through GDK's queue (gdk_event_put), where an EventWatch sees it. Times are
// milliseconds after the press; the events are handled when the loop next runs.
class StampedDrag {
  public:
    // Presses at (x, y) of `widget` (its own coordinates).
    StampedDrag(GtkWidget* widget, int x, int y) : widget_(widget) {
        const auto [sx, sy] = screenAt(x, y);
        XTestFakeMotionEvent(xDisplay(), -1, sx, sy, CurrentTime);
        XSync(xDisplay(), False);
        // The crossing and motion events of that move are queued by now: handled first, they
        // cannot land amid the drag's own.
        while (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
        }
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        device_ = gdk_seat_get_pointer(seat);
        int wx = 0, wy = 0;
        window_ = gdk_device_get_window_at_position(device_, &wx, &wy);
        if (window_ != nullptr) {
            g_object_ref(window_);
            gdk_window_get_origin(window_, &originX_, &originY_);
        }
        start_ = static_cast<guint32>(g_get_monotonic_time() / 1000);
        put(GDK_BUTTON_PRESS, sx, sy, 0);
    }
    ~StampedDrag() {
        if (window_ != nullptr) {
            g_object_unref(window_);
        }
    }
    StampedDrag(const StampedDrag&) = delete;
    StampedDrag& operator=(const StampedDrag&) = delete;

    // False when no window of this program lay under the press.
    bool valid() const { return window_ != nullptr; }
    void moveTo(int x, int y, guint32 atMs) {
        const auto [sx, sy] = screenAt(x, y);
        lastX_ = sx;
        lastY_ = sy;
        put(GDK_MOTION_NOTIFY, sx, sy, atMs);
    }
    void release(guint32 atMs) { put(GDK_BUTTON_RELEASE, lastX_, lastY_, atMs); }

  private:
    std::pair<int, int> screenAt(int x, int y) const {
        GtkWidget* toplevel = gtk_widget_get_toplevel(widget_);
        int wx = 0, wy = 0, ox = 0, oy = 0;
        gtk_widget_translate_coordinates(widget_, toplevel, x, y, &wx, &wy);
        gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
        return {ox + wx, oy + wy};
    }
    void put(GdkEventType type, int sx, int sy, guint32 atMs) {
        if (window_ == nullptr) {
            return;
        }
        if (type == GDK_BUTTON_PRESS) {
            lastX_ = sx;
            lastY_ = sy;
        }
        GdkEvent* event = gdk_event_new(type);
        event->any.window = GDK_WINDOW(g_object_ref(window_));
        gdk_event_set_device(event, device_);
        const guint32 time = start_ + atMs;
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.x = sx - originX_;
            event->motion.y = sy - originY_;
            event->motion.x_root = sx;
            event->motion.y_root = sy;
            event->motion.time = time;
            event->motion.state = GDK_BUTTON1_MASK;
        } else {
            event->button.x = sx - originX_;
            event->button.y = sy - originY_;
            event->button.x_root = sx;
            event->button.y_root = sy;
            event->button.time = time;
            event->button.button = 1;
            event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        }
        gdk_event_put(event);
        gdk_event_free(event);
    }

    GtkWidget* widget_;
    GdkDevice* device_ = nullptr;
    GdkWindow* window_ = nullptr;
    int originX_ = 0, originY_ = 0;
    int lastX_ = 0, lastY_ = 0;
    guint32 start_ = 0;
};

// A press at `from` of `widget`, held `holdMs`, moves through `to` `stepMs` apart, and a release
// `stepMs` after the last move, all stamped so (StampedDrag).
inline bool stampedStroke(GtkWidget* widget, std::pair<int, int> from,
                          std::initializer_list<std::pair<int, int>> to, guint32 stepMs,
                          guint32 holdMs = 0) {
    StampedDrag drag(widget, from.first, from.second);
    guint32 at = holdMs;
    for (const auto& p : to) {
        at += stepMs;
        drag.moveTo(p.first, p.second, at);
    }
    drag.release(at + stepMs);
    return drag.valid();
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
