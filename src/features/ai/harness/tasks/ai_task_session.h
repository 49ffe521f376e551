// The task session of a reply: its state and the progress lines the chat shows while the turn
// works, stored with the turn's checkpoint so a resumed reply shows the same lines.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

enum class AiTaskType {
    summarizeTopic,
    createNoteFromNotes,
    buildExamCheatSheet,
    buildRevisionGuide,
    suggestNoteLinks,
    gatherRelatedThoughts,
    expandNamedTopic,
};

enum class AiTaskState {
    idle,
    parsingRequest,
    resolvingScope,
    retrievingCandidates,
    expandingRelatedContext,
    readingSelectedNotes,
    extractingFindings,
    compactingEvidence,
    synthesizingDraft,
    previewReady,
    awaitingUserInput,
    applyingChanges,
    done,
    failed,
    cancelled,
};
// "parsing_request": the key of the state's progress line.
std::string_view taskStateWireName(AiTaskState state);
bool isTerminal(AiTaskState state);

enum class AiDepthMode { quick, deep };
enum class AiModelRole { gemmaE2b, gemmaE4b };
enum class AiProgressItemState { pending, running, done, waiting, failed };

struct AiProgressItem {
    std::string key;
    std::string message;
    AiProgressItemState state = AiProgressItemState::pending;
    std::optional<DateTime> updatedAt;
    std::optional<std::string> details;
    std::optional<AiActivityLine> line;
    bool operator==(const AiProgressItem&) const = default;
};

struct AiTaskSession {
    std::string id;
    std::string sourceSessionId;
    std::string userRequest;
    AiTaskType taskType = AiTaskType::summarizeTopic;
    AiTaskState state = AiTaskState::parsingRequest;
    AiDepthMode depthMode = AiDepthMode::quick;
    AiModelRole modelRole = AiModelRole::gemmaE2b;
    std::vector<std::string> selectedEntityIds;
    std::vector<std::string> selectedParentNoteIds;
    std::vector<std::string> selectedWindowIds;
    std::optional<std::string> evidenceBundleId;
    std::optional<std::string> draftId;
    std::vector<AiProgressItem> progressItems;
    std::map<AiTaskState, int> retryCounters;
    std::optional<std::string> failureMessage;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<DateTime> completedAt;
    bool operator==(const AiTaskSession&) const = default;

    // {"version": 1, "task": ...}; "task" is null without a session.
    static nlohmann::ordered_json toJson(const std::optional<AiTaskSession>& session);
    // Throws AiRecoveryFieldError naming the field that fails.
    static std::optional<AiTaskSession> fromJson(const nlohmann::ordered_json& json);
};

// What the chat panel draws for one progress item.
enum class AiActivityLineState { running, failed, done };
struct AiActivityLineView {
    std::string text;
    AiActivityLineState state = AiActivityLineState::done;
    std::string tool, verb, preview;
    std::optional<std::string> error;
    std::vector<std::string> notes;
    static AiActivityLineView fromProgressItem(const AiProgressItem& item);
};

// Makes every change of a session; holds only its id source and clock.
class AiTaskOrchestrator {
  public:
    AiTaskOrchestrator(std::function<std::string()> newId = {},
                       std::function<DateTime()> clock = {});

    AiTaskSession start(std::string_view sourceSessionId, std::string_view userRequest) const;
    AiTaskSession transition(AiTaskSession session, AiTaskState state, std::string message,
                             AiProgressItemState itemState) const;
    AiTaskSession updateItem(AiTaskSession session, std::string key, std::string message,
                             AiProgressItemState itemState,
                             std::optional<std::string> details = std::nullopt,
                             std::optional<AiActivityLine> line = std::nullopt) const;
    AiTaskSession fail(AiTaskSession session, std::string_view message) const;
    AiTaskSession cancel(AiTaskSession session) const;

  private:
    std::function<std::string()> newId_;
    std::function<DateTime()> clock_;
};

// A random version-4 UUID.
std::string randomUuid();

}  // namespace kestrova::ai
