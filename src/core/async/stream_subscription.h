// StreamSubscription: the listener's handle on a Stream. pause() stops delivery (the events wait,
// and a single-subscription source is told to hold back), resume() goes on, cancel() ends it and
// tells the source. Destroying the handle cancels, unless detach() let it run to the end.
// Main thread only.
#pragma once

#include <memory>

namespace kestrova {

namespace detail {
class SubscriptionBase {
  public:
    virtual ~SubscriptionBase() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void cancel() = 0;
    virtual bool isPaused() const = 0;
    virtual bool isActive() const = 0;
};
}  // namespace detail

class StreamSubscription {
  public:
    StreamSubscription() noexcept = default;
    explicit StreamSubscription(std::shared_ptr<detail::SubscriptionBase> subscription) noexcept
        : subscription_(std::move(subscription)) {}
    ~StreamSubscription() { cancel(); }
    StreamSubscription(StreamSubscription&& other) noexcept = default;
    StreamSubscription& operator=(StreamSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            subscription_ = std::move(other.subscription_);
        }
        return *this;
    }
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;

    void pause() {
        if (subscription_) {
            subscription_->pause();
        }
    }
    void resume() {
        if (subscription_) {
            subscription_->resume();
        }
    }
    // Nothing is delivered after this; the source's onCancel runs once. Idempotent.
    void cancel() noexcept {
        if (const auto subscription = std::move(subscription_)) {
            subscription->cancel();
        }
    }
    bool isPaused() const { return subscription_ && subscription_->isPaused(); }
    // False once cancelled, detached or after the stream delivered its end.
    bool isActive() const { return subscription_ && subscription_->isActive(); }
    // Gives up the handle: the subscription runs on until the stream ends.
    void detach() noexcept { subscription_.reset(); }

  private:
    std::shared_ptr<detail::SubscriptionBase> subscription_;
};

}  // namespace kestrova
