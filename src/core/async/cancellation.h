// Cooperative cancellation: a CancellationSource hands out tokens; awaitables (delay, stream
// reads) and long work check them. Cancelling is thread-safe; callbacks registered with onCancel
// run on the thread that cancels, once.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "core/async/unique_function.h"

namespace kestrova {

// Thrown by throwIfCancelled and by awaitables whose token was cancelled.
class OperationCancelled : public std::runtime_error {
  public:
    OperationCancelled() : std::runtime_error("Operation cancelled") {}
};

namespace detail {
class CancellationState;
}  // namespace detail

// Keeps an onCancel callback registered; destroying or resetting it unregisters. When the callback
// is running on another thread at that moment, unregistering waits for it to finish, so whatever
// it captured may be freed right after.
class [[nodiscard]] CancellationRegistration {
  public:
    CancellationRegistration() noexcept = default;
    CancellationRegistration(std::shared_ptr<detail::CancellationState> state, std::uint64_t id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void reset() noexcept;

  private:
    std::shared_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

// The observing side. A default-constructed token is never cancelled.
class CancellationToken {
  public:
    CancellationToken() noexcept = default;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) noexcept
        : state_(std::move(state)) {}

    bool isCancelled() const noexcept;
    bool canBeCancelled() const noexcept { return state_ != nullptr; }
    void throwIfCancelled() const;

    // Runs `callback` once when the source is cancelled; at once (on this thread) when it already
    // is. An exception escaping it goes to reportUncaughtError.
    CancellationRegistration onCancel(UniqueFunction<void()> callback) const;

  private:
    std::shared_ptr<detail::CancellationState> state_;
};

// The cancelling side. Copies share one state.
class CancellationSource {
  public:
    CancellationSource();

    CancellationToken token() const noexcept { return CancellationToken(state_); }
    bool isCancelled() const noexcept;
    // Idempotent; runs the registered callbacks on this thread before it returns.
    void cancel() noexcept;

  private:
    std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace kestrova
