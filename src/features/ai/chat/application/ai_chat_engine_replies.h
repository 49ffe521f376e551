// The reply runs of one conversation's controller on the real reply runner: one shared run
// state, checkpoint writer and runner per controller, and a handle per reply that the controller
// drives through its reply-run port. Turn-engine side: made by the run coordinator, reached by
// the controller's side only through startEngineReply.
#pragma once

#include <memory>
#include <string>

#include "features/ai/chat/application/ai_chat_reply_run.h"
#include "features/ai/chat/application/ai_chat_reply_run_port.h"
#include "features/ai/chat/services/ai_failure_messages.h"
#include "features/ai/chat/services/ai_thought_context_service.h"

namespace kestrova::ai {

struct AiChatEngineRepliesParts {
    std::shared_ptr<AiChatReplyRows> rows;
    std::shared_ptr<AiChatReplyEngine> engine;
    std::shared_ptr<AiTurnCheckpointStore> store;
    std::shared_ptr<TimerSource> timers;
    AiCheckpointClock clock;
    std::shared_ptr<AiActiveConversationRunsNotifier> activeRuns;
    std::shared_ptr<AiStreamingReplyTextNotifier> streamingText;
    std::shared_ptr<AiChatRuntimeBusyNotifier> runtimeBusy;
    // The conversation's task session (by conversation id, else the controller's session key).
    std::function<AiTaskSessionNotifier*(const std::string& conversationId)> taskSession;
    std::function<std::optional<std::string>()> checkpointAccountId;
    std::function<bool()> cloudAvailable;
    std::function<bool()> localRuntimeEnabled;
    // The account's and the service's state, for the text of a cloud model that cannot answer
    // (unset: read as signed out).
    std::function<CloudModelAccessState()> cloudAccessState;
    // After a cloud run (the credits and the usage receipts are settled again) and after the
    // cloud refused a run as paused (its status is read again); each may be empty.
    std::function<void()> cloudRunEnded;
    std::function<void()> cloudServicePaused;
    // The background review's hand-offs and the open-note context of a turn; each may be empty.
    std::function<Task<void>(bool isCloud, std::string conversationId, std::string modelId,
                             std::string turnId)>
        beginChatTurn;
    std::function<void(const std::string& turnId)> endChatTurn;
    std::function<void(const AiChatFinishedTurn& turn)> recordFinishedTurn;
    // Resolves the turn's context step (the candidates, the progress session and the notice are
    // filled in here) into the ids of its subject notes.
    std::function<Task<std::vector<std::int64_t>>(AiTurnContextStep step, bool includeSensitive)>
        resolveTurnContext;
    // The lease owner: the controller's executor id.
    std::string executorId;
};

class AiChatEngineReplies : public AiChatReplyHost,
                            public std::enable_shared_from_this<AiChatEngineReplies> {
  public:
    static std::shared_ptr<AiChatEngineReplies> create(AiChatEngineRepliesParts parts);
    explicit AiChatEngineReplies(AiChatEngineRepliesParts parts);

    std::shared_ptr<AiChatReplyRun> start(std::shared_ptr<const AiChatTurnInputs> inputs,
                                          std::string text, AiChatReplyFacts facts,
                                          const std::shared_ptr<AiChatReplyOwner>& owner);

    Task<void> discard(AiTurnCheckpoint checkpoint, std::optional<std::int64_t> replyId,
                       std::string content);

    const std::shared_ptr<AiChatReplyState>& state() const { return state_; }
    const std::shared_ptr<AiChatCheckpointWriter>& writer() const { return writer_; }

    // AiChatReplyHost, answered from the current turn and its owner.
    std::string turnId() const override { return facts_.turnId; }
    std::set<std::int64_t> contextThoughtIds() const override { return facts_.contextThoughtIds; }
    std::optional<std::int64_t> selectedFolderId() const override {
        return facts_.selectedFolderId;
    }
    bool isDesktop() const override { return facts_.isDesktop; }
    std::optional<std::string> checkpointAccountId() override;
    AiTaskSessionNotifier* taskSession() override;
    Task<std::optional<std::string>> proposeEdit(AiProposedEdit edit) override;
    Task<std::vector<std::int64_t>> resolveTurnContext(bool includeSensitive,
                                                       std::string requestText,
                                                       AiTurnRequest request,
                                                       bool thinking) override;
    Task<void> beginChatTurn(bool isCloud, std::string conversationId, std::string modelId,
                             std::string turnId) override;
    void endChatTurn(const std::string& turnId) override;
    void recordFinishedTurn(const AiChatFinishedTurn& turn) override;
    void pauseDuplicateRun() override;
    void replyUnsaved(std::int64_t messageId, const std::string& partial, std::int64_t durationMs,
                      const std::optional<AiTurnCheckpoint>& turn,
                      const std::string& reason) override;
    void triggerChatSync(const std::string& reason) override;
    bool cloudAvailable() const override;
    bool localRuntimeEnabled() const override;
    std::string cloudModelUnavailableText(const std::string& modelId) const override;
    void cloudServicePaused() override;
    void cloudRunEnded() override;
    void logDiagnostic(const std::string& message) override;

  private:
    class Handle;
    void stateChanged();
    void publishCheckpoint();

    AiChatEngineRepliesParts parts_;
    std::shared_ptr<AiChatReplyState> state_ = std::make_shared<AiChatReplyState>();
    std::shared_ptr<AiChatCheckpointWriter> writer_;
    std::shared_ptr<AiChatReplyRunner> runner_;
    AiChatReplyFacts facts_;
    // Shared with the reply rows, which label a draft's citations through the owner.
    std::shared_ptr<std::weak_ptr<AiChatReplyOwner>> owner_ =
        std::make_shared<std::weak_ptr<AiChatReplyOwner>>();
    std::weak_ptr<Handle> current_;
};

}  // namespace kestrova::ai
