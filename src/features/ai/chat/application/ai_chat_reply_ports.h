// The two seams of a reply run besides its controller: the message row it writes, and the turn
// engine that chooses the model and assembles the harness. The app gives database and engine
// implementations; tests give fakes and script the harness's events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/application/ai_chat_turn_inputs_access.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/common/ai_turn_engine.h"
#include "features/ai/harness/common/ai_turn_model.h"
#include "features/ai/harness/run/ai_harness.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "features/ai/harness/tools/ai_note_tool_handlers.h"

namespace kestrova::ai {

// The assistant's row in ai_chat_messages.
class AiChatReplyRows {
  public:
    virtual ~AiChatReplyRows() = default;
    // An empty "streaming" assistant row; its id.
    virtual Task<std::int64_t> insertStreaming(std::string conversationId) = 0;
    virtual Task<void> update(db::AiChatMessageUpdate update) = 0;
    // The row's content and attachments column, none when the row is gone.
    struct Row {
        std::string content;
    };
    virtual Task<std::optional<Row>> read(std::int64_t id) = 0;
    // Content and status only: the row's times, version and sync fields stay as they are.
    virtual Task<void> persistStreamingText(std::int64_t id, std::string text) = 0;
    // Adds a note the model proposed to the row's attachments as a draft (undecodable elements
    // of the stored column are kept as they are).
    virtual Task<void> appendDraft(std::int64_t id, std::string title, std::string text) = 0;
    // Saves the checkpoint through the store and, in the same transaction, the row update.
    virtual Task<void> saveCheckpoint(AiTurnCheckpointStore& store, AiTurnCheckpoint checkpoint,
                                      std::vector<AiTurnJournalEvent> events,
                                      std::vector<AiTurnOperationReceipt> receipts,
                                      std::string leaseOwner,
                                      std::optional<db::AiChatMessageUpdate> reply) = 0;
};

// The model a reply runs on.
struct AiChatRunModel {
    // Set for a cloud run; the local model then stands in for device-side decisions.
    std::optional<CloudChatModel> cloudModel;
    bool ollama = false;
    AiTurnModel model;
    std::optional<int> deviceContextSize;
    // A nearest-smaller fallback: the progress line's message and details.
    std::optional<std::string> fallbackMessage;
    std::optional<std::string> fallbackDetails;
    // The rating score the background review gate reads (none: unrated); whether the cloud
    // model allows reviews and reads memory.
    std::optional<int> reviewScore;
    bool cloudReviewFlag = true;
    bool readsMemory = true;
    // Label of the cloud model for failure texts.
    std::optional<std::string> cloudLabel;

    bool isCloud() const { return cloudModel.has_value(); }
};

struct AiChatPreparedRun {
    PreparedAiTurn prepared;
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
};

struct AiChatSensitiveScope {
    bool includesSensitive = false;
    bool sensitiveSide = false;
};

// The harness as the run drives it.
class AiChatTurnHarness {
  public:
    virtual ~AiChatTurnHarness() = default;
    virtual Stream<LocalAiStreamEvent> run(AiHarnessTurn turn, AiHarnessBoundaryCallback onBoundary,
                                           AiHarnessPreparedCallback onPrepared,
                                           std::optional<AiHarnessCheckpoint> checkpoint,
                                           std::optional<Json> executionState) = 0;
    // Web links to notes made citations, then finished against the request.
    virtual std::string finalAnswer(std::string rawReply, std::string prompt) const = 0;
    virtual std::vector<std::string> timingLines() const { return {}; }
    // The provider state with the turn's citation record added.
    virtual std::optional<std::string> providerStateWithCitations(
        std::optional<std::string> providerState) const {
        return providerState;
    }
    // The reply's cards JSON from the turn's function calls, none without cards.
    virtual Task<std::optional<std::string>> replyCardsJson() { co_return std::nullopt; }
    // What a background review of this turn works over (none: the turn cannot be reviewed).
    virtual std::shared_ptr<const void> reviewWork(const AiHarnessTurn& /*turn*/) const {
        return nullptr;
    }
};

struct AiChatAssembly {
    std::string conversationId;
    std::int64_t replyId = 0;
    std::shared_ptr<const AiChatTurnInputs> inputs;
    AiChatRunModel model;
    PreparedAiTurn prepared;
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
    AiChatSensitiveScope scope;
    std::string text;
    std::optional<AiTurnCheckpoint> restored;
    std::vector<std::int64_t> openNoteIds;
    std::set<std::int64_t> contextThoughtIds;
    std::optional<std::int64_t> openFolderId;
    AiDraftHandler onDraft;
    AiEditHandler onEdit;
    std::function<void(std::vector<AiPlanStep>)> onPlan;
};

struct AiChatAssembledTurn {
    std::shared_ptr<AiChatTurnHarness> harness;
    AiHarnessTurn turn;
    // Tokens the turn is estimated to use.
    int usage = 0;
    std::optional<AiHarnessCheckpoint> restartCheckpoint;
    std::optional<Json> restartExecution;
};

class AiChatReplyEngine {
  public:
    virtual ~AiChatReplyEngine() = default;
    // The model of the settings' id; fails with the cloud-model-unavailable text for a cloud id
    // without cloud AI, or when no on-device model is ready.
    virtual Task<AiChatRunModel> chooseModel(std::shared_ptr<const AiChatTurnInputs> inputs,
                                             std::optional<CloudChatModel> cloudModel) = 0;
    virtual AiChatPreparedRun prepare(const AiChatTurnInputs& inputs, const AiChatRunModel& model,
                                      const std::string& text) = 0;
    // Marks the chat sensitive first when the turn reads sensitive notes.
    virtual Task<AiChatSensitiveScope> sensitiveScope(
        std::string conversationId, std::shared_ptr<const AiChatTurnInputs> inputs) = 0;
    // The harness with its library, memory, skills and callbacks, and the harness turn (new, or
    // the saved one with its history scoped again).
    virtual Task<AiChatAssembledTurn> assemble(AiChatAssembly assembly) = 0;
};

}  // namespace kestrova::ai
