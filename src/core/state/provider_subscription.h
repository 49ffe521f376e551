// ProviderSubscription: a listener on a provider inside a container. While it is open the provider
// stays alive and its listener hears about every change; closing (or destroying) it removes the
// listener. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace kestrova {

namespace detail {
class ElementBase;
}  // namespace detail

class ProviderSubscription {
  public:
    ProviderSubscription() noexcept = default;
    ProviderSubscription(std::weak_ptr<detail::ElementBase> element, std::uint64_t id) noexcept
        : element_(std::move(element)), id_(id) {}
    ~ProviderSubscription() { close(); }
    ProviderSubscription(ProviderSubscription&& other) noexcept
        : element_(std::move(other.element_)), id_(std::exchange(other.id_, 0)) {}
    ProviderSubscription& operator=(ProviderSubscription&& other) noexcept {
        if (this != &other) {
            close();
            element_ = std::move(other.element_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ProviderSubscription(const ProviderSubscription&) = delete;
    ProviderSubscription& operator=(const ProviderSubscription&) = delete;

    // Idempotent; does nothing once the container is gone.
    void close() noexcept;
    bool isActive() const noexcept { return id_ != 0 && !element_.expired(); }

  private:
    std::weak_ptr<detail::ElementBase> element_;
    std::uint64_t id_ = 0;
};

}  // namespace kestrova
