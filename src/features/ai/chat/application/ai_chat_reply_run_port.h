// The controller's side of one reply run and the run's handle, in terms both the controller
// (with the runtime's and the settings' types) and the reply run (with the turn engine's types)
// can include: those two families of headers cannot meet in one file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"

namespace kestrova::ai {

// A note edit the model proposes: the note, the operation ("append", "insertAfter", "replace",
// "replaceTable"; none for a rename), the new title, the anchor line, the text and a summary.
struct AiProposedThoughtEdit {
    std::int64_t thoughtId = 0;
    std::optional<std::string> command{};
    std::optional<std::string> newTitle{};
    std::string anchor{};
    std::string text{};
    std::string summary{};
};

// The controller's side of a run. Every call comes on the main loop.
class AiChatReplyOwner {
  public:
    virtual ~AiChatReplyOwner() = default;
    // The run is to end: disposal, stop or the application closing.
    virtual bool replyStopped() const = 0;
    virtual bool detached() const = 0;
    // The reply row exists and streams (generating), or the reply ended.
    virtual void replyStreaming(std::int64_t messageId) = 0;
    virtual void replyEnded() = 0;
    // A proposed note edit: none when accepted, else the reason handed back to the model.
    virtual Task<std::optional<std::string>> proposeEdit(AiProposedThoughtEdit edit) = 0;
    // Citations of a proposed edit or draft, as stable labelled links within the turn's scope.
    virtual Task<std::string> linkifyCitations(std::string text) = 0;
    // The text the conversation view shows while the reply streams (none: no reply streams).
    virtual void replyText(std::optional<std::int64_t> /*messageId*/, const std::string& /*text*/) {
    }
    // The model's reasoning streamed so far in this turn (empty: none yet).
    virtual void replyThinking(const std::string& /*text*/) {}
    // The turn's durable state and why it waits, when the run changed them.
    virtual void replyCheckpoint(std::optional<AiTurnCheckpoint> /*checkpoint*/,
                                 std::optional<std::string> /*recoveryReason*/) {}
    virtual void replyChatSync(std::string /*reason*/) {}
    // Another session took the run lease: the reply paused and resumes through its saved run.
    virtual void replyLeaseLost() {}
    // The reply failed and neither its turn nor its row could be stored (a full disk).
    virtual void replyUnsaved(std::int64_t /*messageId*/, const std::string& /*partial*/,
                              std::int64_t /*durationMs*/,
                              const std::optional<AiTurnCheckpoint>& /*turn*/,
                              const std::string& /*reason*/) {}
    virtual void replyDiagnostic(const std::string& /*message*/) {}
    // A notice for the user about this turn (sensitive notes left out of its context).
    virtual void replyNotice(const std::string& /*message*/) {}
};

// One reply, started by the controller and awaited to its end.
class AiChatReplyRun {
  public:
    virtual ~AiChatReplyRun() = default;
    virtual Task<void> run() = 0;
    // The reply row, once the run made it.
    virtual std::optional<std::int64_t> messageId() const = 0;
    // The reply text so far.
    virtual std::string partialText() const = 0;
    // Ends the generation, queues the checkpoint with the reason ("stopped", "disposed"; the
    // partial text, cancelled) and
    // waits for every checkpoint write queued so far.
    virtual Task<void> stop(std::string reason) = 0;
    // True once the turn's checkpoint was written as completed.
    virtual bool completed() const = 0;
    virtual Task<void> releaseLease() = 0;
    // Application exit: saves the turn with the reason "app_closed" and its status left
    // unfinished, so the next start finds it; then detach() makes every later write a no-op.
    virtual Task<void> checkpointForExit() { co_return; }
    virtual void detach() {}
};

// What the run needs to know of the turn besides its inputs.
struct AiChatReplyFacts {
    std::string conversationId;
    std::string turnId;
    std::set<std::int64_t> contextThoughtIds;
    // The turn's candidate subject notes: attached by hand first, then the open ones.
    std::vector<AiThoughtContextAttachment> thoughtContext;
    std::optional<std::int64_t> selectedFolderId;
    bool isDesktop = false;
    // A saved turn being resumed: its lease is held and its reply row is taken over.
    std::optional<AiTurnCheckpoint> restoredCheckpoint{};
};

// The real reply runner behind the port (ai_chat_engine_replies.h), reachable from files that
// cannot include the turn engine's headers.
class AiChatEngineReplies;
struct AiChatTurnInputs;
// Cancels a saved reply whose lease the controller holds: the checkpoint ("discarded") and the
// reply row's update in one write, then the lease is released.
Task<void> discardEngineReply(AiChatEngineReplies& replies, AiTurnCheckpoint checkpoint,
                              std::optional<std::int64_t> replyId, std::string content);
std::shared_ptr<AiChatReplyRun> startEngineReply(AiChatEngineReplies& replies,
                                                 std::shared_ptr<const AiChatTurnInputs> inputs,
                                                 std::string text, AiChatReplyFacts facts,
                                                 const std::shared_ptr<AiChatReplyOwner>& owner);
struct AiChatReplyState;
std::shared_ptr<const AiChatReplyState> engineReplyState(const AiChatEngineReplies& replies);

}  // namespace kestrova::ai
