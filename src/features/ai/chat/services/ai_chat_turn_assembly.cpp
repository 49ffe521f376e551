/*
 * Builds what the harness needs for one chat turn, either from the facts of a new message or from
 * a saved checkpoint. For a new turn, turnInputsOf() gathers the inputs for preparation, and
 * newHarnessTurn() joins the prepared budget and reasoning choices with the chat's facts. For a
 * saved turn, the last three functions read the request and the execution state back out of the
 * checkpoint. The functions keep no state between calls.
 */
#include "features/ai/chat/services/ai_chat_turn_assembly.h"

#include "core/text/whitespace.h"
#include "features/ai/harness/common/ai_thinking.h"

namespace kestrova::ai {

std::vector<AiTurnImage> turnImagesOf(const std::vector<AiChatFactImage>& images) {
    std::vector<AiTurnImage> out;
    out.reserve(images.size());
    for (const auto& image : images) {
        out.push_back({image.label, image.bytes, image.mimeType});
    }
    return out;
}

std::vector<AiTurnMessage> turnMessagesOf(const std::vector<AiChatFactMessage>& history) {
    std::vector<AiTurnMessage> out;
    out.reserve(history.size());
    for (const auto& message : history) {
        out.push_back({message.role, message.content, message.providerStateJson,
                       turnImagesOf(message.images)});
    }
    return out;
}

// The history here carries role and content only; images and provider state travel through
// turnMessagesOf() instead.
AiTurnInputs turnInputsOf(const AiChatTurnFacts& facts, const std::string& text,
                          std::optional<AiCloudTurnModel> cloudModel, const AiTurnModel& model,
                          std::optional<int> deviceContextSize) {
    AiTurnInputs inputs;
    inputs.message = text;
    for (const auto& message : facts.history) {
        inputs.history.push_back({message.role, message.content});
    }
    inputs.cloudModel = std::move(cloudModel);
    inputs.localModel = model;
    inputs.requestedContextTokens = deviceContextSize;
    inputs.hasAttachments = facts.hasAttachments;
    if (facts.thinkingLevel) {
        inputs.thinkingLevel = tryParseThinkingLevel(*facts.thinkingLevel);
    }
    return inputs;
}

AiSummaryLimits chatSummaryLimits(bool cloud, const AiTurnModel& model) {
    return cloud ? kCloudSummaryLimits : summaryLimitsFor(model);
}

// A cloud turn gets the full tier whatever the model. On a device the tier follows the rating of
// the option chosen for thinking on or off, so one model can get different tiers.
AiHarnessTier chatHarnessTier(bool cloud, const AiTurnModel& model, bool thinking) {
    if (cloud) {
        return AiHarnessTier::full;
    }
    return harnessTierFor(AiThinkingOptions::forModel(model).optionForThinking(thinking).rating,
                          true);
}

namespace {

// Blank settings count as not given: "  Be brief " becomes "Be brief", while "   " becomes none.
std::optional<std::string> trimmedOrNone(const std::string& value) {
    const std::string trimmed(text::trim(value));
    return trimmed.empty() ? std::nullopt : std::optional(trimmed);
}

}  // namespace

AiHarnessTurn newHarnessTurn(const AiChatNewTurnParts& parts) {
    // The facts must be set; they are dereferenced without a check.
    const AiChatTurnFacts& facts = *parts.facts;
    AiHarnessTurn turn;
    turn.prompt = parts.text;
    turn.attachmentContext = facts.attachmentContext;
    turn.images = turnImagesOf(facts.images);
    turn.history = parts.scopedHistory;
    // The context thoughts become the editable notes below, so their presence turns tools on even
    // when the prepared budget has them off. Without them the budget is used as prepared.
    turn.runtimeBudget = parts.contextThoughtIds.empty() || parts.prepared.budget.toolsEnabled
                             ? parts.prepared.budget
                             : parts.prepared.budget.withToolsEnabled();
    turn.executionProfile = parts.prepared.executionProfile;
    turn.temperature = 0.7;
    turn.reasoning = parts.prepared.onDeviceThinking;
    turn.reasoningEffort = parts.prepared.reasoningEffort;
    turn.startAt(parts.now);
    turn.summaryLimits = chatSummaryLimits(parts.cloud, parts.model);
    turn.conversationId = parts.conversationId;
    turn.preferredName = trimmedOrNone(facts.preferredName);
    turn.customInstruction = trimmedOrNone(facts.systemPrompt);
    turn.openNoteIds = parts.openNoteIds;
    turn.editableNoteIds.assign(parts.contextThoughtIds.begin(), parts.contextThoughtIds.end());
    turn.openFolderId = parts.openFolderId;
    // Uses the same thinking flag as turn.reasoning, so the tier is rated for the mode the turn
    // runs in.
    turn.harnessTier = chatHarnessTier(parts.cloud, parts.model, parts.prepared.onDeviceThinking);
    return turn;
}

AiHarnessTurn restoredHarnessTurn(const AiTurnCheckpoint& checkpoint,
                                  std::vector<AiTurnMessage> scopedHistory) {
    // A checkpoint without a request is read as an empty object instead of dereferencing nothing.
    AiHarnessTurn turn =
        AiHarnessTurn::fromJson(checkpoint.request() ? *checkpoint.request() : Json::object());
    // Replaces the history saved in the request; the other fields stay as the checkpoint had them.
    turn.history = std::move(scopedHistory);
    return turn;
}

std::vector<AiTurnMessage> savedHistoryOf(const AiTurnCheckpoint& checkpoint) {
    return AiHarnessTurn::fromJson(checkpoint.request() ? *checkpoint.request() : Json::object())
        .history;
}

std::optional<Json> restartExecutionOf(const AiTurnCheckpoint& checkpoint) {
    const FrozenJson& execution = checkpoint.executionState();
    // No state and an empty object {} both mean there is nothing to restart from. Other values,
    // even an empty array, are returned as they are.
    if (!execution || (execution->is_object() && execution->empty())) {
        return std::nullopt;
    }
    return *execution;
}

}  // namespace kestrova::ai
