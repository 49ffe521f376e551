// The session controller's view of one reply run: what it hands the run, what the run tells it
// back, and how it stops the run from outside. The run itself (streaming, checkpoints, the run
// lease) lives behind this port, so the controller is tested with a scripted run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

// The turn as the controller took it when the request started.
struct AiChatReplyTurn {
    std::string conversationId;
    std::string turnId;
    std::string sessionKey;
    std::string executorId;
    AiChatModelSettings settings;
    std::vector<AiIngestedAttachment> attachments;
    std::vector<LocalAiChatMessage> history;
    std::string text;
    AiChatWorkspaceContext workspace;
    std::vector<AiThoughtContextAttachment> thoughtContext;
    std::set<std::int64_t> contextThoughtIds;
    std::optional<std::int64_t> selectedFolderId;
};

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
    // Ends the generation, queues the "stopped" checkpoint (the partial text, cancelled) and
    // waits for every checkpoint write queued so far.
    virtual Task<void> stop() = 0;
    // True once the turn's checkpoint was written as completed.
    virtual bool completed() const = 0;
    virtual Task<void> releaseLease() = 0;
};

class AiChatReplyStarter {
  public:
    virtual ~AiChatReplyStarter() = default;
    virtual std::shared_ptr<AiChatReplyRun> create(AiChatReplyTurn request,
                                                   std::shared_ptr<AiChatReplyOwner> host) = 0;
};

}  // namespace kestrova::ai
