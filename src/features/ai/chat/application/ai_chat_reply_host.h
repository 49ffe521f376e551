// What the run of one reply needs of its conversation's controller and of the app around it:
// the turn's identity and settings, the conversation's task session, the note context, the
// hand-offs to the background review, the chat sync and the run pause. The controller
// implements it; tests give a fake. The defaults are what an app without that service does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/harness/common/ai_turn_planner.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"
#include "features/ai/harness/tasks/ai_task_session_notifier.h"
#include "features/ai/harness/tools/ai_note_proposals.h"

namespace kestrova::ai {

// A finished reply as the background review receives it.
struct AiChatFinishedTurn {
    std::string conversationId;
    std::int64_t replyId = 0;
    std::string prompt;
    std::string finalText;
    std::string modelId;
    bool isCloud = false;
    bool reviewAllowed = false;
    bool sensitive = false;
    // The conversation's first exchange (the turn had no history): it gets a name.
    bool firstExchange = false;
    // The turn's harness parts, for the review runner (AiChatReviewWork).
    std::shared_ptr<const void> work;
};

class AiChatReplyHost {
  public:
    virtual ~AiChatReplyHost() = default;

    // The saved turn id when resuming, else "<session key>:<turn counter>".
    virtual std::string turnId() const = 0;
    virtual std::set<std::int64_t> contextThoughtIds() const { return {}; }
    virtual std::optional<std::int64_t> selectedFolderId() const { return std::nullopt; }
    // Of the turn's workspace, else of the coordinator's current one.
    virtual bool isDesktop() const { return true; }
    virtual std::optional<std::string> checkpointAccountId() { return std::nullopt; }
    // The conversation's task session (keyed by the conversation, else the session key), or
    // none; progress lines go nowhere without one.
    virtual AiTaskSessionNotifier* taskSession() { return nullptr; }

    virtual Task<std::optional<std::string>> proposeEdit(AiProposedEdit /*edit*/) {
        co_return std::string("Edits are not available here.");
    }
    // The notes the turn opens (the open-note context of the conversation).
    virtual Task<std::vector<std::int64_t>> resolveTurnContext(bool /*includeSensitive*/,
                                                               std::string /*requestText*/,
                                                               AiTurnRequest /*request*/,
                                                               bool /*thinking*/) {
        co_return std::vector<std::int64_t>{};
    }

    // The background review gives way to a starting chat turn and reviews finished ones.
    virtual Task<void> beginChatTurn(bool /*isCloud*/, std::string /*conversationId*/,
                                     std::string /*modelId*/, std::string /*turnId*/) {
        co_return;
    }
    virtual void endChatTurn(const std::string& /*turnId*/) {}
    virtual void recordFinishedTurn(const AiChatFinishedTurn& /*turn*/) {}

    // The lease went to another executor: pause now, resume later through the saved run.
    virtual void pauseDuplicateRun() {}
    // The reply failed and the database refused its row too (a full disk): it is to show ended
    // at once and be stored paused, with its saved turn, once there is room.
    virtual void replyUnsaved(std::int64_t /*messageId*/, const std::string& /*partial*/,
                              std::int64_t /*durationMs*/,
                              const std::optional<AiTurnCheckpoint>& /*turn*/,
                              const std::string& /*reason*/) {}
    virtual void triggerChatSync(const std::string& /*reason*/) {}

    virtual bool cloudAvailable() const { return false; }
    // Why a cloud model cannot answer now (the account and service state of the app).
    virtual std::string cloudModelUnavailableText(const std::string& modelId) const;
    virtual bool localRuntimeEnabled() const { return true; }
    // The cloud refused because the service is paused: read its status again.
    virtual void cloudServicePaused() {}
    // After a cloud run: read the credit balance again and settle the usage receipts.
    virtual void cloudRunEnded() {}
    virtual void logDiagnostic(const std::string& /*message*/) {}
};

}  // namespace kestrova::ai
