// Internals of streams: the event queue of one subscription and its delivery on the main loop.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "core/async/main_loop.h"
#include "core/async/stream_subscription.h"
#include "core/async/unique_function.h"
#include "core/platform/error_hooks.h"

namespace kestrova::detail {

// Events wait in one queue per subscription, and drain() hands them one by one to the listener's
// callbacks on the main loop. push(), attach() and resume() each ask for a drain, which
// scheduleLocked() posts when handlers are attached, nothing holds the queue back and no drain is
// outstanding. The mutex covers the queue and its flags, while callbacks and owner notices run
// outside it so that they can call back into the channel. An end, by cancel() or by the done
// event, passes through markEnded(), which lets one caller go on to tell the owner.
template <typename T>
struct StreamHandlers {
    UniqueFunction<void(T)> onData;
    UniqueFunction<void(std::exception_ptr)> onError;
    UniqueFunction<void()> onDone;
    bool cancelOnError = false;
};

// An error without an onError handler is not lost: it goes where uncaught errors go.
inline void deliverError(const UniqueFunction<void(std::exception_ptr)>& onError,
                         std::exception_ptr error) {
    if (!onError) {
        reportUncaughtError(std::move(error), "stream error without a handler");
        return;
    }
    // An exception that escaped here would leave drain() with drainPosted_ still true, and
    // scheduleLocked() would then post nothing more for this channel.
    try {
        onError(std::move(error));
    } catch (...) {
        reportUncaughtError(std::current_exception(), "stream listener");
    }
}

struct ErrorEvent {
    std::exception_ptr error;
};
struct DoneEvent {};

// deliver() picks by position, 0 for a value, 1 for an error and the rest for the end, so the
// order matters.
template <typename T>
using StreamEvent = std::variant<T, ErrorEvent, DoneEvent>;

// What a channel tells the side that feeds it (the controller).
class ChannelOwner {
  public:
    virtual ~ChannelOwner() = default;
    virtual void channelPaused() = 0;
    virtual void channelResumed() = 0;
    virtual void channelEnded(const void* channel) = 0;
};

// One subscription: events are pushed from any thread and delivered in order on the main loop,
// held back while paused, dropped after the end.
template <typename T>
class Channel final : public SubscriptionBase, public std::enable_shared_from_this<Channel<T>> {
  public:
    explicit Channel(std::weak_ptr<ChannelOwner> owner) : owner_(std::move(owner)) {}

    void push(StreamEvent<T> event) {
        std::lock_guard lock(mutex_);
        if (ended_) {
            return;
        }
        pending_.push_back(std::move(event));
        scheduleLocked();
    }

    // Events pushed before this call wait in pending_, since no drain is posted until attached_ is
    // set. The handlers go in first so that no drain runs without them.
    void attach(StreamHandlers<T> handlers) {
        handlers_ = std::move(handlers);
        std::lock_guard lock(mutex_);
        attached_ = true;
        scheduleLocked();
    }

    // The pause is a flag, not a count: two pauses are undone by one resume, and the second sends
    // no notice.
    void pause() override {
        {
            std::lock_guard lock(mutex_);
            if (ended_ || paused_) {
                return;
            }
            paused_ = true;
        }
        // Told outside the lock, because the owner's callback may ask isPaused(), which takes this
        // same non-recursive mutex.
        if (const auto owner = owner_.lock()) {
            owner->channelPaused();
        }
    }

    void resume() override {
        {
            std::lock_guard lock(mutex_);
            if (ended_ || !paused_) {
                return;
            }
            paused_ = false;
            // A drain that met the pause has cleared drainPosted_, so a new one is posted here;
            // one still waiting to run is reused.
            scheduleLocked();
        }
        if (const auto owner = owner_.lock()) {
            owner->channelResumed();
        }
    }

