/*
 * Turns the progress items of a running task into the steps a reply keeps, and words the request
 * summary. reasoningStepsOf takes a session's items, drops those visibleProgressItems rejects and
 * maps the rest one by one through reasoningStepOf, so the steps keep the items' order. The
 * functions hold no changing state and leave their input as it is.
 */
#include "features/ai/chat/services/ai_reply_progress.h"

#include <array>
#include <string_view>

#include "core/text/case.h"

namespace kestrova::ai {

namespace {

// An item key equal to the wire name of a task state marks one of the task's own state lines. A
// state absent from this list would have its lines shown as ordinary steps, so the list has to
// grow with the enum.
bool isTaskStateKey(std::string_view key) {
    static constexpr std::array<AiTaskState, 15> kStates{
        AiTaskState::idle,
        AiTaskState::parsingRequest,
        AiTaskState::resolvingScope,
        AiTaskState::retrievingCandidates,
        AiTaskState::expandingRelatedContext,
        AiTaskState::readingSelectedNotes,
        AiTaskState::extractingFindings,
        AiTaskState::compactingEvidence,
        AiTaskState::synthesizingDraft,
        AiTaskState::previewReady,
        AiTaskState::awaitingUserInput,
        AiTaskState::applyingChanges,
        AiTaskState::done,
        AiTaskState::failed,
        AiTaskState::cancelled,
    };
    for (const AiTaskState state : kStates) {
        if (taskStateWireName(state) == key) {
            return true;
        }
    }
    return false;
}

bool isWorkingTool(const std::string& tool) {
    return tool == "start" || tool == "model" || tool == "answer";
}

}  // namespace

std::vector<AiProgressItem> visibleProgressItems(const std::vector<AiProgressItem>& items,
                                                 bool showDebugDetails) {
    std::vector<AiProgressItem> visible;
    for (const auto& item : items) {
        if (item.state == AiProgressItemState::pending) {
            continue;
        }
        // A failed start, model or answer line stays visible even without debug details, so its
        // error is not lost.
        if (!showDebugDetails && item.state != AiProgressItemState::failed && item.line &&
            isWorkingTool(item.line->tool)) {
            continue;
        }
        if (item.line || (!isTaskStateKey(item.key) && item.key != "model_plan" &&
                          item.key != "runtime_status")) {
            visible.push_back(item);
        }
    }
    return visible;
}

AiReasoningStep reasoningStepOf(const AiProgressItem& item) {
    AiReasoningStep step;
    step.label = item.message;
    step.details = item.details;
    step.failed = item.state == AiProgressItemState::failed;
    if (item.line) {
        step.tool = item.line->tool;
        step.verb = item.line->verb;
        step.preview = item.line->preview;
        step.ms = item.line->elapsedMs;
        step.error = item.line->error;
        step.notes = item.line->notes;
    }
    return step;
}

std::vector<AiReasoningStep> reasoningStepsOf(const std::optional<AiTaskSession>& session) {
    std::vector<AiReasoningStep> steps;
    if (!session) {
        return steps;
    }
    // The default showDebugDetails of true applies here, so the steps include start, model and
    // answer lines.
    for (const auto& item : visibleProgressItems(session->progressItems)) {
        steps.push_back(reasoningStepOf(item));
    }
    return steps;
}

std::string requestSummary(const std::string& prompt, bool searchesNotes, bool thinksDeeply) {
    std::string text = std::string("Local memory: ") +
                       (searchesNotes ? "searching automatically" : "not needed") + ".";
    text += std::string(" Deliberate reasoning: ") +
            (thinksDeeply ? "enabled automatically" : "not needed") + ".";
    if (!searchesNotes && !thinksDeeply) {
        return text + " Simple prompt.";
    }
    // The first match decides the closing sentence. "Sort my notes" with note search on and deep
    // reasoning off ends in "Local-note intent detected."; a prompt with neither word and no deep
    // reasoning gets no closing sentence.
    const std::string lower = text::toLower(prompt);
    if (lower.find("kestrova") != std::string::npos) {
        text += " App/domain entity detected.";
    } else if (lower.find("my notes") != std::string::npos ||
               lower.find("note") != std::string::npos) {
        text += " Local-note intent detected.";
    } else if (thinksDeeply) {
        text += " Complex task detected.";
    }
    return text;
}

}  // namespace kestrova::ai
