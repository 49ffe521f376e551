/*
 * Delivers callbacks after the next frame through the installed scheduler, or through a one-time
 * idle source on the main context when none is set. Each callback is wrapped first, so its
 * exceptions are reported before they can unwind into the scheduler or GLib's C code. Awaiting a
 * frame takes the same route, with resuming the coroutine as the callback.
 */
#include "core/async/frame.h"

#include <glib.h>

#include <memory>
#include <utility>

#include "core/async/main_loop.h"
#include "core/async/resume.h"
#include "core/platform/error_hooks.h"

namespace kestrova {
namespace {

FrameScheduler& installedScheduler() {
    static FrameScheduler scheduler;
    return scheduler;
}

void runGuarded(const UniqueFunction<void()>& callback) {
    try {
        callback();
    } catch (...) {
        reportUncaughtError(std::current_exception(), "after-frame callback");
    }
}

// Without a frame clock: below redraw priority, so whatever repaint is pending goes first.
void scheduleOnIdle(UniqueFunction<void()> callback) {
    using Owned = UniqueFunction<void()>;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_LOW);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            runGuarded(*static_cast<Owned*>(data));
            // Removing the source also runs its destroy notify, which deletes the heap-held
            // callback, so it is freed even if the source is destroyed before it fires.
            return G_SOURCE_REMOVE;
        },
        std::make_unique<Owned>(std::move(callback)).release(),
        [](gpointer data) { const std::unique_ptr<Owned> owned(static_cast<Owned*>(data)); });
    g_source_attach(source, mainContext());
    g_source_unref(source);
}

}  // namespace

void setFrameScheduler(FrameScheduler scheduler) {
    installedScheduler() = std::move(scheduler);
}

void afterFrame(UniqueFunction<void()> callback) {
    if (!callback) {
        return;
    }
    UniqueFunction<void()> guarded = [callback = std::move(callback)] { runGuarded(callback); };
    // Looked up on each call, so a callback already handed over stays with the earlier scheduler.
    if (const FrameScheduler& scheduler = installedScheduler()) {
        scheduler(std::move(guarded));
    } else {
        scheduleOnIdle(std::move(guarded));
    }
}

void FrameAwaiter::await_suspend(std::coroutine_handle<> handle) const {
    afterFrame([handle] { detail::resumeNow(handle); });
}

}  // namespace kestrova
