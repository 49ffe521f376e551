/*
 * Listens on a user's broadcast channel and turns messages from other devices into calls of the
 * trigger, gathering a burst into one call. Joins, channel ends and connection failures reach the
 * owner through callbacks. Listeners and coroutines can outlive the object, so they check a
 * lifetime token before touching members, while a stopped flag silences them between stop() and
 * the next subscribe().
 */
#include "features/cloud_sync/engine/sync_realtime_signal.h"

#include "core/log/debug_log.h"

namespace kestrova::cloud_sync {

SyncRealtimeSignalService::SyncRealtimeSignalService(backend::RealtimeClient& realtime,
                                                     DeviceIdSource deviceId,
                                                     std::function<void()> trigger,
                                                     std::chrono::milliseconds window)
    : realtime_(realtime),
      deviceId_(std::move(deviceId)),
      trigger_(std::move(trigger)),
      window_(window) {}

SyncRealtimeSignalService::~SyncRealtimeSignalService() {
    // Tokens die before the channel is taken down, so a listener called during stop() or a
    // coroutine resumed later leaves the members alone.
    guard_.dispose();
    stop();
}

void SyncRealtimeSignalService::subscribe(const std::string& userId) {
    // Repeating the call for the current user keeps the channel. stop() forgets the user, so the
    // same id then subscribes afresh.
    if (userId_ == userId && channel_) {
        return;
    }
    removeChannel();
    stopped_ = false;
    userId_ = userId;
    channel_ = realtime_.channel("user_sync:" + userId);
    subscription_ =
        channel_->broadcasts("sync").listen([this, token = guard_.token()](backend::Json message) {
            if (token.isAlive()) {
                spawn(onSignal(std::move(message)), "sync realtime signal");
            }
        });
    // Every join, the first and each rejoin after the connection came back, catches up on
    // what was sent meanwhile.
    joinedOnce_ = false;
    joins_ = channel_->joins().listen([this, token = guard_.token()](backend::Json) {
        if (token.isAlive() && !stopped_) {
            // The catch-up below covers whatever the pending window was waiting to report, so its
            // timer would only trigger a second time.
            timer_.cancel();
            // The exchange yields the old value: false on the first join, which calls trigger_,
            // and true on later ones, which call rejoined_ if it is set.
            if (std::exchange(joinedOnce_, true) && rejoined_) {
                rejoined_();
            } else {
                trigger_();
            }
        }
    });
    ends_ = channel_->ends().listen([this, token = guard_.token()](backend::Json) {
        if (token.isAlive() && !stopped_ && ended_) {
            ended_();
        }
    });
    failures_ = realtime_.connectFailures().listen([this, token = guard_.token()](backend::Json) {
        if (token.isAlive()) {
            tellUnreachable();
        }
    });
    // Joining starts once the listeners are attached, so the first join event finds joins_
    // listening.
    spawn(join(channel_), "sync realtime join");
}

void SyncRealtimeSignalService::tellUnreachable() {
    if (!stopped_ && unreachable_) {
        unreachable_();
    }
}

// The channel is held by value, so it survives the wait even if removeChannel() lets go of
// channel_ meanwhile.
Task<void> SyncRealtimeSignalService::join(std::shared_ptr<backend::RealtimeChannel> channel) {
    const LifetimeToken token = guard_.token();
    bool failed = false;
    try {
        auto joining = channel->subscribe();
        co_await std::move(joining);
    } catch (const std::exception& error) {
        // The shell's periodic probe remains the fallback.
        debugLog(std::string("SYNC_UPLOAD realtime join failed: ") + error.what());
        failed = true;
    }
    // The token comes first because channel_ can't be read once the object is gone. A late failure
    // of a channel since replaced is not reported.
    if (failed && token.isAlive() && channel == channel_) {
        tellUnreachable();
    }
}

Task<void> SyncRealtimeSignalService::onSignal(backend::Json message) {
    const LifetimeToken token = guard_.token();
    if (stopped_) {
        co_return;
    }
    const backend::Json& fields = message.contains("payload") && message["payload"].is_object()
                                      ? message["payload"]
                                      : message;
    // A message without a text device_id can't be matched to this device, so it counts as foreign
    // and triggers.
    const auto it = fields.find("device_id");
    if (it != fields.end() && it->is_string()) {
        auto asking = deviceId_();
        const std::string self = co_await std::move(asking);
        if (!token.isAlive() || *it == self) {
            co_return;
        }
    }
    // stop() may have run while the device id was awaited, so the flag is tested again.
    if (stopped_) {
        co_return;
    }
    scheduleTrigger();
}

// With a window of 1000 ms, signals at 0, 300 and 900 ms give one trigger at about 1000 ms; one at
// 1200 ms opens a new window.
void SyncRealtimeSignalService::scheduleTrigger() {
    if (timer_.isActive()) {
        return;  // the burst's window is not extended
    }
    // This callback carries no token: it relies on stop(), which the destructor also calls,
    // cancelling the timer.
    timer_ = Timer::oneShot(window_, [this] {
        if (!stopped_) {
            trigger_();
        }
    });
}

void SyncRealtimeSignalService::stop() {
    stopped_ = true;
    userId_.reset();
    timer_.cancel();
    removeChannel();
}

void SyncRealtimeSignalService::removeChannel() {
    // Listeners go before the channel is left, so events from leaving don't reach the callbacks.
    subscription_.cancel();
    joins_.cancel();
    ends_.cancel();
    failures_.cancel();
    // channel_ is emptied before the call, so it holds no old channel even when leaving throws.
    if (auto channel = std::exchange(channel_, nullptr)) {
        try {
            realtime_.removeChannel(channel);
        } catch (const std::exception& error) {
            debugLog(std::string("SYNC_UPLOAD realtime leave failed: ") + error.what());
        }
    }
}

}  // namespace kestrova::cloud_sync
