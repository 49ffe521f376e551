// Internals shared by the asynchronous providers (future, async notifier, stream): an element
// whose state is an AsyncValue<T>, loading while work runs, and the waiters for its next value.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/task.h"
#include "core/state/async_value.h"
#include "core/state/element.h"

namespace kestrova::detail {

template <typename T>
class AsyncElement : public ValueElement<AsyncValue<T>> {
  public:
    using Result = T;

    // The value once it is there (now, or when the current loading ends); rethrows its error.
    Task<T> future() {
        Completer<T> ready;
        const AsyncValue<T>* state = this->peek();
        if (state != nullptr && !state->isLoading()) {
            state->hasError() ? ready.completeError(state->error())
                              : ready.complete(*state->valueOrNull());
            return ready.future();
        }
        if (!pending_) {
            pending_ = std::make_shared<Completer<T>>();
        }
        return pending_->future();
    }

    // Which load a late result belongs to; results of an older one are dropped.
    std::uint64_t generation() const noexcept { return generation_; }

    void settle(std::uint64_t generation, std::optional<T> value, std::exception_ptr error) {
        if (this->isDisposed() || generation != generation_) {
            return;
        }
        if (error) {
            setError(std::move(error));
        } else {
            this->setValue(AsyncValue<T>::data(std::move(*value)));
        }
    }

  protected:
    // Loading, keeping what was shown before.
    void startLoading() {
        ++generation_;
        const AsyncValue<T>* previous = this->peek();
        this->setValue(previous ? AsyncValue<T>::loading().withPrevious(*previous)
                                : AsyncValue<T>::loading());
    }

    void setError(std::exception_ptr error) {
        const AsyncValue<T>* previous = this->peek();
        AsyncValue<T> failed = AsyncValue<T>::error(std::move(error));
        this->setValue(previous ? failed.withPrevious(*previous) : std::move(failed));
    }

    // A build that throws before it starts loading is an error state, not a failed provider.
    void buildFailed(std::exception_ptr error) override { setError(std::move(error)); }

    void afterApply() override {
        const AsyncValue<T>* state = this->peek();
        if (pending_ && state != nullptr && !state->isLoading()) {
            const std::shared_ptr<Completer<T>> waiting = std::move(pending_);
            state->hasError() ? waiting->completeError(state->error())
                              : waiting->complete(*state->valueOrNull());
        }
    }

    void onUnmounted() override {
        if (const std::shared_ptr<Completer<T>> waiting = std::move(pending_)) {
            waiting->completeError(std::make_exception_ptr(
                std::logic_error("Provider " + this->name() + " was disposed before its value")));
        }
    }

  private:
    std::uint64_t generation_ = 0;
    std::shared_ptr<Completer<T>> pending_;
};

// Awaits a build's task and puts its outcome into the element, on the main thread, unless the
// element moved on. `keepAlive` holds what the task's frame points into (a notifier).
template <typename T>
Task<void> settleWhenDone(Task<T> task, std::weak_ptr<ElementBase> weak, std::uint64_t generation,
                          std::shared_ptr<void> keepAlive) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    if (!isMainThread()) {
        co_await onMain();
    }
    if (const auto element = std::static_pointer_cast<AsyncElement<T>>(weak.lock())) {
        element->settle(generation, std::move(value), std::move(error));
    }
    keepAlive.reset();
}

}  // namespace kestrova::detail
