// Provider<T>: a value computed by a build function from other providers — a service object
// (`databaseProvider`), a derived list, a flag. It rebuilds when something it watches changes.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "core/state/element.h"
#include "core/state/family.h"
#include "core/state/provider_base.h"
#include "core/state/ref.h"

namespace kestrova {

template <typename T>
class Provider;

namespace detail {
// Holds its own share of the build function, so the element can rebuild after the provider handle
// that created it is gone.
template <typename T>
class ProviderElement final : public ValueElement<T> {
  public:
    explicit ProviderElement(std::shared_ptr<const std::function<T(Ref&)>> build)
        : build_(std::move(build)) {}

  protected:
    // The build function runs to completion before setValue is called, so an exception from it
    // leaves this method without storing a value.
    void performBuild(Ref& ref) override { this->setValue((*build_)(ref)); }

  private:
    std::shared_ptr<const std::function<T(Ref&)>> build_;
};
}  // namespace detail

template <typename T>
class Provider : public ProviderBase {
  public:
    using Value = T;
    using Build = std::function<T(Ref&)>;
    template <typename Arg>
    using MemberBuild = std::function<T(Ref&, const Arg&)>;
    using Element = detail::ProviderElement<T>;

    explicit Provider(Build build, ProviderOptions options = {})
        : Provider(detail::BoundTag{}, std::make_shared<const Build>(std::move(build)),
                   detail::makeMeta(std::move(options))) {}

    // Without a given key, the address of the build function becomes the identity. Copies of a
    // provider share that function and so share one state per container, while two providers made
    // from the same lambda each allocate their own and stay separate. The base class is
    // initialised before build_, so build.get() is read while the parameter still owns the
    // function.
    Provider(detail::BoundTag, std::shared_ptr<const Build> build,
             std::shared_ptr<const detail::ProviderMeta> meta, ProviderKey key = {})
        : ProviderBase(std::move(meta),
                       key.identity() ? std::move(key) : ProviderKey(build.get(), nullptr)),
          build_(std::move(build)) {}

    template <typename Arg>
    static Family<Provider, Arg> family(MemberBuild<Arg> build, ProviderOptions options = {}) {
        return Family<Provider, Arg>(std::move(build), std::move(options));
    }

    ProviderOverride overrideWithValue(T value) const {
        // Returns a copy on each call, because the same override may be built more than once.
        return overrideWith([value = std::move(value)](Ref&) { return value; });
    }
    // The override carries this provider's key, which is what the container looks up. The
    // replacement gets a different key from its new build function, but shares the name and
    // auto-dispose setting through meta().
    ProviderOverride overrideWith(Build build) const {
        return ProviderOverride(
            key(),
            std::make_shared<const Provider>(
                detail::BoundTag{}, std::make_shared<const Build>(std::move(build)), meta()));
    }

    std::shared_ptr<detail::ElementBase> createElement() const override {
        return std::make_shared<Element>(build_);
    }

    template <typename Arg>
    static Provider bindMember(const std::shared_ptr<const MemberBuild<Arg>>& build,
                               std::shared_ptr<const detail::TypedArgument<Arg>> argument,
                               std::shared_ptr<const detail::ProviderMeta> meta, ProviderKey key) {
        // The lambda owns both the family's build function and the argument, so they live as long
        // as any element that may rebuild. This function is allocated anew on each call and its
        // address can't identify the member, so the key has to come from the caller.
        auto bound = std::make_shared<const Build>(
            [build, argument](Ref& ref) { return (*build)(ref, argument->value); });
        return Provider(detail::BoundTag{}, std::move(bound), std::move(meta), std::move(key));
    }

  private:
    std::shared_ptr<const Build> build_;
};

}  // namespace kestrova
