// StreamIterator<T>: reads a Stream inside a coroutine. The subscription is paused between reads,
// so a slow reader holds the source back instead of piling events up. Main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/async/cancellation.h"
#include "core/async/main_loop.h"
#include "core/async/resume.h"
#include "core/async/stream.h"
#include "core/async/task.h"

namespace kestrova {

namespace detail {

// Turns pushed stream events into values that a coroutine pulls one at a time. An awaiter suspends
// the reader and calls await(), which listens on the first read and resumes the subscription on
// later ones. The listener callbacks store the outcome and wake the reader, whose await_resume()
// collects it through take(). The iterator and its awaiters share one state object, while the
// stream and cancellation callbacks hold it weakly. One read must finish before the next begins,
// as there is room for a single waiter.
template <typename T>
class IteratorState : public std::enable_shared_from_this<IteratorState<T>> {
  public:
    explicit IteratorState(Stream<T> stream) : stream_(std::move(stream)) {}

    // done_ stays set after an end or a stop, so later reads answer at once instead of waiting on
    // a finished subscription.
    bool hasOutcome() const noexcept { return buffered_.has_value() || error_ || done_; }

    // Starts or resumes delivery and waits for the next outcome; returns the wait's id.
    std::uint64_t await(std::coroutine_handle<> handle) {
        // Set before delivery starts or resumes, so that an arriving event finds a reader to wake.
        waiter_ = handle;
        if (!listening_) {
            listen();
        } else {
            subscription_.resume();
        }
        return ++waitId_;
    }

    // A cancel posted for wait 3 may run when the reader is already in wait 4; the ids differ, so
    // it is ignored. Waking wait 4 with no outcome stored would make take() report an end that
    // never came.
    void wakeIf(std::uint64_t waitId) {
        if (waitId == waitId_) {
            wake();
        }
    }

    // The outcome of the last wait: true with a value in current(), false at the end.
    bool take(const CancellationToken& token) {
        // Cancellation wins over a value or an error that has already arrived.
        if (token.isCancelled()) {
            stop();
            throw OperationCancelled();
        }
        if (error_) {
            // This also sets done_, so the read after the throw returns false.
            stop();
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
        if (buffered_) {
            current_ = std::move(buffered_);
            // A moved-from optional still counts as holding a value. Without the reset,
            // hasOutcome() would stay true and the next read would return the leftover.
            buffered_.reset();
            return true;
        }
        current_.reset();
        return false;
    }

    void stop() noexcept {
        done_ = true;
        // With the waiter forgotten, a late event or posted wake cannot resume a coroutine frame
        // that may be gone.
        waiter_ = {};
        subscription_.cancel();
    }

    std::optional<T>& current() noexcept { return current_; }

  private:
    void listen() {
        listening_ = true;
        // The state owns the subscription, and the channel behind it keeps these callbacks, so a
        // strong pointer here would form a cycle.
        std::weak_ptr<IteratorState> weak = this->weak_from_this();
        subscription_ = stream_.listen(
            [weak](T value) {
                if (const auto self = weak.lock()) {
                    self->buffered_.emplace(std::move(value));
                    // The channel looks for a pause before each event: with 1, 2 and 3 queued, 1
                    // is stored, and 2 and 3 wait until the next read resumes. So buffered_ needs
                    // room for one value.
                    self->subscription_.pause();
                    self->wake();
                }
            },
            [weak](const std::exception_ptr& error) {
                if (const auto self = weak.lock()) {
                    self->error_ = error;
                    self->subscription_.cancel();
                    self->wake();
                }
            },
            [weak] {
                if (const auto self = weak.lock()) {
                    self->done_ = true;
                    self->wake();
                }
            });
    }

    void wake() {
        // The handle is taken out before resuming, so the reader can register its next wait during
        // the call, and a second wake for the same wait finds nothing to resume.
        if (const std::coroutine_handle<> handle = std::exchange(waiter_, {})) {
            resumeNow(handle);
        }
    }

    Stream<T> stream_;
    StreamSubscription subscription_;
    bool listening_ = false;
    bool done_ = false;
    std::optional<T> buffered_;
    std::exception_ptr error_;
    std::optional<T> current_;
    std::coroutine_handle<> waiter_;
    std::uint64_t waitId_ = 0;
};

template <typename T>
class MoveNextAwaiter {
  public:
    MoveNextAwaiter(std::shared_ptr<IteratorState<T>> state, CancellationToken token)
        : state_(std::move(state)), token_(std::move(token)) {}

