// SyncRealtimeSignalService: listens on the user's realtime channel ("user_sync:<user id>",
// event "sync") for other devices' writes to the cloud copy, ignores this device's own, folds a
// burst into one call of the trigger 750 ms after its first signal, and triggers at once each
// time the channel is joined (changes missed while it was down). It sends nothing. Main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/lifetime_guard.h"
#include "core/async/stream_subscription.h"
#include "core/async/task.h"
#include "core/async/timer.h"
#include "services/backend/realtime_client.h"

namespace kestrova::cloud_sync {

class SyncRealtimeSignalService {
  public:
    using DeviceIdSource = std::function<Task<std::string>()>;
    SyncRealtimeSignalService(backend::RealtimeClient& realtime, DeviceIdSource deviceId,
                              std::function<void()> trigger,
                              std::chrono::milliseconds window = std::chrono::milliseconds(750));
    ~SyncRealtimeSignalService();

    // Joins the user's channel; the same user with a channel already is a no-op.
    void subscribe(const std::string& userId);
    // Leaves the channel; a pending burst does not trigger.
    void stop();
    // Called instead of the trigger on every join after the first of a subscription: the
    // connection was lost and came back, so changes on both sides may wait (unset: the trigger).
    void setRejoinTrigger(std::function<void()> rejoined) { rejoined_ = std::move(rejoined); }
    // Called when the server ended the joined channel (the socket still up): a server does so
    // when the account behind it is gone.
    void setEndTrigger(std::function<void()> ended) { ended_ = std::move(ended); }
    // Called when joining, or connecting again after the connection was lost, finds the server
    // out of reach (an idle computer learns of it here first).
    void setUnreachable(std::function<void()> unreachable) {
        unreachable_ = std::move(unreachable);
    }

    bool hasChannel() const noexcept { return channel_ != nullptr; }

  private:
    void removeChannel();
    Task<void> join(std::shared_ptr<backend::RealtimeChannel> channel);
    void tellUnreachable();
    Task<void> onSignal(backend::Json message);
    void scheduleTrigger();

    backend::RealtimeClient& realtime_;
    DeviceIdSource deviceId_;
    std::function<void()> trigger_;
    std::function<void()> rejoined_;
    std::function<void()> ended_;
    std::function<void()> unreachable_;
    bool joinedOnce_ = false;
    std::chrono::milliseconds window_;
    std::shared_ptr<backend::RealtimeChannel> channel_;
    std::optional<std::string> userId_;
    StreamSubscription subscription_;
    StreamSubscription joins_;
    StreamSubscription ends_;
    StreamSubscription failures_;
    Timer timer_;
    bool stopped_ = false;
    LifetimeGuard guard_;
};

}  // namespace kestrova::cloud_sync
