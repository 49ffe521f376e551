// Liveness of a view across waits: the view holds a LifetimeGuard, its coroutines keep a
// LifetimeToken and check isAlive() after every co_await ("is the view still shown?"). Ending the
// guard also cancels its token, so waits that take it (delay, stream reads) stop early.
#pragma once

#include <memory>

#include "core/async/cancellation.h"

namespace kestrova {

class LifetimeToken {
  public:
    LifetimeToken() noexcept = default;
    LifetimeToken(std::weak_ptr<const void> alive, CancellationToken cancellation) noexcept
        : alive_(std::move(alive)), cancellation_(std::move(cancellation)) {}

    // Thread-safe.
    bool isAlive() const noexcept { return !alive_.expired(); }
    explicit operator bool() const noexcept { return isAlive(); }
    const CancellationToken& cancellation() const noexcept { return cancellation_; }

  private:
    std::weak_ptr<const void> alive_;
    CancellationToken cancellation_;
};

class LifetimeGuard {
  public:
    LifetimeGuard() : alive_(std::make_shared<char>()) {}
    ~LifetimeGuard() { dispose(); }
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    // Ends the lifetime early (the view was hidden before it was destroyed). Idempotent.
    void dispose() noexcept {
        alive_.reset();
        cancellation_.cancel();
    }

    bool isAlive() const noexcept { return alive_ != nullptr; }
    LifetimeToken token() const noexcept { return LifetimeToken(alive_, cancellation_.token()); }
    CancellationToken cancellation() const noexcept { return cancellation_.token(); }

  private:
    std::shared_ptr<const void> alive_;
    CancellationSource cancellation_;
};

}  // namespace kestrova
