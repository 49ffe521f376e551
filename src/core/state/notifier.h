// Notifier<T> and NotifierProvider<N>: state with the operations that change it, e.g.
//   class SyncIndicatorNotifier : public Notifier<SyncIndicatorState> {
//       SyncIndicatorState build() override { return {}; }
//       void reportIssue(std::string message) { ... setState(next); }
//   };
//   inline const auto syncIndicatorProvider =
//       NotifierProvider<SyncIndicatorNotifier>({.name = "syncIndicatorProvider"});
// setState tells listeners and dependents only when the state changed (operator== when T has
// one). One notifier object lives as long as the provider; build() runs again on each rebuild.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/state/element.h"
#include "core/state/family.h"
#include "core/state/provider_base.h"
#include "core/state/ref.h"

namespace kestrova {

namespace detail {

template <typename N, typename V>
class NotifierHolder;

// What Notifier and AsyncNotifier share: the link to their element and the current build's Ref.
template <typename V>
class NotifierCore {
  public:
    virtual ~NotifierCore() = default;

    // False once the provider was disposed; state changes are then ignored.
    bool mounted() const noexcept { return element_ != nullptr; }

  protected:
    const V& currentState() const {
        if (element_ == nullptr) {
            throw std::logic_error("Notifier used after its provider was disposed");
        }
        if (const std::exception_ptr error = element_->error()) {
            std::rethrow_exception(error);
        }
        const V* value = element_->peek();
        if (value == nullptr) {
            throw std::logic_error("Notifier state read before its first build ended");
        }
        return *value;
    }

    void writeState(V next) {
        if (element_ != nullptr) {
            element_->setValue(std::move(next));
        }
    }

    // The current build's Ref (watch, read, onDispose...).
    const Ref& ref() const {
        if (!ref_) {
            throw std::logic_error("Notifier has no Ref before its first build");
        }
        return *ref_;
    }

  private:
    template <typename, typename>
    friend class NotifierHolder;

    ValueElement<V>* element_ = nullptr;
    std::optional<Ref> ref_;
};

// Creates the notifier on the first build and keeps it for the element's lifetime.
template <typename N, typename V>
class NotifierHolder {
  public:
    explicit NotifierHolder(std::shared_ptr<const std::function<std::shared_ptr<N>()>> factory)
        : factory_(std::move(factory)) {}

    N& prepare(ValueElement<V>& element, Ref& ref) {
        if (!notifier_) {
            notifier_ = (*factory_)();
            if (!notifier_) {
                throw std::logic_error("Notifier factory of " + element.name() + " gave nothing");
            }
            notifier_->element_ = &element;
        }
        notifier_->ref_.emplace(ref);
        return *notifier_;
    }

    void detach() {
        if (notifier_) {
            notifier_->element_ = nullptr;
        }
    }

    const std::shared_ptr<N>& notifier() const noexcept { return notifier_; }

  private:
    std::shared_ptr<const std::function<std::shared_ptr<N>()>> factory_;
    std::shared_ptr<N> notifier_;
};

template <typename N>
class NotifierElement final : public ValueElement<typename N::State> {
  public:
    using Factory = std::function<std::shared_ptr<N>()>;
    explicit NotifierElement(std::shared_ptr<const Factory> factory)
        : holder_(std::move(factory)) {}

    std::shared_ptr<N> notifier() const { return holder_.notifier(); }

  protected:
    void performBuild(Ref& ref) override { this->setValue(holder_.prepare(*this, ref).build()); }
    void onUnmounted() override { holder_.detach(); }

  private:
    NotifierHolder<N, typename N::State> holder_;
};

// The shared shape of NotifierProvider and AsyncNotifierProvider.
template <typename Self, typename N, typename E>
class NotifierProviderBase : public ProviderBase {
  public:
    using NotifierType = N;
    using Element = E;
    using Factory = std::function<std::shared_ptr<N>()>;
    template <typename Arg>
    using MemberBuild = std::function<std::shared_ptr<N>(const Arg&)>;

    NotifierProviderBase(BoundTag, std::shared_ptr<const Factory> factory,
                         std::shared_ptr<const ProviderMeta> meta, ProviderKey key = {})
        : ProviderBase(std::move(meta),
                       key.identity() ? std::move(key) : ProviderKey(factory.get(), nullptr)),
          factory_(std::move(factory)) {}

    // A notifier made by `factory` instead (a fake, in tests).
    ProviderOverride overrideWith(Factory factory) const {
        return ProviderOverride(
            key(), std::make_shared<const Self>(
                       BoundTag{}, std::make_shared<const Factory>(std::move(factory)), meta()));
    }

    std::shared_ptr<ElementBase> createElement() const override {
        return std::make_shared<E>(factory_);
    }

    // Family members get their argument through the factory (the notifier's constructor).
    template <typename Arg>
    static Self bindMember(const std::shared_ptr<const MemberBuild<Arg>>& build,
                           std::shared_ptr<const TypedArgument<Arg>> argument,
                           std::shared_ptr<const ProviderMeta> meta, ProviderKey key) {
        auto bound = std::make_shared<const Factory>(
            [build, argument] { return (*build)(argument->value); });
        return Self(BoundTag{}, std::move(bound), std::move(meta), std::move(key));
    }

    template <typename Arg>
    static Family<Self, Arg> family(MemberBuild<Arg> build, ProviderOptions options = {}) {
        return Family<Self, Arg>(std::move(build), std::move(options));
    }

  protected:
    static std::shared_ptr<const Factory> defaultFactory() {
        if constexpr (std::default_initializable<N>) {
            return std::make_shared<const Factory>([] { return std::make_shared<N>(); });
        } else {
            return std::make_shared<const Factory>([]() -> std::shared_ptr<N> {
                throw std::logic_error("This notifier needs a factory");
            });
        }
    }

  private:
    std::shared_ptr<const Factory> factory_;
};

}  // namespace detail

template <typename T>
class Notifier : public detail::NotifierCore<T> {
  public:
    using State = T;

    // The initial state; runs again whenever the provider rebuilds (what it watches changed).
    virtual T build() = 0;

    // Throws std::logic_error before the first build ended or after disposal.
    const T& state() const { return this->currentState(); }
    void setState(T next) { this->writeState(std::move(next)); }
    template <typename F>
    void update(F&& change) {
        setState(std::forward<F>(change)(state()));
    }
};

template <typename N>
class NotifierProvider
    : public detail::NotifierProviderBase<NotifierProvider<N>, N, detail::NotifierElement<N>> {
    using Base = detail::NotifierProviderBase<NotifierProvider<N>, N, detail::NotifierElement<N>>;

  public:
    using Value = typename N::State;

    // A notifier made with N's default constructor.
    explicit NotifierProvider(ProviderOptions options = {})
        : Base(detail::BoundTag{}, Base::defaultFactory(), detail::makeMeta(std::move(options))) {}
    NotifierProvider(typename Base::Factory factory, ProviderOptions options)
        : Base(detail::BoundTag{},
               std::make_shared<const typename Base::Factory>(std::move(factory)),
               detail::makeMeta(std::move(options))) {}
    using Base::Base;
};

}  // namespace kestrova
