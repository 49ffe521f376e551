// StreamProvider<T>: the latest event of a Stream (a watched query, the signed-in user) as an
// AsyncValue<T> — loading until the first value, then data or error. The subscription ends when
// the provider rebuilds or is disposed, which reaches the stream's source.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/async/stream.h"
#include "core/state/async_element.h"
#include "core/state/async_value.h"
#include "core/state/family.h"
#include "core/state/provider_base.h"
#include "core/state/ref.h"

namespace kestrova {

namespace detail {

// Holds one of two sources: a build function that opens a stream, or a fixed value. When fixed is
// set, build stays empty and is not called.
template <typename T>
struct StreamDefinition {
    std::function<Stream<T>(Ref&)> build;
    std::optional<AsyncValue<T>> fixed;  // overrideWithValue
};

// Turns stream events into AsyncValue states. The subscription belongs to the element and is
// replaced by each build that opens a stream.
template <typename T>
class StreamElement final : public AsyncElement<T> {
  public:
    explicit StreamElement(std::shared_ptr<const StreamDefinition<T>> definition)
        : definition_(std::move(definition)) {}

  protected:
    void performBuild(Ref& ref) override {
        if (definition_->fixed) {
            this->setValue(*definition_->fixed);
            return;
        }
        // The build function runs before the loading state is set, so if it throws, neither
        // startLoading nor listen is reached.
        Stream<T> stream = definition_->build(ref);
        // Must come before listen: an event delivered during the listen call would otherwise be
        // overwritten by the loading state.
        this->startLoading();
        // Each callback keeps the number of the build that subscribed it and hands it to settle,
        // which ties a late event to its own build rather than the current one.
        const std::uint64_t generation = this->generation();
        // The element owns the subscription, so a strong pointer in the callbacks could keep the
        // element alive through its own member. Events that arrive after the element is destroyed
        // fail the lock and are dropped.
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        subscription_ = stream.listen(
            [weak, generation](T value) {
                if (const auto self = std::static_pointer_cast<StreamElement>(weak.lock())) {
                    self->settle(generation, std::optional<T>(std::move(value)), nullptr);
                }
            },
            [weak, generation](std::exception_ptr error) {
                if (const auto self = std::static_pointer_cast<StreamElement>(weak.lock())) {
                    self->settle(generation, std::nullopt, std::move(error));
                }
            });
    }

    // Ends the subscription together with the state, so a stream from the previous build doesn't
    // keep running beside the next one.
    void onStateDisposed() override { subscription_.cancel(); }

  private:
    std::shared_ptr<const StreamDefinition<T>> definition_;
    StreamSubscription subscription_;
};

}  // namespace detail

template <typename T>
class StreamProvider : public ProviderBase {
  public:
    using Value = AsyncValue<T>;
    using Result = T;
    using Build = std::function<Stream<T>(Ref&)>;
    template <typename Arg>
    using MemberBuild = std::function<Stream<T>(Ref&, const Arg&)>;
    using Element = detail::StreamElement<T>;

    explicit StreamProvider(Build build, ProviderOptions options = {})
        : StreamProvider(detail::BoundTag{}, definition(std::move(build)),
                         detail::makeMeta(std::move(options))) {}

    // Without a given key, the definition's address is the identity, so copies of this provider
    // share state. The base class reads definition.get() before the member initialiser moves the
    // pointer away.
    StreamProvider(detail::BoundTag, std::shared_ptr<const detail::StreamDefinition<T>> definition,
                   std::shared_ptr<const detail::ProviderMeta> meta, ProviderKey key = {})
        : ProviderBase(std::move(meta),
                       key.identity() ? std::move(key) : ProviderKey(definition.get(), nullptr)),
          definition_(std::move(definition)) {}

    template <typename Arg>
    static Family<StreamProvider, Arg> family(MemberBuild<Arg> build,
                                              ProviderOptions options = {}) {
        return Family<StreamProvider, Arg>(std::move(build), std::move(options));
    }

    // Takes a whole AsyncValue, so an override can hold the provider in loading or error as well
    // as data. No stream is opened.
    ProviderOverride overrideWithValue(AsyncValue<T> value) const {
        auto fixed = std::make_shared<detail::StreamDefinition<T>>();
        fixed->fixed.emplace(std::move(value));
        return replaceWith(std::move(fixed));
    }
    ProviderOverride overrideWith(Build build) const {
        return replaceWith(definition(std::move(build)));
    }

    // The element shares the definition, so it can rebuild after this provider handle is gone.
    std::shared_ptr<detail::ElementBase> createElement() const override {
        return std::make_shared<Element>(definition_);
    }

    // Each call makes a new definition with a new address, so the family member is identified by
    // the key passed in. Without it, two requests for the same argument would get separate states.
    // The lambda shares ownership of the build function and the argument, which keeps both alive
    // for later rebuilds.
    template <typename Arg>
    static StreamProvider bindMember(const std::shared_ptr<const MemberBuild<Arg>>& build,
                                     std::shared_ptr<const detail::TypedArgument<Arg>> argument,
                                     std::shared_ptr<const detail::ProviderMeta> meta,
                                     ProviderKey key) {
        return StreamProvider(detail::BoundTag{}, definition([build, argument](Ref& ref) {
                                  return (*build)(ref, argument->value);
                              }),
                              std::move(meta), std::move(key));
    }

  private:
    static std::shared_ptr<const detail::StreamDefinition<T>> definition(Build build) {
        auto made = std::make_shared<detail::StreamDefinition<T>>();
        made->build = std::move(build);
        return made;
    }
    // The override is filed under this provider's key, so lookups for the original reach the
    // replacement. The name and auto-dispose setting carry over through meta().
    ProviderOverride replaceWith(std::shared_ptr<const detail::StreamDefinition<T>> next) const {
        return ProviderOverride(key(), std::make_shared<const StreamProvider>(
                                           detail::BoundTag{}, std::move(next), meta()));
    }

    // Never modified after construction, as copies of the provider and their elements all point to
    // it.
    std::shared_ptr<const detail::StreamDefinition<T>> definition_;
};

}  // namespace kestrova
