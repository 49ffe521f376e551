// The one path from a turn to the model runtime: relays the runtime's events, sums the metrics
// of everything generated for the reply, refuses to resume on a runtime that cannot, lets the
// owner stop the reply, and runs short utility generations.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "features/ai/harness/common/ai_harness_turn.h"
#include "features/ai/harness/tools/ai_function_budget.h"

namespace kestrova::ai {

class AiTurnDecisions;

// One generation request as the turn hands it to a runtime.
struct AiTurnGenerateRequest {
    std::string prompt;
    std::vector<AiTurnMessage> history;
    std::optional<std::string> conversationId;
    std::optional<std::string> modelId;
    std::string systemInstruction;
    double temperature = 0.7;
    bool reasoning = false;
    std::optional<std::string> reasoningEffort;
    AiExecutionProfile executionProfile = AiExecutionProfile::grounded;
    std::optional<int> maxContextTokens;
    int maxOutputTokens = 0;
    int maxContinuationRounds = 0;
    std::shared_ptr<const AiFunctionSet> functionSet;
    std::vector<AiTurnImage> images;
    std::shared_ptr<AiTurnDecisions> decisions;
    std::optional<Json> resumeState;
    // Receives the runtime's resumable state (its phase and state object) at each of its safe
    // points, so the turn's saved checkpoint can resume from there.
    std::function<Task<void>(std::string phase, Json state)> onCheckpoint;
};

// What the pipeline needs of a model runtime's session.
class AiTurnService {
  public:
    virtual ~AiTurnService() = default;
    virtual Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest request) = 0;
    virtual bool supportsDurableRecovery() const = 0;
    virtual Task<void> stop() = 0;
};

class AiTurnGenerationPipeline : public std::enable_shared_from_this<AiTurnGenerationPipeline> {
  public:
    AiTurnGenerationPipeline(std::shared_ptr<AiTurnService> service, std::string modelId);

    // Ends with "This model does not support durable execution recovery." for a resume state
    // on a runtime without recovery; ends at once, empty, once stopped.
    Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest request);
    Task<std::optional<std::string>> generateUtility(
        int maxOutputTokens, std::string prompt, std::string system,
        std::optional<int> maxContextTokens = {}, std::optional<std::string> reasoningEffort = {});
    Task<void> stop();

    const std::string& modelId() const { return modelId_; }
    const AiInferenceMetrics& metrics() const { return metrics_; }
    const std::optional<std::string>& lastRoundDetail() const { return lastRoundDetail_; }
    bool stopped() const { return stopped_; }

  private:
    std::shared_ptr<AiTurnService> service_;
    std::string modelId_;
    AiInferenceMetrics metrics_;
    bool stopped_ = false;
    std::optional<std::string> lastRoundDetail_;
};

}  // namespace kestrova::ai

namespace kestrova::ai {}  // namespace kestrova::ai
