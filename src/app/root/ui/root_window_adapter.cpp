#include "app/root/ui/root_window_adapter.h"

#include <exception>
#include <utility>

#include "core/async/completer.h"
#include "core/async/timer.h"
#include "core/platform/error_hooks.h"

namespace kestrova::app {

namespace {

// Signal handlers must not let an exception unwind into GTK.
template <typename Fn>
void guarded(const char* context, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        reportUncaughtError(std::current_exception(), context);
    }
}

// Runs the flush and says when it has ended, whichever way.
Task<void> flushAndSignal(Task<void> flush, Completer<void> ended) {
    try {
        co_await std::move(flush);
    } catch (...) {
        reportUncaughtError(std::current_exception(), "flush before quit");
    }
    if (!ended.isCompleted()) {
        ended.complete();
    }
}

}  // namespace

RootWindowAdapter::RootWindowAdapter(Gtk::Window& window, MainAppState& root,
                                     std::function<void()> quit,
                                     std::shared_ptr<platform::WindowIntegration> integration)
    : root_(root), quit_(std::move(quit)), integration_(std::move(integration)) {
    connections_.push_back(window.signal_focus_in_event().connect([this](GdkEventFocus*) {
        guarded("window focus-in", [this] { report(AppLifecycleState::resumed); });
        return false;
    }));
    connections_.push_back(window.signal_focus_out_event().connect([this](GdkEventFocus*) {
        guarded("window focus-out", [this] { report(AppLifecycleState::inactive); });
        return false;
    }));
    connections_.push_back(
        window.signal_window_state_event().connect([this](GdkEventWindowState* event) {
            if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
                (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0) {
                guarded("window state", [this] { report(AppLifecycleState::hidden); });
            }
            return false;
        }));
    // Ctrl+Q quits the way closing the window does, wherever the keyboard is: before the focused
    // widget, which has no use for the chord. It closes the window itself, so everything that
    // hears the close (the launcher keeps the window's size and place) hears it too.
    connections_.push_back(window.signal_key_press_event().connect(
        [&window](GdkEventKey* event) {
            const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
            if (mods != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_q) {
                return false;
            }
            guarded("quit key", [&window] { gtk_window_close(window.gobj()); });
            return true;
        },
        false));
    connections_.push_back(window.signal_delete_event().connect([this](GdkEventAny*) {
        guarded("window close", [this] { onDelete(); });
        // The window stays until the flush is done; quit closes it.
        return true;
    }));
    // SIGTERM closes the window as the window manager's close does, as the system's close: a
    // question the close would ask (or is asking already) is not waited for.
    termination_ = std::make_unique<TerminationWatch>([this, &window] {
        guarded("SIGTERM close", [this, &window] {
            systemClose_->request();
            gtk_window_close(window.gobj());
        });
    });
    if (integration_) {
        // The integration hears the close before the handler above (it was attached to the
        // window first) and would destroy the window at once, ahead of the flush and the
        // question: the close is taken over here, where the application decides when it ends.
        closeHandler_ = integration_->addCloseHandler([this](std::function<void()>) {
            integration_->keepOpen();
            guarded("window close", [this] { onDelete(); });
        });
    }
}

RootWindowAdapter::~RootWindowAdapter() {
    closeHandler_.reset();
    for (sigc::connection& c : connections_) {
        c.disconnect();
    }
}

void RootWindowAdapter::report(AppLifecycleState state) {
    // GTK repeats focus events (a popover, a dialog closing); the root hears each change once.
    if (closing_ || last_ == state) {
        return;
    }
    last_ = state;
    root_.didChangeLifecycle(state);
}

void RootWindowAdapter::onDelete() {
    if (closing_) {
        return;
    }
    report(AppLifecycleState::paused);
    closing_ = true;
    spawn(flushThenQuit(), "flush before quit");
}

Task<void> RootWindowAdapter::flushThenQuit() {
    const LifetimeToken alive = alive_.token();
    // The flush sends what is queued (relabels, an upload); it may wait on a keyring, the network
    // or a model that does not answer, so the quit waits for it kFlushBound at most. The notes'
    // own writes are not among them: the close guard waits for every one in flight.
    Completer<void> flushed;
    spawn(flushAndSignal(root_.flushBeforeQuit(), flushed), "flush before quit");
    const Timer bound = Timer::oneShot(kFlushBound, [flushed]() mutable {
        if (!flushed.isCompleted()) {
            flushed.complete();
        }
    });
    auto flushing = flushed.future();
    co_await std::move(flushing);
    if (alive && closeGuard_) {
        bool leave = true;
        try {
            auto asking = closeGuard_();
            leave = co_await std::move(asking);
        } catch (...) {
            reportUncaughtError(std::current_exception(), "window close guard");
        }
        if (!alive) {
            co_return;
        }
        if (!leave) {
            // The window stays: the next close asks again, and focus reports resume.
            closing_ = false;
            last_.reset();
            co_return;
        }
    }
    if (alive && quit_) {
        quit_();
    }
}

}  // namespace kestrova::app
