// The bridge "cloud_vendor": one generate call is one cloud reply. It runs the shared tool loop
// over a cloud driver, relays every event, then emits the reply's provider state and publishes
// its verification. A stop ends the reply quietly, without an error and without a completion.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "features/ai/cloud/bridge/cloud_tool_loop_driver.h"
#include "features/ai/cloud/relay/pooled_relay_client.h"
#include "features/ai/harness/services/ai_tool_loop_runner.h"

namespace kestrova::db {
class Database;
}

namespace kestrova::ai {

struct CloudBridgeOptions {
    std::string modelId;
    std::string relayUrl;
    std::string publicKey;
    CloudAccessTokenSource accessToken;
    // The pool the run's relay clients send through (default: the process's one).
    std::shared_ptr<backend::HttpClient> pool;
    CloudRunClock clock;
    std::shared_ptr<CloudBillingReceipts> receipts;
    std::function<void(std::string conversationId, std::int64_t amountNanoUsd)> onBilling;
    std::function<void(std::string conversationId, CloudResponseVerification)> onVerification;
    std::shared_ptr<const AiToolLoopRunner> runner;
};

// The bridge of a cloud model id over the app's backend settings, token source, receipts and
// database (an unknown id gives the default cloud model).
std::shared_ptr<LocalAiBridge> cloudAiBridgeFor(
    std::string modelId, std::shared_ptr<db::Database> database,
    std::shared_ptr<CloudBillingReceipts> receipts,
    std::function<void(std::string, CloudResponseVerification)> onVerification);

// Adds an amount to the cloud cost of the conversation's newest non-deleted assistant message.
Task<void> addConversationCloudCost(std::shared_ptr<db::Database> database,
                                    std::string conversationId, std::int64_t amountNanoUsd);

class CloudAiBridge : public LocalAiBridge, public std::enable_shared_from_this<CloudAiBridge> {
  public:
    explicit CloudAiBridge(CloudBridgeOptions options);

    std::string id() const override { return kCloudBridgeId; }
    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    Task<void> stop() override;
    std::shared_ptr<LocalAiBridge> fresh() override;
    // Opens a connection ahead of the first request, at most every 30 s; returns at once.
    void prewarm();

    const CloudChatModel& model() const { return model_; }

  private:
    struct Run;
    static Task<void> runReply(std::shared_ptr<CloudAiBridge> self, std::shared_ptr<Run> run,
                               LocalAiGenerateRequest request);
    static Task<void> warmUp(std::shared_ptr<PooledRelayClient> client, std::string url);

    CloudBridgeOptions options_;
    CloudChatModel model_;
    std::shared_ptr<PooledRelayClient> activeClient_;
    std::shared_ptr<CancellationSource> activeCancel_;
    std::optional<std::chrono::milliseconds> lastWarmUp_;
};

}  // namespace kestrova::ai
