// What a chat session controller reads and calls outside itself. The run coordinator fills one
// of these from the app container for every controller; tests fill it with fakes. A member left
// empty means that service is not there (the step that needs it is skipped or reads as "no").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "features/ai/chat/application/ai_chat_reply_starter.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"
#include "features/ai/chat/services/ai_chat_citation_links.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/cloud/models/cloud_account_values.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"
#include "features/ai/harness/tasks/ai_task_session_notifier.h"
#include "features/ai/runtime/services/local_model_downloads_controller.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

class AiTurnCheckpointStore;
class AiActiveConversationRunsNotifier;

// A note as an edit proposal reads it.
struct AiEditableThought {
    std::int64_t id = 0;
    std::string title{};
    std::string markdownBody{};
    std::string plainBody{};
};

// An accepted edit proposal, handed to the edit offers the user reviews.
struct AiThoughtEditProposal {
    std::string id{};
    std::int64_t thoughtId = 0;
    std::optional<std::string> operation{};
    std::optional<std::string> newTitle{};
    std::string anchor{};
    std::string newText{};
    std::string summary{};
    // The note's title when the edit was proposed (the pending edit's card names the note).
    std::string noteTitle{};
};

// The context notes of a turn as the context service resolves them.
struct AiThoughtContextEntry {
    std::int64_t id = 0;
    std::string label{};
    std::string excerpt{};
};
struct AiThoughtContextResolution {
    std::vector<std::int64_t> thoughtIds{};
    std::vector<std::string> omittedSensitiveLabels{};
};

struct AiChatSessionPorts {
    // The lease owner of this controller's turns; a fresh UUID when empty. The coordinator picks
    // one so the reply runner's checkpoint writer can share it.
    std::string executorId;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<AiChatSettingsStore> settingsStore;
    std::shared_ptr<AiTurnCheckpointStore> checkpointStore;
    std::shared_ptr<AiChatReplyStarter> replies;
    std::shared_ptr<AiActiveConversationRunsNotifier> activeRuns;

    // Saved-run recovery: the account of the backend session now (read afresh each time),
    // whether the runtime of a model can resume a saved reply, and the checks of the saved
    // memory and note context (none when they still hold, else the reason).
    std::function<std::optional<std::string>()> accountId;
    std::function<bool(const std::string& modelId)> durableRecovery;
    std::function<Task<std::optional<std::string>>(AiTurnCheckpoint checkpoint, bool sensitiveChat,
                                                   AiChatModelSettings current)>
        validateSavedContext;
    std::shared_ptr<TimerSource> timers;

    // The coordinator's hooks.
    std::function<AiChatWorkspaceContext()> workspaceContext;
    std::function<void(const std::string& message, bool isError)> showNotice;
    std::function<Task<void>(AiTurnCheckpoint checkpoint)> leaseWaiter;
    std::function<void(const std::string& message)> logDiagnostic;

    // Models and their readiness.
    std::function<bool()> cloudAiAvailable;
    std::function<std::optional<CloudAiServiceStatus>()> cloudServiceStatus;
    std::function<bool()> localRuntimeEnabled;
    std::function<bool()> localModelsAllowed;
    std::function<std::optional<std::string>()> ollamaEndpoint;
    std::function<LocalModelDownloadState(const std::string& modelId)> downloadState;
    std::function<void(const std::string& modelId)> prewarmCloud;

    // Notes and the home screen.
    std::function<bool()> sensitiveHidden;
    std::function<std::optional<std::int64_t>()> selectedFolderId;
    std::function<std::optional<std::int64_t>()> hotbarThoughtId;
    std::function<std::optional<AiThoughtLabelSource>(std::int64_t id)> thoughtLabelSource;
    AiCitedThoughtResolver resolveThought;
    std::function<Task<std::optional<AiEditableThought>>(std::int64_t id)> thoughtById;
    std::function<void(AiThoughtEditProposal proposal)> addEditProposal;
    std::function<Task<AiThoughtContextResolution>(std::vector<AiThoughtContextEntry> entries,
                                                   std::string request)>
        resolveThoughtContext;

    // The conversation's task session (keyed by conversation id, else the session key).
    std::function<AiTaskSessionNotifier*(const std::string& key)> taskSession;

    // Cloud sync of the chat tables.
    std::function<bool()> cloudSyncAllowed;
    std::function<Task<void>(std::string table)> markTableChanged;

    // Background review: a foreground turn begins or lets go; a conversation's queued reviews
    // are forgotten; the controller leaves a conversation.
    std::function<void(bool isCloud, const std::string& conversationId, const std::string& modelId,
                       const std::string& turnId)>
        beginChatTurn;
    std::function<void(const std::string& turnId)> releaseChatTurn;
    std::function<void(const std::string& conversationId)> forgetQueuedReviews;
    std::function<void(const std::string& conversationId)> conversationLeft;
};

}  // namespace kestrova::ai