    void cancel() override {
        if (!markEnded()) {
            return;
        }
        // When cancelled from inside a callback, the handlers must outlive the running call, so
        // deliver() releases them afterwards.
        if (!delivering_) {
            releaseHandlers();
        }
        notifyEnded();
    }

    // Ending leaves paused_ as it was, so a channel cancelled while paused reports false here.
    bool isPaused() const override {
        std::lock_guard lock(mutex_);
        return paused_ && !ended_;
    }

    bool isActive() const override {
        std::lock_guard lock(mutex_);
        return !ended_;
    }

  private:
    // Call with mutex_ held. Five pushes in a row post one drain, and the captured shared pointer
    // keeps the channel alive until it has run.
    void scheduleLocked() {
        if (attached_ && !paused_ && !ended_ && !drainPosted_ && !pending_.empty()) {
            drainPosted_ = true;
            runOnMain([self = this->shared_from_this()] { self->drain(); });
        }
    }

    void drain() {
        std::size_t budget = 0;
        {
            std::lock_guard lock(mutex_);
            budget = pending_.size();
        }
        // Only what was queued on entry, so a listener that keeps adding cannot hog the loop.
        for (; budget > 0; --budget) {
            std::optional<StreamEvent<T>> event;
            {
                std::lock_guard lock(mutex_);
                // Checked again before each event, since the previous callback may have paused or
                // cancelled.
                if (ended_ || paused_ || pending_.empty()) {
                    drainPosted_ = false;
                    return;
                }
                event.emplace(std::move(pending_.front()));
                pending_.pop_front();
            }
            deliver(*event);
        }
        // With 3 events queued on entry and 2 more added by the listener, the loop delivers 3 and
        // this posts a fresh drain for the other 2.
        std::lock_guard lock(mutex_);
        drainPosted_ = false;
        scheduleLocked();
    }

    void deliver(StreamEvent<T>& event) {
        delivering_ = true;
        if (auto* data = std::get_if<0>(&event)) {
            if (handlers_.onData) {
                try {
                    handlers_.onData(std::move(*data));
                } catch (...) {
                    reportUncaughtError(std::current_exception(), "stream listener");
                }
            }
        } else if (auto* error = std::get_if<1>(&event)) {
            deliverError(handlers_.onError, std::move(error->error));
            // If onError has itself cancelled, markEnded() turns this cancel() into a no-op and
            // the owner is told once.
            if (handlers_.cancelOnError) {
                cancel();
            }
        } else if (markEnded()) {
            // The channel is already marked ended, so a cancel() from within onDone does nothing,
            // and the owner hears of the end after the listener.
            if (handlers_.onDone) {
                try {
                    handlers_.onDone();
                } catch (...) {
                    reportUncaughtError(std::current_exception(), "stream listener");
                }
            }
            notifyEnded();
        }
        delivering_ = false;
        if (!isActive()) {
            releaseHandlers();
        }
    }

    bool markEnded() {
        std::lock_guard lock(mutex_);
        if (ended_) {
            return false;
        }
        ended_ = true;
        pending_.clear();
        return true;
    }

    // Call without mutex_. The controller's push() locks its own mutex and then a channel's, while
    // channelEnded() may lock the controller's, so holding this one could deadlock.
    void notifyEnded() {
        if (const auto owner = owner_.lock()) {
            owner->channelEnded(this);
        }
    }

    // The listener's callbacks often capture the listener; dropping them breaks cycles.
    void releaseHandlers() { StreamHandlers<T> dropped = std::move(handlers_); }

    // Weak, because the controller holds its channels by shared pointer; once it is gone, notices
    // are skipped.
    std::weak_ptr<ChannelOwner> owner_;
    mutable std::mutex mutex_;
    std::deque<StreamEvent<T>> pending_;
    bool attached_ = false;
    bool paused_ = false;
    bool ended_ = false;
    bool drainPosted_ = false;
    // Main thread only.
    StreamHandlers<T> handlers_;
    bool delivering_ = false;
};

}  // namespace kestrova::detail
