// AsyncValue<T>: the state of something that loads — loading, data or error. While it reloads
// it keeps the previous value (and a previous error), so screens can keep showing it.
#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kestrova {

template <typename T>
class AsyncValue {
  public:
    static AsyncValue loading() {
        AsyncValue value;
        value.loading_ = true;
        return value;
    }
    static AsyncValue data(T value) {
        AsyncValue result;
        result.value_.emplace(std::move(value));
        return result;
    }
    static AsyncValue error(const std::exception_ptr& error) {
        AsyncValue result;
        result.error_ = error;
        return result;
    }

    // Loading keeps the previous value and error; an error keeps the previous value.
    AsyncValue withPrevious(const AsyncValue& previous) const {
        AsyncValue result = *this;
        if (loading_ || error_) {
            if (!result.value_ && previous.value_) {
                result.value_ = previous.value_;
            }
        }
        if (loading_ && !result.error_) {
            result.error_ = previous.error_;
        }
        return result;
    }

    bool isLoading() const noexcept { return loading_; }
    // Loading again while an earlier value or error is still shown.
    bool isRefreshing() const noexcept { return loading_ && (value_ || error_); }
    bool hasValue() const noexcept { return value_.has_value(); }
    bool hasError() const noexcept { return error_ != nullptr; }
    std::exception_ptr error() const noexcept { return error_; }

    // The value, current or kept from before; nullptr when there is none.
    const T* valueOrNull() const noexcept { return value_ ? &*value_ : nullptr; }

    // Rethrows the error; throws std::logic_error while there is no value yet.
    const T& value() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if (!value_) {
            throw std::logic_error("AsyncValue has no value yet");
        }
        return *value_;
    }

    // The error wins, then a value (even while reloading), then loading.
    template <typename OnData, typename OnError, typename OnLoading>
    decltype(auto) when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const {
        if (error_) {
            return std::forward<OnError>(onError)(error_);
        }
        if (value_) {
            return std::forward<OnData>(onData)(*value_);
        }
        return std::forward<OnLoading>(onLoading)();
    }

    friend bool operator==(const AsyncValue& a,
                           const AsyncValue& b) requires std::equality_comparable<T> {
        return a.loading_ == b.loading_ && a.error_ == b.error_ && a.value_ == b.value_;
    }

  private:
    std::optional<T> value_;
    std::exception_ptr error_;
    bool loading_ = false;
};

}  // namespace kestrova