    // Without a suspension await_resume() still runs, so take() throws or answers at once and the
    // subscription is not resumed.
    bool await_ready() const noexcept { return token_.isCancelled() || state_->hasOutcome(); }

    void await_suspend(std::coroutine_handle<> handle) {
        const std::uint64_t waitId = state_->await(handle);
        // Cancelling may happen on any thread; the reader is woken on the main loop.
        registration_ = token_.onCancel([weak = std::weak_ptr(state_), waitId]() mutable {
            runOnMain([weak = std::move(weak), waitId] {
                if (const auto state = weak.lock()) {
                    state->wakeIf(waitId);
                }
            });
        });
    }

    bool await_resume() {
        // A wake already posted to the main loop outlives this reset; the wait id and the emptied
        // waiter deal with it.
        registration_.reset();
        return state_->take(token_);
    }

  protected:
    std::shared_ptr<IteratorState<T>> state_;

  private:
    CancellationToken token_;
    CancellationRegistration registration_;
};

// Unlike moveNext(), this moves the value out to the caller, so current() is empty afterwards.
template <typename T>
class NextAwaiter : public MoveNextAwaiter<T> {
  public:
    using MoveNextAwaiter<T>::MoveNextAwaiter;
    std::optional<T> await_resume() {
        if (!MoveNextAwaiter<T>::await_resume()) {
            return std::nullopt;
        }
        return std::exchange(this->state_->current(), std::nullopt);
    }
};

}  // namespace detail

template <typename T>
class StreamIterator {
  public:
    explicit StreamIterator(Stream<T> stream)
        : state_(std::make_shared<detail::IteratorState<T>>(std::move(stream))) {}
    ~StreamIterator() {
        // A moved-from iterator has no state, hence nothing to stop.
        if (state_) {
            state_->stop();
        }
    }
    StreamIterator(StreamIterator&&) noexcept = default;
    StreamIterator& operator=(StreamIterator&& other) noexcept {
        if (this != &other) {
            // The subscription being replaced is ended first, just as destroying this iterator
            // would end it.
            if (state_) {
                state_->stop();
            }
            state_ = std::move(other.state_);
        }
        return *this;
    }
    StreamIterator(const StreamIterator&) = delete;
    StreamIterator& operator=(const StreamIterator&) = delete;

    // `co_await it.moveNext(token)`: true with the next value in current(); false at the end.
    // Throws the stream's error (the iterator is then finished) or OperationCancelled (the
    // subscription is cancelled, which reaches the source).
    detail::MoveNextAwaiter<T> moveNext(CancellationToken token = {}) {
        return detail::MoveNextAwaiter<T>(state_, std::move(token));
    }

    // `co_await it.next(token)`: the next value, or nullopt at the end.
    detail::NextAwaiter<T> next(CancellationToken token = {}) {
        return detail::NextAwaiter<T>(state_, std::move(token));
    }

    // The reference points into the shared state, where the next finished read replaces or clears
    // the value.
    const T& current() const {
        if (!state_->current()) {
            throw std::logic_error("StreamIterator has no current value");
        }
        return *state_->current();
    }

    // Leaves current() empty, so a second call before the next read throws.
    T takeCurrent() {
        if (!state_->current()) {
            throw std::logic_error("StreamIterator has no current value");
        }
        return std::move(*std::exchange(state_->current(), std::nullopt));
    }

    // Ends the subscription early.
    void cancel() noexcept { state_->stop(); }

  private:
    std::shared_ptr<detail::IteratorState<T>> state_;
};

// Listening starts with the first read, so a second listen of a single-subscription stream throws
// from the awaited moveNext(), not from here.
template <typename T>
StreamIterator<T> Stream<T>::iterator() const {
    return StreamIterator<T>(*this);
}

namespace detail {
// Takes the stream by value, so the coroutine frame owns its copy even when first() was called on
// a temporary. Leaving by value or by exception destroys the iterator, which ends the
// subscription.
template <typename T>
Task<T> firstOf(Stream<T> stream, CancellationToken token) {
    StreamIterator<T> it(std::move(stream));
    if (!co_await it.moveNext(std::move(token))) {
        throw std::runtime_error("No element");
    }
    co_return it.takeCurrent();
}
}  // namespace detail

template <typename T>
Task<T> Stream<T>::first(CancellationToken token) const {
    return detail::firstOf(*this, std::move(token));
}

}  // namespace kestrova
