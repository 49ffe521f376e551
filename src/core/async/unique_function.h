// A move-only std::function: callbacks posted across threads often own resources (a coroutine
// handle, a unique_ptr, a promise) that cannot be copied.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kestrova {

template <typename Signature>
class UniqueFunction;

namespace detail {
template <typename F, typename Self, typename R, typename... Args>
concept StorableCallable = !std::is_same_v<std::remove_cvref_t<F>, Self> &&
                           std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>;
}  // namespace detail

template <typename R, typename... Args>
class UniqueFunction<R(Args...)> {
  public:
    UniqueFunction() noexcept = default;
    UniqueFunction(std::nullptr_t) noexcept {}

    // Implicit like std::function's; the constraint keeps it from hiding the move constructor.
    template <detail::StorableCallable<UniqueFunction, R, Args...> F>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload,google-explicit-constructor)
    UniqueFunction(F&& f)
        : callable_(std::make_unique<Model<std::remove_cvref_t<F>>>(std::forward<F>(f))) {}

    UniqueFunction(UniqueFunction&&) noexcept = default;
    UniqueFunction& operator=(UniqueFunction&&) noexcept = default;
    UniqueFunction(const UniqueFunction&) = delete;
    UniqueFunction& operator=(const UniqueFunction&) = delete;

    explicit operator bool() const noexcept { return callable_ != nullptr; }

    R operator()(Args... args) const {
        if (!callable_) {
            throw std::bad_function_call();
        }
        return callable_->call(std::forward<Args>(args)...);
    }

  private:
    struct Concept {
        virtual ~Concept() = default;
        virtual R call(Args... args) = 0;
    };
    template <typename F>
    struct Model final : Concept {
        explicit Model(F&& f) : fn(std::move(f)) {}
        explicit Model(const F& f) : fn(f) {}
        R call(Args... args) override { return std::invoke(fn, std::forward<Args>(args)...); }
        F fn;
    };

    std::unique_ptr<Concept> callable_;
};

}  // namespace kestrova
