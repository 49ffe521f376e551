// One run's line to the AI relay: it posts a body with the user's token (one forced refresh
// after a 401), reads the event stream, consumes "error" and "billing" events, and retries
// provider failures that came before any visible output, waiting 2^n s (at most 60 s) plus a
// little jitter, with long waits when capacity stays short. Its retry state is part of the
// run's checkpoint, so a resumed run waits out the rest of a wait and re-sends the same body.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "features/ai/harness/tools/ai_json_text.h"
#include "features/ai/harness/tools/ai_loop_clock.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"
#include "services/backend/http_client.h"

namespace kestrova::ai {

class CloudBillingReceipts;

using CloudAccessTokenSource = std::function<Task<std::optional<std::string>>(bool forceRefresh)>;

// Time for a cloud run: the loop clock for waits and stopwatches, the wall clock in UTC for the
// retry-not-before time, and the jitter source (0..250 ms).
struct CloudRunClock {
    std::shared_ptr<AiLoopClock> loop = systemLoopClock();
    std::function<DateTime()> utcNow = &DateTime::nowUtc;
    std::function<int()> jitterMs;  // none: uniform 0..250 from an unseeded generator
};

// A stopwatch that can pause; it runs on the loop clock.
class CloudStopwatch {
  public:
    explicit CloudStopwatch(std::shared_ptr<AiLoopClock> clock) : clock_(std::move(clock)) {}
    void start();
    void stop();
    bool running() const { return startedAt_.has_value(); }
    std::int64_t elapsedMs() const;
    void reset() { total_ = {}, startedAt_.reset(); }

  private:
    std::shared_ptr<AiLoopClock> clock_;
    std::chrono::milliseconds total_{0};
    std::optional<std::chrono::milliseconds> startedAt_;
};

// Collects the timings of one model segment.
struct CloudLatencyProbe {
    AiRequestLatency latency;
};

struct CloudRelayConfig {
    std::shared_ptr<backend::HttpClient> client;
    std::string relayUrl;
    std::string publicKey;
    CloudAccessTokenSource accessToken;
    CloudRunClock clock;
    std::shared_ptr<CloudBillingReceipts> receipts;
    std::function<void(std::string conversationId, std::int64_t amountNanoUsd)> onBilling;
    std::function<void(std::string status)> onStatus;
};

// The attempt loop's persisted state.
struct CloudRetryState {
    int retryCount = 0;
    std::optional<DateTime> retryNotBefore;
    std::optional<Json> pendingBody;
    std::optional<std::string> pendingFeature;
};

class CloudRelayLink {
  public:
    // Takes each passed-on event; returns work to await before the next one, if any (most
    // events need none, and a coroutine per event would cost more than reading it).
    using EventSink = std::function<std::optional<Task<void>>(Json& event)>;

    CloudRelayLink(CloudRelayConfig config, CancellationToken cancelled,
                   std::string conversationId);

    CloudRetryState retry;
    // Saves the run's checkpoint; set by the driver.
    std::function<Task<void>()> saveCheckpoint;
    // Cuts carried provider items after the relay refused them; returns the new message list
    // when anything changed.
    std::function<std::optional<Json>()> stripProviderItems;

    // One model segment or utility generation: every passed-on event goes to `sink`, awaited.
    Task<void> stream(Json body, CloudStopwatch& watch, CloudLatencyProbe* probe, EventSink sink,
                      CancellationToken segment = {});

    // Waits, counting the time as capacity wait; a stop ends it with CloudGenerationCancelled.
    Task<void> capacityWaitFor(std::chrono::milliseconds duration);
    std::chrono::milliseconds capacityWait() const;
    void setCapacityWait(std::chrono::milliseconds total) { capacityDone_ = total; }

    bool isCancelled() const { return cancelled_.isCancelled(); }
    void throwIfCancelled() const;
    const CloudRunClock& clock() const { return config_.clock; }

  private:
    Task<backend::HttpResponse> post(const Json& body, const std::string& token,
                                     CancellationToken segment);
    Task<backend::HttpResponse> open(const Json& body, CloudLatencyProbe* probe,
                                     CloudStopwatch& watch, CancellationToken segment);
    int jitter();

    CloudRelayConfig config_;
    CancellationToken cancelled_;
    std::string conversationId_;
    std::chrono::milliseconds capacityDone_{0};
    std::optional<std::chrono::milliseconds> capacityStarted_;
};

// The relay's address: base + "/functions/v1/ai-generate".
std::string cloudFunctionUri(const std::string& baseUrl, const std::string& name = "ai-generate");

}  // namespace kestrova::ai
