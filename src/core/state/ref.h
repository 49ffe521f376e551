// Ref: what a provider's build uses to reach the container — watch (depend on another provider
// and rebuild when it changes), read, listen, onDispose, keepAlive, invalidateSelf. A Ref is a
// cheap handle to one build; async builds take it by value. Once that build is over (the provider
// rebuilt or was disposed) it throws std::logic_error instead of acting. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "core/async/unique_function.h"
#include "core/state/element.h"

namespace kestrova {

// Lets an auto-dispose provider be disposed again once nothing uses it. Links end when the
// provider rebuilds.
class KeepAliveLink {
  public:
    KeepAliveLink() noexcept = default;
    KeepAliveLink(std::weak_ptr<detail::RefState> build, std::uint64_t id) noexcept
        : build_(std::move(build)), id_(id) {}
    void close();

  private:
    std::weak_ptr<detail::RefState> build_;
    std::uint64_t id_ = 0;
};

class Ref {
  public:
    explicit Ref(std::shared_ptr<detail::RefState> build) noexcept : build_(std::move(build)) {}

    // The value of `provider`; this provider rebuilds whenever it changes.
    template <typename P>
    typename P::Value watch(const P& provider) const;

    // The value of `provider`, without depending on it.
    template <typename P>
    typename P::Value read(const P& provider) const;

    // The notifier object of a notifier provider (no dependency).
    template <typename P>
    auto notifier(const P& provider) const;

    // The awaited value of an async provider (future, stream, async notifier); watches it.
    template <typename P>
    Task<typename P::Result> future(const P& provider) const;

    // Calls `listener` (previous, next) or (next) on every change of `provider` until this build
    // ends; no rebuild.
    template <typename P, typename F>
    void listen(const P& provider, F listener, bool fireImmediately = false) const;

    // Runs when this build ends: on rebuild, invalidation or disposal. In registration order.
    void onDispose(UniqueFunction<void()> callback) const;

    // Keeps an auto-dispose provider alive until the link is closed or the provider rebuilds.
    KeepAliveLink keepAlive() const;

    void invalidateSelf() const;
    void invalidate(const ProviderBase& provider) const;

    // Cancelled when this build ends; pass it to waits inside an async build.
    CancellationToken cancellation() const;

    // False once this build is over.
    bool mounted() const noexcept { return build_->element != nullptr; }

    ProviderContainer& container() const;

  private:
    detail::ElementBase& element() const;

    std::shared_ptr<detail::RefState> build_;
};

}  // namespace kestrova
