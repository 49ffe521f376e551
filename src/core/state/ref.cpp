/*
 * Connects a build's Ref and KeepAliveLink handles to the element and its container through a
 * shared RefState. Most Ref methods go through element(), which throws once the state's element
 * pointer is null.
 */
#include "core/state/ref.h"

#include <stdexcept>

#include "core/state/provider_container.h"

namespace kestrova {

void KeepAliveLink::close() {
    const auto build = build_.lock();
    // erase reports whether this link was still open, so closing it twice schedules only one
    // check.
    if (!build || build->keepAliveLinks.erase(id_) == 0) {
        return;
    }
    if (build->element != nullptr) {
        build->element->container().scheduleDisposeCheck(*build->element);
    }
}

detail::ElementBase& Ref::element() const {
    if (build_->element == nullptr) {
        throw std::logic_error("Ref used after its provider rebuilt or was disposed");
    }
    return *build_->element;
}

void Ref::onDispose(UniqueFunction<void()> callback) const {
    (void)element();
    build_->onDispose.push_back(std::move(callback));
}

KeepAliveLink Ref::keepAlive() const {
    (void)element();
    // Ids start at 1, so the 0 of a default-constructed link is never issued.
    const std::uint64_t id = ++build_->lastLinkId;
    build_->keepAliveLinks.insert(id);
    return KeepAliveLink(build_, id);
}

void Ref::invalidateSelf() const {
    detail::ElementBase& self = element();
    self.invalidate();
    self.container().flush();
}

void Ref::invalidate(const ProviderBase& provider) const {
    element().container().invalidate(provider);
}

CancellationToken Ref::cancellation() const {
    // Skips the element() check, so it can still be called after the build has ended.
    return build_->cancellation.token();
}

ProviderContainer& Ref::container() const {
    return element().container();
}

}  // namespace kestrova
