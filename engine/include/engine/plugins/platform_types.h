// Small value types shared by the platform service interfaces: an error with a stable code, a
// result that holds either a value or that error, and a subscription handle that ends a listener
// registration when it goes away. The services are called on the main loop and answer there,
// always after the call that asked has returned.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>

namespace kestrova::platform {

// A failure reported by a platform service. `code` is a stable word for callers to branch on
// ("unavailable", "invalid_argument", "busy", "not_found", "duplicate_item", "platform"...);
// `message` is readable text; `nativeCode` keeps the platform's own number (a GError code, an
// errno) when there is one.
struct PlatformError {
    std::string code;
    std::string message;
    int nativeCode = 0;
};

// Either a value or a PlatformError.
template <class T>
class PlatformResult {
  public:
    PlatformResult(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    PlatformResult(PlatformError error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(data_); }
    T& value() & { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const PlatformError& error() const { return std::get<1>(data_); }

  private:
    std::variant<T, PlatformError> data_;
};

// The result of an operation that yields nothing but success or an error.
using PlatformStatus = PlatformResult<std::monostate>;

inline PlatformStatus platformOk() {
    return PlatformStatus(std::monostate{});
}

// Ends a listener registration when reset or destroyed. Move-only.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    bool active() const { return static_cast<bool>(cancel_); }
    void reset() {
        if (auto cancel = std::exchange(cancel_, nullptr))
            cancel();
    }

  private:
    std::function<void()> cancel_;
};

}  // namespace kestrova::platform
