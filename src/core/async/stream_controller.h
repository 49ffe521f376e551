// StreamController<T>: the source side of a Stream (an HTTP body, a model run, a watched query).
// It adds values and errors and closes; onListen, onPause, onResume and onCancel tell it what the
// listener does, so pausing or cancelling reaches the work that produces the events.
//
// Single-subscription (default): one listener; events added before it listens, or while it is
// paused, wait for it. onCancel runs once, when the subscription ends (cancelled, or after the end
// was delivered). Broadcast: any number of listeners, each with its own pause buffer; events
// added while nobody listens are dropped; onListen runs when the first listener comes, onCancel
// when the last one goes (cancelled or ended); onPause and onResume are not used.
//
// Threads: add, addError, close, isClosed, hasListener and isPaused may be called from any thread.
// Construction, the callback setters and destruction belong to the main thread, where the
// callbacks run.
#pragma once

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/async/stream.h"
#include "core/async/stream_channel.h"
#include "core/async/unique_function.h"
#include "core/platform/error_hooks.h"

namespace kestrova {

namespace detail {

template <typename T>
class ControllerCore final : public StreamSource<T>,
                             public ChannelOwner,
                             public std::enable_shared_from_this<ControllerCore<T>> {
  public:
    using Callback = std::shared_ptr<const UniqueFunction<void()>>;
    enum class Slot { listen, pause, resume, cancel };

    explicit ControllerCore(bool broadcast) : broadcast_(broadcast) {}

    std::shared_ptr<SubscriptionBase> listen(StreamHandlers<T> handlers) override {
        if (!broadcast_) {
            std::shared_ptr<Channel<T>> channel;
            {
                std::lock_guard lock(mutex_);
                if (listened_) {
                    throw std::logic_error("Stream has already been listened to.");
                }
                listened_ = true;
                channel = singleLocked();
            }
            channel->attach(std::move(handlers));
            run(Slot::listen);
            return channel;
        }
        auto channel = std::make_shared<Channel<T>>(this->weak_from_this());
        bool first = false;
        bool closed = false;
        {
            std::lock_guard lock(mutex_);
            first = channels_.empty();
            closed = closed_;
            if (!closed) {
                channels_.push_back(channel);
            }
        }
        channel->attach(std::move(handlers));
        if (closed) {
            channel->push(DoneEvent{});
        } else if (first) {
            run(Slot::listen);
        }
        return channel;
    }

    bool isBroadcast() const noexcept override { return broadcast_; }

    void push(StreamEvent<T> event, bool closing) {
        std::lock_guard lock(mutex_);
        if (closed_) {
            if (closing) {
                return;
            }
            throw std::logic_error("Cannot add an event after the stream was closed");
        }
        closed_ = closing;
        if (!broadcast_) {
            singleLocked()->push(std::move(event));
            return;
        }
        if constexpr (std::is_copy_constructible_v<T>) {
            for (const auto& channel : channels_) {
                channel->push(event);
            }
        }
    }

    bool isClosed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    bool hasListener() const {
        std::lock_guard lock(mutex_);
        return broadcast_ ? !channels_.empty() : (listened_ && single_->isActive());
    }

    bool isPaused() const {
        std::lock_guard lock(mutex_);
        return !broadcast_ && single_ && single_->isPaused();
    }

    void set(Slot slot, UniqueFunction<void()> callback) {
        auto shared = callback ? std::make_shared<const UniqueFunction<void()>>(std::move(callback))
                               : Callback();
        callbacks_[static_cast<int>(slot)] = std::move(shared);
    }

    // The controller went away: nobody is left to tell.
    void dropCallbacks() {
        for (Callback& callback : callbacks_) {
            callback.reset();
        }
    }

    void channelPaused() override {
        if (!broadcast_) {
            run(Slot::pause);
        }
    }

    void channelResumed() override {
        if (!broadcast_) {
            run(Slot::resume);
        }
    }

    void channelEnded(const void* ended) override {
        if (!broadcast_) {
            if (!cancelReported_) {
                cancelReported_ = true;
                run(Slot::cancel);
            }
            return;
        }
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            const auto before = channels_.size();
            std::erase_if(channels_, [&](const auto& channel) { return channel.get() == ended; });
            last = before != channels_.size() && channels_.empty();
        }
        if (last) {
            run(Slot::cancel);
        }
    }

