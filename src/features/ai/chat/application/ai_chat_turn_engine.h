// The app's reply engine: the model of the chat's choice, the turn engine's preparation, the
// pipeline over the chat model's runtime, the turn's sensitive scope in the database, and the
// harness with the note library, memory and skills of the turn's side. The heavy parts come from
// the app as factories, so the rules here run the same in tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/chat/application/ai_chat_model_facts.h"
#include "features/ai/chat/application/ai_chat_reply_ports.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

class AiAgentMemory;

// What the harness of one turn is built from, besides the pipeline.
struct AiChatHarnessRequest {
    std::string conversationId;
    bool includesSensitive = false;
    bool sensitiveSide = false;
    bool includeArchivedThoughts = false;
    bool cloud = false;
    bool readsMemory = true;
    // What the turn's functions are sized by: the standard tier searches in focus.
    AiHarnessTier tier = AiHarnessTier::full;
    int maxFunctionResultCharacters = 6000;
    AiSummaryLimits summaryLimits;
    AiDraftHandler onDraft;
    AiEditHandler onEdit;
    std::function<void(std::vector<AiPlanStep>)> onPlan;
    // A resumed turn's saved harness state (its registry and library are restored from it).
    FrozenJson savedHarnessState;
};

// The harness's parts and the two extras of a finished reply.
struct AiChatHarnessParts {
    AiHarnessDependencies dependencies;
    // The provider state with the turn's citation record; identity when empty.
    std::function<std::optional<std::string>(std::optional<std::string>)> citeProviderState;
    std::function<Task<std::optional<std::string>>(const AiTurnTrace&)> replyCards;
    // For a later background review: the memory and skill functions of the turn's side.
    std::shared_ptr<AiAgentMemory> agentMemory;
    std::shared_ptr<AiTurnToolHandlers> skillHandlers;
};

// What a background review of a finished turn works over: the turn's note library, memory and
// skills, the runtime of the chat's model (a review makes a pipeline of its own over it), the
// turn and its function calls.
struct AiChatReviewWork {
    AiHarnessDependencies dependencies;
    std::shared_ptr<AiAgentMemory> agentMemory;
    std::shared_ptr<AiTurnToolHandlers> skillHandlers;
    std::shared_ptr<AiTurnService> service;
    std::string modelId;
    int contextTokens = 0;
    AiHarnessTurn turn;
    AiTurnTrace trace;
};

struct AiChatTurnEngineParts {
    std::function<Task<AiChatModelChoiceFacts>(std::string chatModelId)> chooseModel;
    std::function<std::optional<AiCloudTurnModel>(const std::string& cloudModelId)> cloudTurnModel;
    // The runtime of the settings' model id.
    std::function<std::shared_ptr<AiTurnService>(const std::string& chatModelId)> turnService;
    std::shared_ptr<db::AppDatabase> database;
    std::function<bool()> sensitiveNotesShown;
    std::function<Task<AiChatHarnessParts>(AiChatHarnessRequest)> harness;
    std::function<DateTime()> now;
};

class AiChatTurnEngine final : public AiChatReplyEngine {
  public:
    explicit AiChatTurnEngine(AiChatTurnEngineParts parts) : parts_(std::move(parts)) {}

    Task<AiChatRunModel> chooseModel(std::shared_ptr<const AiChatTurnInputs> inputs,
                                     std::optional<CloudChatModel> cloudModel) override;
    AiChatPreparedRun prepare(const AiChatTurnInputs& inputs, const AiChatRunModel& model,
                              const std::string& text) override;
    Task<AiChatSensitiveScope> sensitiveScope(
        std::string conversationId, std::shared_ptr<const AiChatTurnInputs> inputs) override;
    Task<AiChatAssembledTurn> assemble(AiChatAssembly assembly) override;

    static AiTurnModel turnModelOf(const AiChatModelFacts& facts);

  private:
    Task<std::vector<AiTurnMessage>> scoped(std::vector<AiTurnMessage> history,
                                            bool includeArchived, bool includeSensitive);

    AiChatTurnEngineParts parts_;
};

// The harness as the reply run drives it, over the turn engine's AiHarness.
class AiChatHarnessAdapter final : public AiChatTurnHarness {
  public:
    AiChatHarnessAdapter(std::shared_ptr<AiHarness> harness, AiChatHarnessParts parts)
        : harness_(std::move(harness)), parts_(std::move(parts)) {}

    Stream<LocalAiStreamEvent> run(AiHarnessTurn turn, AiHarnessBoundaryCallback onBoundary,
                                   AiHarnessPreparedCallback onPrepared,
                                   std::optional<AiHarnessCheckpoint> checkpoint,
                                   std::optional<Json> executionState) override {
        return harness_->run(std::move(turn), std::move(onBoundary), std::move(onPrepared),
                             std::move(checkpoint), std::move(executionState));
    }
    std::string finalAnswer(std::string rawReply, std::string prompt) const override {
        return harness_->finishText(rawReply, prompt);
    }
    std::vector<std::string> timingLines() const override { return harness_->timingLines(); }
    std::optional<std::string> providerStateWithCitations(
        std::optional<std::string> providerState) const override {
        return parts_.citeProviderState ? parts_.citeProviderState(std::move(providerState))
                                        : providerState;
    }
    Task<std::optional<std::string>> replyCardsJson() override;
    std::shared_ptr<const void> reviewWork(const AiHarnessTurn& turn) const override;

    // The runtime and window a review of this turn uses.
    void setReviewRuntime(std::shared_ptr<AiTurnService> service, std::string modelId,
                          int contextTokens) {
        service_ = std::move(service);
        modelId_ = std::move(modelId);
        contextTokens_ = contextTokens;
    }

  private:
    std::shared_ptr<AiHarness> harness_;
    AiChatHarnessParts parts_;
    std::shared_ptr<AiTurnService> service_;
    std::string modelId_;
    int contextTokens_ = 0;
};

}  // namespace kestrova::ai
