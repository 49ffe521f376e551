// Internals of the provider container: the element that holds one provider's state inside a
// container, its place in the dependency graph, and the state of one build (what a Ref reaches).
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/unique_function.h"
#include "core/state/provider_base.h"
#include "core/state/provider_subscription.h"

namespace kestrova {

class ProviderContainer;
class Ref;

namespace detail {

class ElementBase;

// One build of an element. A Ref points here; once the element rebuilds or goes, `element` is
// cleared and the Ref refuses to act (a coroutine still running from an old build).
struct RefState {
    explicit RefState(ElementBase* owner) : element(owner) {}

    ElementBase* element;
    std::vector<UniqueFunction<void()>> onDispose;
    std::vector<ProviderSubscription> listens;
    CancellationSource cancellation;
    std::set<std::uint64_t> keepAliveLinks;
    std::uint64_t lastLinkId = 0;
};

class ElementBase : public std::enable_shared_from_this<ElementBase> {
  public:
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    const std::string& name() const noexcept { return name_; }
    ProviderContainer& container() const noexcept { return *container_; }
    bool isBuilding() const noexcept { return building_; }
    bool isDisposed() const noexcept { return disposed_; }

    // Builds when never built or dirty. Throws ProviderCycleError when it is building already.
    void ensureBuilt();
    // Ends the current build's state now (its onDispose callbacks run); rebuilds in the next
    // flush when something observes it, else on the next read.
    void invalidate();
    // The watcher now depends on this element.
    void addDependent(ElementBase& watcher);
    void removeListener(std::uint64_t id);
    // The current build (for Ref), or nullptr before the first build and after disposal.
    const std::shared_ptr<RefState>& currentBuild() const noexcept { return ref_; }

  protected:
    ElementBase() = default;

    // Produces the state: calls setValue/setError (staged until the build ends) or throws.
    virtual void performBuild(Ref& ref) = 0;
    virtual void buildFailed(std::exception_ptr error) = 0;
    // Applies what the build staged and tells listeners and dependents.
    virtual void commitStaged() = 0;
    virtual void eraseListener(std::uint64_t id) = 0;
    // The current build's resources go (rebuild, invalidate, disposal).
    virtual void onStateDisposed() {}
    // The element goes for good.
    virtual void onUnmounted() {}

    void listenerAdded() noexcept { ++listenerCount_; }
    // Dependents rebuild (in the next flush) because this element's state changed.
    void markDependentsDirty();
    bool isObserved() const noexcept { return listenerCount_ > 0 || !dependents_.empty(); }

  private:
    friend class kestrova::ProviderContainer;

    void rebuild();
    void disposeState();
    bool canAutoDispose() const noexcept;

    ProviderContainer* container_ = nullptr;
    ProviderKey key_;
    std::string name_;
    bool autoDispose_ = false;

    std::shared_ptr<RefState> ref_;
    // In the order the links were made, so that rebuilds happen in a stable order.
    std::vector<ElementBase*> dependencies_;
    std::vector<ElementBase*> dependents_;
    std::size_t listenerCount_ = 0;
    int depth_ = 0;
    bool built_ = false;
    bool dirty_ = false;
    bool building_ = false;
    bool queued_ = false;
    bool disposed_ = false;
    bool invalidatedWhileBuilding_ = false;
};

// Throws when a provider is changed while another one builds: builds must stay free of effects.
void checkWriteAllowed(const ElementBase& element);
// An error with no listener prepared for it still gets reported.
void reportListenerError(std::exception_ptr error, const std::string& provider);

// An element whose state is a value of type V (what read and watch give).
template <typename V>
class ValueElement : public ElementBase {
  public:
    using Listener = UniqueFunction<void(const V* previous, const V& next)>;
    using ErrorListener = UniqueFunction<void(std::exception_ptr)>;

    // A copy of the value; rethrows the build's error.
    V read() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if (!value_) {
            throw std::logic_error("Provider " + name() + " has no value");
        }
        return *value_;
    }
    const V* peek() const noexcept { return value_ ? &*value_ : nullptr; }
    std::exception_ptr error() const noexcept { return error_; }

