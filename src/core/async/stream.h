// Stream<T>: a sequence of events (values, errors, an end) delivered on the main loop in order.
// Listen with callbacks, or read it inside a coroutine with StreamIterator. Pause, resume and
// cancel reach down to the source that feeds it (see StreamController). Main thread only.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/async/cancellation.h"
#include "core/async/stream_channel.h"
#include "core/async/stream_subscription.h"
#include "core/async/task.h"
#include "core/async/unique_function.h"

namespace kestrova {

template <typename T>
class StreamIterator;

namespace detail {
template <typename T>
class StreamSource {
  public:
    virtual ~StreamSource() = default;
    virtual std::shared_ptr<SubscriptionBase> listen(StreamHandlers<T> handlers) = 0;
    virtual bool isBroadcast() const noexcept = 0;
};
}  // namespace detail

template <typename T>
class Stream {
  public:
    using ValueType = T;

    Stream() noexcept = default;
    explicit Stream(std::shared_ptr<detail::StreamSource<T>> source) noexcept
        : source_(std::move(source)) {}

    bool valid() const noexcept { return source_ != nullptr; }
    // A broadcast stream takes any number of listeners; others take exactly one.
    bool isBroadcast() const noexcept { return source_ && source_->isBroadcast(); }

    // Errors without onError go to reportUncaughtError. With cancelOnError the first error ends
    // the subscription. Throws std::logic_error on a second listen of a single-subscription stream.
    [[nodiscard]] StreamSubscription listen(UniqueFunction<void(T)> onData,
                                            UniqueFunction<void(std::exception_ptr)> onError = {},
                                            UniqueFunction<void()> onDone = {},
                                            bool cancelOnError = false) const {
        if (!source_) {
            throw std::logic_error("Listened to an empty Stream");
        }
        detail::StreamHandlers<T> handlers{std::move(onData), std::move(onError), std::move(onDone),
                                           cancelOnError};
        return StreamSubscription(source_->listen(std::move(handlers)));
    }

    // Each value passed through `fn`; an exception from `fn` becomes an error event.
    template <typename F>
    Stream<std::decay_t<std::invoke_result_t<F&, T>>> map(F fn) const;

    // Only the values for which `predicate` is true; an exception from it becomes an error event.
    template <typename P>
    Stream<T> where(P predicate) const;

    // The same stream, holding `owner` for as long as the stream object (or a copy) lives: the
    // producer of an on-demand stream lives while someone may still listen, without a cycle
    // through the controller's callbacks.
    Stream<T> keeping(std::shared_ptr<void> owner) const;

    // Reading inside a coroutine: `while (co_await it.moveNext(token)) use(it.current());`.
    StreamIterator<T> iterator() const;

    // The first value, then the subscription ends. Throws the first error, OperationCancelled,
    // or std::runtime_error("No element") when the stream ends empty.
    Task<T> first(CancellationToken token = {}) const;

  private:
    std::shared_ptr<detail::StreamSource<T>> source_;
};

namespace detail {

// A derived stream listens to its upstream with wrapped callbacks; the subscription it hands out
// is the upstream one, so pause, resume and cancel reach the source unchanged.
template <typename T, typename U, typename Step>
class DerivedSource final : public StreamSource<U> {
  public:
    DerivedSource(std::shared_ptr<StreamSource<T>> upstream, Step step)
        : upstream_(std::move(upstream)), step_(std::make_shared<Step>(std::move(step))) {}

    std::shared_ptr<SubscriptionBase> listen(StreamHandlers<U> handlers) override {
        auto downstream = std::make_shared<StreamHandlers<U>>(std::move(handlers));
        StreamHandlers<T> upstream;
        upstream.cancelOnError = downstream->cancelOnError;
        upstream.onData = [step = step_, downstream](T value) {
            (*step)(std::move(value), *downstream);
        };
        upstream.onError = [downstream](std::exception_ptr error) {
            deliverError(downstream->onError, std::move(error));
        };
        upstream.onDone = [downstream] {
            if (downstream->onDone) {
                downstream->onDone();
            }
        };
        return upstream_->listen(std::move(upstream));
    }

    bool isBroadcast() const noexcept override { return upstream_->isBroadcast(); }

  private:
    std::shared_ptr<StreamSource<T>> upstream_;
    std::shared_ptr<Step> step_;
};

template <typename T>
class KeepingSource final : public StreamSource<T> {
  public:
    KeepingSource(std::shared_ptr<StreamSource<T>> upstream, std::shared_ptr<void> owner)
        : upstream_(std::move(upstream)), owner_(std::move(owner)) {}
    std::shared_ptr<SubscriptionBase> listen(StreamHandlers<T> handlers) override {
        return upstream_->listen(std::move(handlers));
    }
    bool isBroadcast() const noexcept override { return upstream_->isBroadcast(); }

  private:
    std::shared_ptr<StreamSource<T>> upstream_;
    std::shared_ptr<void> owner_;
};

}  // namespace detail

template <typename T>
Stream<T> Stream<T>::keeping(std::shared_ptr<void> owner) const {
    return Stream<T>(std::make_shared<detail::KeepingSource<T>>(source_, std::move(owner)));
}

template <typename T>
template <typename F>
Stream<std::decay_t<std::invoke_result_t<F&, T>>> Stream<T>::map(F fn) const {
    using U = std::decay_t<std::invoke_result_t<F&, T>>;
    auto step = [fn = std::move(fn)](T value, detail::StreamHandlers<U>& out) mutable {
        std::optional<U> mapped;
        try {
            mapped.emplace(std::invoke(fn, std::move(value)));
        } catch (...) {
            detail::deliverError(out.onError, std::current_exception());
            return;
        }
        if (out.onData) {
            out.onData(std::move(*mapped));
        }
    };
    return Stream<U>(
        std::make_shared<detail::DerivedSource<T, U, decltype(step)>>(source_, std::move(step)));
}

template <typename T>
template <typename P>
Stream<T> Stream<T>::where(P predicate) const {
    auto step = [predicate = std::move(predicate)](T value,
                                                   detail::StreamHandlers<T>& out) mutable {
        bool keep = false;
        try {
            keep = std::invoke(predicate, std::as_const(value));
        } catch (...) {
            detail::deliverError(out.onError, std::current_exception());
            return;
        }
        if (keep && out.onData) {
            out.onData(std::move(value));
        }
    };
    return Stream<T>(
        std::make_shared<detail::DerivedSource<T, T, decltype(step)>>(source_, std::move(step)));
}

}  // namespace kestrova

#include "core/async/stream_iterator.h"  // IWYU pragma: export