  private:
    std::shared_ptr<Channel<T>>& singleLocked() {
        if (!single_) {
            single_ = std::make_shared<Channel<T>>(this->weak_from_this());
        }
        return single_;
    }

    void run(Slot slot) {
        // A callback may drop the controller (and so reset this slot) while it runs.
        const Callback callback = callbacks_[static_cast<int>(slot)];
        if (!callback) {
            return;
        }
        try {
            (*callback)();
        } catch (...) {
            reportUncaughtError(std::current_exception(), "stream controller callback");
        }
    }

    const bool broadcast_;
    mutable std::mutex mutex_;
    bool closed_ = false;
    bool listened_ = false;
    std::shared_ptr<Channel<T>> single_;
    std::vector<std::shared_ptr<Channel<T>>> channels_;
    // Main thread only.
    Callback callbacks_[4];
    bool cancelReported_ = false;
};

}  // namespace detail

template <typename T>
class StreamController {
  public:
    StreamController() : core_(std::make_shared<detail::ControllerCore<T>>(false)) {}

    static StreamController broadcast() requires std::is_copy_constructible_v<T> {
        return StreamController(std::make_shared<detail::ControllerCore<T>>(true));
    }

    // Closes the stream (the listener gets its end) and forgets the callbacks.
    ~StreamController() {
        if (core_) {
            try {
                core_->push(detail::DoneEvent{}, true);
            } catch (...) {
                reportUncaughtError(std::current_exception(), "stream controller");
            }
            core_->dropCallbacks();
        }
    }
    StreamController(StreamController&&) noexcept = default;
    StreamController& operator=(StreamController&& other) noexcept {
        if (this != &other) {
            StreamController dropped(std::move(*this));
            core_ = std::move(other.core_);
        }
        return *this;
    }
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    Stream<T> stream() const { return Stream<T>(core_); }

    // Throws std::logic_error after close(). Dropped when the listener has cancelled.
    void add(T value) { core_->push(std::move(value), false); }
    void addError(std::exception_ptr error) {
        core_->push(detail::ErrorEvent{std::move(error)}, false);
    }
    template <typename E>
    requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) void addError(E&& error) {
        addError(std::make_exception_ptr(std::forward<E>(error)));
    }
    // Idempotent.
    void close() { core_->push(detail::DoneEvent{}, true); }

    bool isClosed() const { return core_->isClosed(); }
    bool hasListener() const { return core_->hasListener(); }
    bool isPaused() const { return core_->isPaused(); }

    void setOnListen(UniqueFunction<void()> callback) {
        core_->set(Core::Slot::listen, std::move(callback));
    }
    void setOnPause(UniqueFunction<void()> callback) {
        core_->set(Core::Slot::pause, std::move(callback));
    }
    void setOnResume(UniqueFunction<void()> callback) {
        core_->set(Core::Slot::resume, std::move(callback));
    }
    void setOnCancel(UniqueFunction<void()> callback) {
        core_->set(Core::Slot::cancel, std::move(callback));
    }

  private:
    using Core = detail::ControllerCore<T>;
    explicit StreamController(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    std::shared_ptr<Core> core_;
};

// A single-subscription stream that delivers `values` and ends (handy for fakes and tests).
template <typename T>
Stream<T> streamFromValues(std::vector<T> values) {
    StreamController<T> controller;
    for (T& value : values) {
        controller.add(std::move(value));
    }
    controller.close();
    return controller.stream();
}

}  // namespace kestrova
