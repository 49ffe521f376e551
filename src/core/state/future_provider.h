// Asynchronous providers built from a Task: FutureProvider<T> (a load, e.g. the legal status) and
// AsyncNotifierProvider<N> (async state with operations). Their value is an AsyncValue<T>:
// loading, then data or error; a rebuild goes back to loading and keeps the previous value.
// container.future(p) / ref.future(p) await the value itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/async/task.h"
#include "core/state/async_element.h"
#include "core/state/async_value.h"
#include "core/state/family.h"
#include "core/state/notifier.h"
#include "core/state/provider_base.h"
#include "core/state/ref.h"

namespace kestrova {

// Runs `work` and gives its outcome as data or error instead of throwing.
template <typename T>
Task<AsyncValue<T>> asyncGuard(Task<T> work) {
    // The coroutine frame owns `work`, a by-value parameter, while it is suspended. A task that
    // gives 5 becomes data(5); one that throws becomes error(...) with that exception, so the
    // awaiting code looks at the result and needs no try block.
    try {
        co_return AsyncValue<T>::data(co_await std::move(work));
    } catch (...) {
        co_return AsyncValue<T>::error(std::current_exception());
    }
}

namespace detail {

// Holds either a build function or a fixed value. With a fixed value `build` stays empty, and
// calling it would throw std::bad_function_call, so `fixed` has to be tested first.
template <typename T>
struct FutureDefinition {
    std::function<Task<T>(Ref)> build;
    std::optional<AsyncValue<T>> fixed;  // overrideWithValue
};

template <typename T>
class FutureElement final : public AsyncElement<T> {
  public:
    explicit FutureElement(std::shared_ptr<const FutureDefinition<T>> definition)
        : definition_(std::move(definition)) {}

  protected:
    void performBuild(Ref& ref) override {
        if (definition_->fixed) {
            // Staged like other values set during a build and committed when it ends. No task
            // starts, so a fixed loading() stays loading.
            this->setValue(*definition_->fixed);
            return;
        }
        // The call copies the Ref, so the coroutine still has its own after rebuild's local one is
        // gone. An exception thrown by the call itself leaves performBuild and reaches buildFailed
        // before any loading state is set.
        Task<T> task = definition_->build(ref);
        this->startLoading();
        // The element is passed as a weak pointer, so this argument does not keep it alive while
        // the load runs.
        spawn(settleWhenDone(std::move(task), this->weak_from_this(), this->generation(), nullptr),
              "provider " + this->name());
    }

  private:
    std::shared_ptr<const FutureDefinition<T>> definition_;
};

// Keeps one notifier across rebuilds; each build only gives it a new Ref and calls its build()
// again.
template <typename N>
class AsyncNotifierElement final : public AsyncElement<typename N::Result> {
  public:
    using Factory = std::function<std::shared_ptr<N>()>;
    explicit AsyncNotifierElement(std::shared_ptr<const Factory> factory)
        : holder_(std::move(factory)) {}

    // Null until the first build has created the notifier.
    std::shared_ptr<N> notifier() const { return holder_.notifier(); }

  protected:
    void performBuild(Ref& ref) override {
        // Must come before build(): it links the notifier to this element and stores the current
        // Ref, without which ref() throws on the first build.
        N& notifier = holder_.prepare(*this, ref);
        auto task = notifier.build();
        this->startLoading();
        // The notifier goes along with the task because a member coroutine keeps only a raw
        // `this`, not ownership.
        spawn(settleWhenDone(std::move(task), this->weak_from_this(), this->generation(),
                             holder_.notifier()),
              "provider " + this->name());
    }
    void onUnmounted() override {
        // Code that still holds the notifier then sees mounted() as false, and its setState calls
        // do nothing.
        holder_.detach();
        AsyncElement<typename N::Result>::onUnmounted();
    }

  private:
    NotifierHolder<N, AsyncValue<typename N::Result>> holder_;
};

}  // namespace detail

// Describes the load and holds no loaded state; that lives in the elements made by createElement.
template <typename T>
class FutureProvider : public ProviderBase {
  public:
    using Value = AsyncValue<T>;
    using Result = T;
    // Coroutines take the Ref (and a family's argument) by value: a reference would dangle.
    using Build = std::function<Task<T>(Ref)>;
    template <typename Arg>
    using MemberBuild = std::function<Task<T>(Ref, Arg)>;
    using Element = detail::FutureElement<T>;

    explicit FutureProvider(Build build, ProviderOptions options = {})
        : FutureProvider(detail::BoundTag{}, definition(std::move(build)),
                         detail::makeMeta(std::move(options))) {}

