// ProviderContainer: holds the state of providers — created lazily on first read, rebuilt when
// what they watch changes, disposed when unused (auto-dispose) or with the container. The entry
// point creates the one app-wide container; tests build their own with overrides.
//
// Changes propagate synchronously: after a provider's state changes, the dependents that are
// observed (listened to, or watched by something) rebuild in dependency order, each once per
// change; the others rebuild on their next read. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/async/unique_function.h"
#include "core/state/element.h"
#include "core/state/provider_base.h"
#include "core/state/provider_subscription.h"
#include "core/state/ref.h"

namespace kestrova {

class ProviderContainer {
  public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // A copy of the current value (built first when needed); rethrows a failed build's error.
    // Values are copied out, so services are held as std::shared_ptr.
    template <typename P>
    typename P::Value read(const P& provider) {
        auto& element = valueElement(provider);
        element.ensureBuilt();
        releaseIfUnused(element);
        return element.read();
    }

    // `listener(previous, next)` (previous is nullptr the first time) or `listener(next)` on every
    // change; `onError` on a failed build (reported as uncaught without one). The provider stays
    // alive while the subscription is open.
    template <typename P, typename F>
    [[nodiscard]] ProviderSubscription listen(
        const P& provider, F listener, bool fireImmediately = false,
        UniqueFunction<void(std::exception_ptr)> onError = {}) {
        using V = typename P::Value;
        auto& element = valueElement(provider);
        element.ensureBuilt();
        const std::uint64_t id =
            element.addListener(wrapListener<V>(std::move(listener)), std::move(onError));
        if (fireImmediately) {
            element.fire(id);
        }
        flush();
        return ProviderSubscription(element.weak_from_this(), id);
    }

    // Ends the provider's current state now (its onDispose callbacks run); it is built again
    // when read, or at once when something observes it.
    void invalidate(const ProviderBase& provider);

    // invalidate + read.
    template <typename P>
    typename P::Value refresh(const P& provider) {
        invalidate(provider);
        return read(provider);
    }

    // The notifier object of a NotifierProvider / AsyncNotifierProvider.
    template <typename P>
    auto notifier(const P& provider) {
        auto& element = typedElement<typename P::Element>(provider);
        element.ensureBuilt();
        releaseIfUnused(element);
        return element.notifier();
    }

    // The awaited value of an async provider: its data, or its error rethrown. Keeps the provider
    // alive until the value arrives.
    template <typename P>
    Task<typename P::Result> future(const P& provider) {
        auto& element = typedElement<typename P::Element>(provider);
        element.ensureBuilt();
        ProviderSubscription keep = listen(provider, [](const typename P::Value&) {});
        return holdWhile(std::move(keep), element.future());
    }

    // True when the provider currently has state in this container (for tests and diagnostics).
    bool contains(const ProviderBase& provider) const;

    // Disposes every provider (dependents before what they depend on). Idempotent.
    void dispose();
    bool isDisposed() const noexcept { return disposed_; }

    // --- used by elements and Ref ---
    detail::ElementBase& elementFor(const ProviderBase& provider);
    template <typename E>
    E& typedElement(const ProviderBase& provider) {
        auto* element = dynamic_cast<E*>(&elementFor(provider));
        if (element == nullptr) {
            throw std::logic_error("Provider " + provider.name() +
                                   " is overridden with a provider of another kind");
        }
        return *element;
    }
    template <typename P>
    detail::ValueElement<typename P::Value>& valueElement(const P& provider) {
        return typedElement<detail::ValueElement<typename P::Value>>(provider);
    }
    void enqueue(detail::ElementBase& element);
    void flush();
    void scheduleDisposeCheck(detail::ElementBase& element);
    void releaseIfUnused(detail::ElementBase& element) { scheduleDisposeCheck(element); }
    bool isBuilding() const noexcept { return !buildStack_.empty(); }
    void pushBuild(detail::ElementBase& element) { buildStack_.push_back(&element); }
    void popBuild() { buildStack_.pop_back(); }
    std::string describeCycle(const detail::ElementBase& element) const;

  private:
    template <typename V, typename F>
    static typename detail::ValueElement<V>::Listener wrapListener(F listener) {
        if constexpr (std::is_invocable_v<F&, const V*, const V&>) {
            return typename detail::ValueElement<V>::Listener(std::move(listener));
        } else {
            static_assert(std::is_invocable_v<F&, const V&>,
                          "a listener takes (const V* previous, const V& next) or (const V& next)");
            return [listener = std::move(listener)](const V*, const V& next) mutable {
                listener(next);
            };
        }
    }

    template <typename T>
    static Task<T> holdWhile([[maybe_unused]] ProviderSubscription keep, Task<T> task) {
        co_return co_await std::move(task);
    }

    void runDisposeChecks();
    void disposeElement(detail::ElementBase& element);

    std::unordered_map<ProviderKey, std::shared_ptr<detail::ElementBase>, ProviderKey::Hash>
        elements_;
    std::unordered_map<ProviderKey, ProviderOverride, ProviderKey::Hash> overrides_;
    std::unordered_map<const void*, ProviderOverride> familyOverrides_;

    std::vector<detail::ElementBase*> buildStack_;
    std::map<std::pair<int, std::uint64_t>, std::weak_ptr<detail::ElementBase>> queue_;
    std::uint64_t queueSequence_ = 0;
    bool flushing_ = false;

    std::vector<std::weak_ptr<detail::ElementBase>> disposeCandidates_;
    bool disposeCheckPosted_ = false;
    bool disposed_ = false;
    LifetimeGuard alive_;
};

// --- Ref members that need the container ---

template <typename P>
typename P::Value Ref::watch(const P& provider) const {
    detail::ElementBase& self = element();
    auto& dependency = self.container().valueElement(provider);
    dependency.ensureBuilt();
    dependency.addDependent(self);
    return dependency.read();
}

template <typename P>
typename P::Value Ref::read(const P& provider) const {
    return element().container().read(provider);
}

template <typename P>
auto Ref::notifier(const P& provider) const {
    return element().container().notifier(provider);
}

template <typename P>
Task<typename P::Result> Ref::future(const P& provider) const {
    detail::ElementBase& self = element();
    auto& dependency = self.container().template typedElement<typename P::Element>(provider);
    dependency.ensureBuilt();
    dependency.addDependent(self);
    return dependency.future();
}

template <typename P, typename F>
void Ref::listen(const P& provider, F listener, bool fireImmediately) const {
    detail::ElementBase& self = element();
    ProviderSubscription subscription =
        self.container().listen(provider, std::move(listener), fireImmediately);
    build_->listens.push_back(std::move(subscription));
}

}  // namespace kestrova
