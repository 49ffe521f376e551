#include "features/recaps/services/recap_pending_watch.h"

namespace kestrova::recaps {

namespace {

// One listener's subscription: the watched query's, plus the timer. Ticks are skipped while
// the listener pauses, and none is delivered after it cancelled.
class TickingSubscription final : public detail::SubscriptionBase {
  public:
    explicit TickingSubscription(StreamSubscription writes) : writes_(std::move(writes)) {}

    void pause() override {
        paused_ = true;
        writes_.pause();
    }
    void resume() override {
        paused_ = false;
        writes_.resume();
    }
    void cancel() override {
        active_ = false;
        tick_.reset();
        writes_.cancel();
    }
    bool isPaused() const override { return paused_; }
    bool isActive() const override { return active_ && writes_.isActive(); }

    bool delivering() const { return active_ && !paused_; }
    void setTick(std::unique_ptr<TimerHandle> tick) { tick_ = std::move(tick); }

  private:
    StreamSubscription writes_;
    std::unique_ptr<TimerHandle> tick_;
    bool paused_ = false;
    bool active_ = true;
};

class TickingSource final : public detail::StreamSource<RecapPendingState> {
  public:
    TickingSource(Stream<RecapPendingState> writes, std::function<Task<RecapPendingState>()> read,
                  std::shared_ptr<TimerSource> timers)
        : writes_(std::move(writes)), read_(std::move(read)), timers_(std::move(timers)) {}

    std::shared_ptr<detail::SubscriptionBase> listen(
        detail::StreamHandlers<RecapPendingState> handlers) override {
        auto sink =
            std::make_shared<detail::StreamHandlers<RecapPendingState>>(std::move(handlers));
        StreamSubscription writes = writes_.listen(
            [sink](RecapPendingState state) {
                if (sink->onData) {
                    sink->onData(std::move(state));
                }
            },
            [sink](std::exception_ptr error) { detail::deliverError(sink->onError, error); },
            [sink] {
                if (sink->onDone) {
                    sink->onDone();
                }
            },
            sink->cancelOnError);
        auto subscription = std::make_shared<TickingSubscription>(std::move(writes));
        std::weak_ptr<TickingSubscription> weak = subscription;
        subscription->setTick(timers_->periodic(
            std::chrono::duration_cast<std::chrono::milliseconds>(kRecapPendingRecheck),
            [weak, sink, read = read_] {
                const auto live = weak.lock();
                if (live && live->delivering()) {
                    spawn(deliver(weak, sink, read()), "recap pending re-check");
                }
            }));
        return subscription;
    }

    bool isBroadcast() const noexcept override { return false; }

  private:
    static Task<void> deliver(std::weak_ptr<TickingSubscription> weak,
                              std::shared_ptr<detail::StreamHandlers<RecapPendingState>> sink,
                              Task<RecapPendingState> reading) {
        std::exception_ptr failure;
        std::optional<RecapPendingState> state;
        try {
            state = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        const auto live = weak.lock();
        if (!live || !live->delivering()) {
            co_return;
        }
        if (failure) {
            detail::deliverError(sink->onError, failure);
        } else if (sink->onData) {
            sink->onData(std::move(*state));
        }
    }

    Stream<RecapPendingState> writes_;
    std::function<Task<RecapPendingState>()> read_;
    std::shared_ptr<TimerSource> timers_;
};

}  // namespace

Stream<RecapPendingState> pendingStateWithTicks(Stream<RecapPendingState> writes,
                                                std::function<Task<RecapPendingState>()> read,
                                                std::shared_ptr<TimerSource> timers) {
    return Stream<RecapPendingState>(
        std::make_shared<TickingSource>(std::move(writes), std::move(read), std::move(timers)));
}

}  // namespace kestrova::recaps