    // Without a key, the definition's address is the identity, so two providers made from the same
    // function stay distinct. The base class is initialised first, so definition.get() is read
    // before the pointer is moved into definition_.
    FutureProvider(detail::BoundTag, std::shared_ptr<const detail::FutureDefinition<T>> definition,
                   std::shared_ptr<const detail::ProviderMeta> meta, ProviderKey key = {})
        : ProviderBase(std::move(meta),
                       key.identity() ? std::move(key) : ProviderKey(definition.get(), nullptr)),
          definition_(std::move(definition)) {}

    // Arg cannot be deduced from a lambda, so callers name it, as in family<int>(...).
    template <typename Arg>
    static Family<FutureProvider, Arg> family(MemberBuild<Arg> build,
                                              ProviderOptions options = {}) {
        return Family<FutureProvider, Arg>(std::move(build), std::move(options));
    }

    ProviderOverride overrideWithValue(AsyncValue<T> value) const {
        auto fixed = std::make_shared<detail::FutureDefinition<T>>();
        fixed->fixed.emplace(std::move(value));
        return replaceWith(std::move(fixed));
    }
    ProviderOverride overrideWith(Build build) const {
        return replaceWith(definition(std::move(build)));
    }

    std::shared_ptr<detail::ElementBase> createElement() const override {
        // The element shares the definition, so it can rebuild even after this provider object is
        // gone.
        return std::make_shared<Element>(definition_);
    }

    template <typename Arg>
    static FutureProvider bindMember(const std::shared_ptr<const MemberBuild<Arg>>& build,
                                     std::shared_ptr<const detail::TypedArgument<Arg>> argument,
                                     std::shared_ptr<const detail::ProviderMeta> meta,
                                     ProviderKey key) {
        // Each call makes a new definition, so the family's key has to be passed on: members made
        // twice for 7 have different definitions but equal keys. The lambda shares ownership of
        // the build function and the argument, and hands the coroutine its own copy of the
        // argument.
        return FutureProvider(detail::BoundTag{}, definition([build, argument](Ref ref) {
                                  return (*build)(std::move(ref), argument->value);
                              }),
                              std::move(meta), std::move(key));
    }

  private:
    static std::shared_ptr<const detail::FutureDefinition<T>> definition(Build build) {
        auto made = std::make_shared<detail::FutureDefinition<T>>();
        made->build = std::move(build);
        return made;
    }
    // The override is filed under this provider's key, while the replacement gets a key from its
    // own definition. It keeps the same metadata, and so the same name.
    ProviderOverride replaceWith(std::shared_ptr<const detail::FutureDefinition<T>> next) const {
        return ProviderOverride(key(), std::make_shared<const FutureProvider>(
                                           detail::BoundTag{}, std::move(next), meta()));
    }

    std::shared_ptr<const detail::FutureDefinition<T>> definition_;
};

template <typename T>
class AsyncNotifier : public detail::NotifierCore<AsyncValue<T>> {
  public:
    using State = AsyncValue<T>;
    using Result = T;

    // Loads the first state; runs again whenever the provider rebuilds.
    virtual Task<T> build() = 0;

    // The reference points into the element's storage; copy what you need before setState replaces
    // it.
    const AsyncValue<T>& state() const { return this->currentState(); }
    // Replaces the whole state: a plain loading() drops the old value, while
    // loading().withPrevious(state()) keeps it. Throws std::logic_error while another provider is
    // building.
    void setState(AsyncValue<T> next) { this->writeState(std::move(next)); }
};

template <typename N>
class AsyncNotifierProvider : public detail::NotifierProviderBase<AsyncNotifierProvider<N>, N,
                                                                  detail::AsyncNotifierElement<N>> {
    using Base =
        detail::NotifierProviderBase<AsyncNotifierProvider<N>, N, detail::AsyncNotifierElement<N>>;

  public:
    using Value = AsyncValue<typename N::Result>;
    using Result = typename N::Result;

    // An N without a default constructor still compiles here, but its first build throws
    // std::logic_error.
    explicit AsyncNotifierProvider(ProviderOptions options = {})
        : Base(detail::BoundTag{}, Base::defaultFactory(), detail::makeMeta(std::move(options))) {}
    // The factory runs on an element's first build, not here. If it throws or gives null, no
    // notifier is kept and the next build calls it again.
    AsyncNotifierProvider(typename Base::Factory factory, ProviderOptions options)
        : Base(detail::BoundTag{},
               std::make_shared<const typename Base::Factory>(std::move(factory)),
               detail::makeMeta(std::move(options))) {}
    using Base::Base;
};

}  // namespace kestrova
