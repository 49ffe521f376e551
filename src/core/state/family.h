// Family<P, Arg>: one provider per argument — `noteByIdProvider(id)` gives the member for that id.
// Members with equal arguments (compared with ==, hashed with std::hash or per tuple element) are
// the same provider. Every member shares the family's name and auto-dispose setting.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/state/provider_base.h"

namespace kestrova {

template <typename P, typename Arg>
class Family {
  public:
    using MemberBuild = typename P::template MemberBuild<Arg>;

    Family(MemberBuild build, ProviderOptions options)
        : build_(std::make_shared<const MemberBuild>(std::move(build))),
          meta_(detail::makeMeta(std::move(options))) {}

    P operator()(Arg argument) const {
        auto typed = std::make_shared<const detail::TypedArgument<Arg>>(std::move(argument));
        ProviderKey key(build_.get(), typed);
        return P::template bindMember<Arg>(build_, std::move(typed), meta_, std::move(key));
    }

    // Replaces the build of every member (tests).
    ProviderOverride overrideWith(MemberBuild build) const {
        auto replacement = std::make_shared<const MemberBuild>(std::move(build));
        return ProviderOverride(
            build_.get(),
            [replacement,
             meta = meta_](const ProviderBase& member) -> std::shared_ptr<const ProviderBase> {
                auto typed = std::static_pointer_cast<const detail::TypedArgument<Arg>>(
                    member.key().argumentHandle());
                return std::make_shared<const P>(
                    P::template bindMember<Arg>(replacement, std::move(typed), meta, member.key()));
            });
    }

    const std::string& name() const noexcept { return meta_->name; }

  private:
    std::shared_ptr<const MemberBuild> build_;
    std::shared_ptr<const detail::ProviderMeta> meta_;
};

}  // namespace kestrova
