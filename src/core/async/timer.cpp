/*
 * Runs callbacks and resumes delayed coroutines from GLib timeout sources on the main context.
 * fire holds its own reference to the TimerState, so a Timer can be cancelled or destroyed while
 * its callback runs. A delay keeps a DelayState in the awaiter; the timeout or a cancellation
 * wakes it, and whichever comes first takes the handle. Both states go to GLib as raw pointers and
 * destroy their source in the destructor, so a source does not fire into a freed state.
 */
#include "core/async/timer.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "core/async/main_loop.h"
#include "core/async/resume.h"
#include "core/platform/error_hooks.h"

namespace kestrova {
namespace {

// A timeout source attached to the main context; the caller owns the returned reference.
GSource* newTimeoutSource(std::chrono::milliseconds after, GSourceFunc callback, gpointer data) {
    // Durations are clamped before the cast, which would otherwise wrap: -5 ms becomes 0, and
    // anything above G_MAXUINT becomes G_MAXUINT.
    GSource* source = g_timeout_source_new(
        static_cast<guint>(std::max<long long>(0, std::min<long long>(after.count(), G_MAXUINT))));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, callback, data, nullptr);
    g_source_attach(source, mainContext());
    return source;
}

// Destroying detaches the source so that it no longer fires; the unref gives back the reference
// from newTimeoutSource. Nulling the pointer makes a second call do nothing.
void destroySource(GSource*& source) noexcept {
    if (source != nullptr) {
        g_source_destroy(source);
        g_source_unref(source);
        source = nullptr;
    }
}

}  // namespace

namespace detail {

class TimerState : public std::enable_shared_from_this<TimerState> {
  public:
    TimerState(bool periodic, UniqueFunction<void()> callback)
        : periodic_(periodic), callback_(std::move(callback)) {}
    ~TimerState() { destroySource(source_); }
    TimerState(const TimerState&) = delete;
    TimerState& operator=(const TimerState&) = delete;

    // The state must already be held by a shared_ptr, because fire calls shared_from_this; the
    // constructor is too early for this.
    void start(std::chrono::milliseconds after) {
        source_ = newTimeoutSource(after, &TimerState::fire, this);
    }

    void cancel() noexcept {
        active_ = false;
        destroySource(source_);
        // During a call, clearing callback_ would free captures still in use, so fire clears it
        // once the call returns.
        if (!firing_) {
            callback_ = nullptr;
        }
    }

    bool isActive() const noexcept { return active_; }
    int tick() const noexcept { return tick_; }

  private:
    static gboolean fire(gpointer data) {
        // The source is destroyed before its state, so `data` is alive here; holding a reference
        // keeps it alive while the callback cancels or drops the timer.
        const std::shared_ptr<TimerState> self = static_cast<TimerState*>(data)->shared_from_this();
        // Counted before the call, so the first run already sees a tick of 1.
        ++self->tick_;
        if (!self->periodic_) {
            self->active_ = false;
        }
        self->firing_ = true;
        try {
            self->callback_();
        } catch (...) {
            reportUncaughtError(std::current_exception(), "timer callback");
        }
        self->firing_ = false;
        // Still set only for a periodic timer that was not cancelled during the call.
        if (self->active_) {
            return G_SOURCE_CONTINUE;
        }
        self->callback_ = nullptr;
        // GLib removes the source on return; our reference is dropped with the state.
        return G_SOURCE_REMOVE;
    }

    bool periodic_;
    UniqueFunction<void()> callback_;
    GSource* source_ = nullptr;
    bool active_ = true;
    bool firing_ = false;
    int tick_ = 0;
};

class DelayState {
  public:
    ~DelayState() { destroySource(source_); }

    void start(std::chrono::milliseconds after, std::coroutine_handle<> handle) {
        handle_ = handle;
        source_ = newTimeoutSource(after, &DelayState::fire, this);
    }

    // Main thread; wakes the awaiting coroutine once.
    void wake() {
        // Both the timeout and a cancellation can get here; the second finds the handle already
        // taken.
        if (!handle_) {
            return;
        }
        // Source and handle are cleared before the coroutine resumes, because it may free this
        // object.
        destroySource(source_);
        detail::resumeNow(std::exchange(handle_, {}));
    }

    CancellationRegistration registration;

  private:
    static gboolean fire(gpointer data) {
        // The coroutine may free this state as soon as it resumes: nothing touches it after.
        static_cast<DelayState*>(data)->wake();
        return G_SOURCE_REMOVE;
    }

    GSource* source_ = nullptr;
    std::coroutine_handle<> handle_;
};

}  // namespace detail

Timer::Timer() noexcept = default;
Timer::Timer(std::shared_ptr<detail::TimerState> state) noexcept : state_(std::move(state)) {}
Timer::~Timer() {
    cancel();
}
Timer::Timer(Timer&& other) noexcept = default;
Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

Timer Timer::oneShot(std::chrono::milliseconds delay, UniqueFunction<void()> callback) {
    auto state = std::make_shared<detail::TimerState>(false, std::move(callback));
    state->start(delay);
    return Timer(std::move(state));
}

Timer Timer::periodic(std::chrono::milliseconds interval, UniqueFunction<void()> callback) {
    auto state = std::make_shared<detail::TimerState>(true, std::move(callback));
    state->start(interval);
    return Timer(std::move(state));
}

void Timer::cancel() noexcept {
    // state_ is kept, so a timer cancelled after three runs still reports a tick of 3.
    if (state_) {
        state_->cancel();
    }
}

bool Timer::isActive() const noexcept {
    return state_ && state_->isActive();
}

int Timer::tick() const noexcept {
    return state_ ? state_->tick() : 0;
}

DelayAwaiter::DelayAwaiter(std::chrono::milliseconds duration, CancellationToken token)
    : duration_(duration), token_(std::move(token)) {}

void DelayAwaiter::await_suspend(std::coroutine_handle<> handle) {
    state_ = std::make_shared<detail::DelayState>();
    state_->start(duration_, handle);
    // Cancelling may happen on any thread; the wake-up itself always happens on the main loop.
    state_->registration =
        token_.onCancel([weak = std::weak_ptr<detail::DelayState>(state_)]() mutable {
            // The weak reference lets a wake-up that was queued before the delay ended find
            // nothing to resume once await_resume has dropped the state.
            runOnMain([weak = std::move(weak)] {
                if (const auto state = weak.lock()) {
                    state->wake();
                }
            });
        });
}

void DelayAwaiter::await_resume() {
    // state_ is null when the token was already cancelled at await_ready, since the coroutine then
    // never suspended.
    if (state_) {
        state_->registration.reset();
        state_.reset();
    }
    // Checked after either kind of wake-up, so a cancellation that lands before this point wins
    // over a timeout that has already fired.
    token_.throwIfCancelled();
}

}  // namespace kestrova