    std::uint64_t addListener(Listener onChange, ErrorListener onError) {
        const std::uint64_t id = ++lastListenerId_;
        listeners_.emplace(id, std::make_shared<Entry>(std::move(onChange), std::move(onError)));
        listenerAdded();
        return id;
    }

    // Gives the listener the current state at once (fireImmediately).
    void fire(std::uint64_t id) {
        const auto it = listeners_.find(id);
        if (it != listeners_.end() && (value_ || error_)) {
            const std::shared_ptr<Entry> entry = it->second;
            error_ ? notifyError(*entry, error_) : notify(*entry, nullptr, *value_);
        }
    }

    void setValue(V next) {
        if (isDisposed()) {
            return;
        }
        checkWriteAllowed(*this);
        if (isBuilding()) {
            staged_.emplace(std::move(next));
            stagedError_ = nullptr;
            return;
        }
        apply(std::move(next));
    }

    void setError(std::exception_ptr error) {
        if (isDisposed()) {
            return;
        }
        checkWriteAllowed(*this);
        if (isBuilding()) {
            staged_.reset();
            stagedError_ = std::move(error);
            return;
        }
        applyError(std::move(error));
    }

  protected:
    void buildFailed(std::exception_ptr error) override { setError(std::move(error)); }

    void commitStaged() override {
        if (stagedError_) {
            applyError(std::exchange(stagedError_, nullptr));
        } else if (staged_) {
            std::optional<V> next = std::exchange(staged_, std::nullopt);
            apply(std::move(*next));
        }
    }

    void eraseListener(std::uint64_t id) override {
        const auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            it->second->active = false;
            listeners_.erase(it);
        }
    }

    // Runs after every applied state, changed or not.
    virtual void afterApply() {}

  private:
    struct Entry {
        Entry(Listener change, ErrorListener error)
            : onChange(std::move(change)), onError(std::move(error)) {}
        Listener onChange;
        ErrorListener onError;
        bool active = true;
    };

    static bool same(const V& a, const V& b) {
        if constexpr (std::equality_comparable<V>) {
            return a == b;
        } else {
            return false;
        }
    }

    void apply(V next) {
        std::optional<V> previous = std::move(value_);
        value_.emplace(std::move(next));
        const bool changed = error_ != nullptr || !previous || !same(*previous, *value_);
        error_ = nullptr;
        afterApply();
        if (!changed) {
            return;
        }
        if (!listeners_.empty()) {
            const V current = *value_;
            for (const auto& entry : snapshot()) {
                notify(*entry, previous ? &*previous : nullptr, current);
            }
        }
        markDependentsDirty();
    }

    void applyError(std::exception_ptr error) {
        value_.reset();
        error_ = error;
        afterApply();
        for (const auto& entry : snapshot()) {
            notifyError(*entry, error);
        }
        markDependentsDirty();
    }

    // Listeners may add or remove listeners while they are told.
    std::vector<std::shared_ptr<Entry>> snapshot() const {
        std::vector<std::shared_ptr<Entry>> entries;
        entries.reserve(listeners_.size());
        for (const auto& [id, entry] : listeners_) {
            entries.push_back(entry);
        }
        return entries;
    }

    void notify(const Entry& entry, const V* previous, const V& current) {
        if (!entry.active || !entry.onChange) {
            return;
        }
        try {
            entry.onChange(previous, current);
        } catch (...) {
            reportListenerError(std::current_exception(), name());
        }
    }

    void notifyError(const Entry& entry, const std::exception_ptr& error) {
        if (!entry.active) {
            return;
        }
        if (!entry.onError) {
            reportListenerError(error, name());
            return;
        }
        try {
            entry.onError(error);
        } catch (...) {
            reportListenerError(std::current_exception(), name());
        }
    }

    std::optional<V> value_;
    std::exception_ptr error_;
    std::optional<V> staged_;
    std::exception_ptr stagedError_;
    std::map<std::uint64_t, std::shared_ptr<Entry>> listeners_;
    std::uint64_t lastListenerId_ = 0;
};

}  // namespace detail
}  // namespace kestrova
