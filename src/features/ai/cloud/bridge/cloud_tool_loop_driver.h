// The cloud side of the tool loop: the conversation as relay messages, each model segment sent
// through the relay link and turned into segment events, tool results and user messages added,
// utility generations run, provider items kept for later requests and turns, and the whole state
// saved into the run's checkpoint so an interrupted reply can resume without paying twice.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/cloud/relay/cloud_relay_link.h"
#include "features/ai/cloud/services/cloud_response_verification.h"
#include "features/ai/harness/services/ai_tool_loop_driver.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

inline constexpr const char* kCheckpointRefusedText =
    "This cloud execution checkpoint cannot be resumed safely.";

// Version 1, provider "cloud", this model's key and a phase that is safe to resume.
bool isResumableCloudCheckpoint(const Json& state, const std::string& modelKey);

// The error of a malformed checkpoint field.
class CloudCheckpointFieldError : public std::invalid_argument {
  public:
    explicit CloudCheckpointFieldError(const std::string& field)
        : std::invalid_argument("Invalid cloud checkpoint field: " + field + ".") {}
};

class CloudToolLoopDriver : public AiToolLoopDriver,
                            public std::enable_shared_from_this<CloudToolLoopDriver> {
  public:
    // Restores from the request's resume state when it has one (throws for a malformed one).
    CloudToolLoopDriver(CloudChatModel model, LocalAiGenerateRequest request,
                        std::string systemInstruction, CloudRelayConfig relay,
                        CancellationToken cancelled);

    Stream<AiSegmentEvent> nextSegment() override;
    Task<void> stopGeneration() override { co_return; }
    Task<void> submitResult(AiFunctionCall call, std::optional<std::string> providerCallId,
                            Json result) override;
    Task<void> addInstruction(std::string text) override;
    Task<void> continueReply(std::string text) override;
    Task<AiUtilityGenerationResult> generateUtility(AiUtilityGenerationRequest request) override;
    std::optional<std::string> describeUtilityError(std::exception_ptr error) const override;
    std::chrono::milliseconds capacityWait() const override { return link_.capacityWait(); }

    // The tool loop's phase reports: stores them and saves the checkpoint.
    Task<void> checkpointRunner(std::string phase, Json runnerState);
    Json checkpointJson();
    std::optional<Json> runnerResumeState() const { return runnerResumeState_; }
    std::optional<std::string> providerStateJson() const;
    CloudResponseVerification verification() const;
    int baselineInputTokens();
    const Json& messages() const { return messages_; }
    const std::string& phase() const { return phase_; }

  protected:
    void clearResultContent(int ordinal) override;

  private:
    struct SegmentRun;
    static Task<void> runSegment(std::shared_ptr<CloudToolLoopDriver> self,
                                 std::shared_ptr<SegmentRun> run);
    Task<void> saveCheckpoint();
    void restore(const Json& checkpoint);
    void addUserMessage(const std::string& text);
    Json chatBody();
    int estimateInputTokens() const;
    void fitHistory();
    std::optional<Json> stripOldProviderItems();
    void clearPending();

    CloudChatModel model_;
    LocalAiGenerateRequest request_;
    std::string system_;
    CloudRelayLink link_;
    Json messages_ = Json::array();
    std::vector<std::size_t> toolResultMessages_;
    Json providerItems_ = Json::array();
    std::vector<std::optional<std::size_t>> toolResultProviderItems_;
    int priorHistoryCount_ = 0;
    bool sentImages_ = false;
    std::optional<int> baselineInputTokens_;
    std::optional<Json> runnerResumeState_;
    std::optional<Json> runnerState_;
    std::string phase_ = "model_pending";
    Json utilityReceipts_ = Json::array();
    std::vector<CloudResponseVerification> verifications_;
};

}  // namespace kestrova::ai
