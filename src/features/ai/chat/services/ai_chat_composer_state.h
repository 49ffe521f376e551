// What the composer's controls show for the conversation's state: the model choices it offers,
// the send button by state, the attach button, the attachment chips, and the thinking options of
// the chosen model. Headless so the tables are checked without a display.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/ai/chat/models/ai_chat_drop_hint.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/harness/common/ai_execution_profile.h"
#include "features/ai/harness/common/ai_model_choices.h"
#include "features/ai/harness/common/ai_runtime_budget.h"
#include "features/ai/runtime/models/device_profile.h"
#include "features/ai/runtime/ollama/ollama_model_info.h"

namespace kestrova::ai {

inline constexpr const char* kVoiceUnsupportedMessage =
    "Voice transcription is not supported on Linux yet.";
inline constexpr const char* kMessageHint = "Message…";
inline constexpr const char* kDropThoughtPill = "Drop to add thought context";
inline constexpr const char* kDropImagesPill = "Drop images to attach";

// The turn engine's view of a catalogue model at a context size.
AiTurnModel turnModelOf(const LocalChatModel& model, int contextTokens = 0);
// The picker's entries: the decisions' models (only the installed ones when a set is given),
// then, with cloud AI, the cloud table's models the price list keeps.
std::vector<AiModelChoice> chatModelChoices(
    bool cloudAvailable, const std::vector<LocalModelCompatibilityDecision>& decisions,
    const AiPricing& pricing, const std::optional<std::set<std::string>>& installedIds);
// The own server's part of the model menu: the line naming the server, why it lists nothing
// (not running, no models, still asking) and its models as entries.
struct AiServerModelsState {
    std::string label;
    std::optional<std::string> message;
    std::vector<AiModelChoice> choices;
};
// The server's listing as the container holds it: the models, a failure's text, or neither
// while the server is still asked. A chosen "ollama:" id the listing lacks keeps an entry, so
// the bar still names the chat's model.
AiServerModelsState serverModelsState(const std::string& endpoint,
                                      const std::vector<OllamaModelInfo>* models,
                                      const std::optional<std::string>& failure,
                                      const std::string& chosenId);
// A cloud model as the picker reads it.
std::optional<AiCloudModelEntry> cloudModelEntry(const std::string& id);
// The cloud model's own options, else the on-device model's.
AiThinkingOptions chatThinkingOptions(const std::string& modelId, bool cloudAvailable,
                                      const LocalChatModel& effectiveModel);

struct CloudChatModel;

// The profile the unsent text would run with: deep when it is not blank, asks for careful work and
// the model can think; grounded otherwise.
AiExecutionProfile composerProfile(const std::string& text, bool hasAttachments, bool modelThinks);
// The budget of the next turn: the cloud model's, else the on-device model's at the context size
// its compatibility decision gives (0: the catalogue's).
AiRuntimeBudget composerBudget(const LocalChatModel& effective, int decisionContext,
                               const CloudChatModel* cloud, AiExecutionProfile profile);

enum class AiSendButtonMode { stop, stopAndTranscribe, transcribing, dictate, send };
struct AiSendButtonState {
    AiSendButtonMode mode = AiSendButtonMode::send;
    std::string tooltip;
    std::string icon;
    bool enabled = true;
};
struct AiComposerFacts {
    bool replyRuns = false;
    bool recording = false;
    bool transcribing = false;
    std::string text{};
    int attachmentCount = 0;
    // The effective model's name when it reads text only (and the choice is not a cloud model).
    std::optional<std::string> textOnlyModel{};
};
AiSendButtonState sendButtonState(const AiComposerFacts& facts);

struct AiAttachButtonState {
    std::string tooltip;
    bool enabled = true;
};
AiAttachButtonState attachButtonState(const AiComposerFacts& facts);

// "Image: photo.png", "Thought draft: Plan".
std::string attachmentChipLabel(const AiIngestedAttachment& attachment);

}  // namespace kestrova::ai
