/*
 * Runs "after the next frame" callbacks once the engine view has painted. The scheduler queues
 * each one and requests a paint; the after-paint handler then passes the queue to the main loop.
 * The shared state has no lock, so all of this belongs on the main thread.
 */
#include "app/ui/ui_binding.h"

#include <gtkmm/main.h>

#include <utility>
#include <vector>

#include "core/async/frame.h"
#include "core/async/main_loop.h"

namespace kestrova::app {

namespace {

// Callbacks wait for the frame clock's after-paint; they then run from the main loop, not from
// inside the paint.
struct FrameWaiters {
    GtkWidget* view = nullptr;
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    std::vector<UniqueFunction<void()>> pending;
};

FrameWaiters& waiters() {
    static FrameWaiters instance;
    return instance;
}

void onAfterPaint(GdkFrameClock*, gpointer) {
    // Emptying the queue first means a callback queued from here on waits for a later paint.
    std::vector<UniqueFunction<void()>> due = std::exchange(waiters().pending, {});
    for (auto& callback : due) {
        runOnMain(std::move(callback));
    }
}

// Looks the clock up afresh on each call and moves the handler if it changed. The reference held
// keeps the old clock valid until its handler is disconnected.
GdkFrameClock* connectedClock() {
    FrameWaiters& w = waiters();
    GdkFrameClock* clock = w.view != nullptr ? gtk_widget_get_frame_clock(w.view) : nullptr;
    if (clock != w.clock) {
        if (w.clock != nullptr && w.handler != 0) {
            g_signal_handler_disconnect(w.clock, w.handler);
            g_object_unref(w.clock);
        }
        w.clock = clock;
        w.handler = 0;
        if (clock != nullptr) {
            g_object_ref(clock);
            w.handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), nullptr);
        }
    }
    return clock;
}

}  // namespace

void bindUi(GtkWidget* engineView) {
    bindMainContext();
    Gtk::Main::init_gtkmm_internals();
    waiters().view = engineView;
    if (engineView != nullptr) {
        // The view outlives every screen; forget it when it goes so no dead clock is used.
        g_object_add_weak_pointer(G_OBJECT(engineView),
                                  reinterpret_cast<gpointer*>(&waiters().view));
    }
    setFrameScheduler([](UniqueFunction<void()> callback) {
        GdkFrameClock* clock = connectedClock();
        if (clock == nullptr) {
            runOnMain(std::move(callback));
            return;
        }
        waiters().pending.push_back(std::move(callback));
        // Without this request an idle window might not paint, and the callback would keep
        // waiting.
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    });
}

}  // namespace kestrova::app
