/*
 * Works out what the chat composer offers and how a draft would run: model choices, thinking
 * options, execution profile, token budget and the state of its buttons. Local and cloud models
 * are first brought into common forms and merged by aiModelChoices, while models of the user's own
 * server become choices directly. Nothing is remembered between calls, so a caller has to ask
 * again whenever its facts change.
 */
#include "features/ai/chat/services/ai_chat_composer_state.h"

#include <algorithm>
#include <string_view>

#include "features/ai/chat/application/ai_chat_cloud_turn_model.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/cloud/models/cloud_runtime_policy.h"
#include "features/ai/harness/common/ai_turn_planner.h"

namespace kestrova::ai {

// A positive `contextTokens` replaces the model's own window: 8192 over a model's 4096 gives 8192,
// while 0 keeps 4096.
AiTurnModel turnModelOf(const LocalChatModel& model, int contextTokens) {
    AiTurnModel m;
    m.id = model.id;
    m.displayName = model.displayName;
    m.contextTokens = contextTokens > 0 ? contextTokens : model.contextTokens;
    m.maxContextTokens = model.maxContextTokens;
    m.maxOutputTokens = model.maxOutputTokens;
    m.supportsThinking = model.supportsThinking;
    m.thinkingOptional = model.thinkingOptional;
    m.supportsImages = model.supportsImages;
    m.rating = model.rating;
    m.ratingWithoutThinking = model.ratingWithoutThinking;
    // A size that is not positive stays unset, so an unknown size does not pass for a real one.
    if (model.parameterBillions > 0)
        m.parameterBillions = model.parameterBillions;
    return m;
}

// An id that is not among the cloud models gives no entry, which lets callers pass any model id.
std::optional<AiCloudModelEntry> cloudModelEntry(const std::string& id) {
    const CloudChatModel* cloud = cloudChatModelForId(id);
    if (cloud == nullptr)
        return std::nullopt;
    AiCloudModelEntry e;
    e.id = cloud->id;
    e.shortName = cloud->shortName;
    e.displayName = cloud->displayName;
    e.modelLabel = cloud->modelLabel;
    // There is no default case, so a compiler that checks enum switches can point here when an
    // icon is added. The circle leaves `icon` at its default.
    switch (cloud->icon) {
        case CloudModelIcon::roundedSun:
            e.icon = "weather-clear-symbolic";
            break;
        case CloudModelIcon::roundedLock:
            e.icon = "changes-prevent-symbolic";
            break;
        case CloudModelIcon::circle:
            break;
    }
    e.debugOnly = cloud->debugOnly;
    e.modelKey = cloud->modelKey;
    e.defaultCreditWeight = cloud->defaultCreditWeightBps;
    if (auto turn = cloudTurnModelFor(cloud->id))
        e.thinking = turn->thinking;
    e.disclosure = {cloud->providerName, cloud->attestedEnclave
                                             ? AiProviderAssurance::attestedEnclave
                                             : AiProviderAssurance::standard};
    return e;
}

namespace {

// `label` is the name as the server gives it and `name` the display name. The endpoint stands in
// the disclosure where a cloud entry has its provider.
AiModelChoice serverChoice(const OllamaModelInfo& info, const std::string& endpoint) {
    const LocalChatModel model = info.toChatModel();
    AiModelChoice c;
    c.id = model.id;
    c.label = info.name;
    c.name = model.displayName;
    c.sizeLabel = info.parameterSize.value_or("");
    c.kind = AiModelChoiceKind::server;
    c.rating = model.rating;
    c.disclosure = {endpoint, AiProviderAssurance::selfHosted};
    c.supportsImages = model.supportsImages;
    return c;
}

}  // namespace

// `models` has three readings: a list, even an empty one, means the server answered; null with a
// failure shows that failure; null without one means the answer is still awaited. A list wins over
// a failure.
AiServerModelsState serverModelsState(const std::string& endpoint,
                                      const std::vector<OllamaModelInfo>* models,
                                      const std::optional<std::string>& failure,
                                      const std::string& chosenId) {
    AiServerModelsState state;
    state.label = "Your Ollama server · " + endpoint;
    if (models) {
        for (const auto& info : *models)
            state.choices.push_back(serverChoice(info, endpoint));
        if (models->empty())
            state.message = "This server has no models yet. Pull one with `ollama pull <name>`.";
    } else if (failure) {
        state.message = *failure;
    } else {
        state.message = "Asking the server for its models…";
    }
    // The chosen server model stays in the list while the server is still being asked, has failed
    // or no longer names it. For "ollama:abc" the prefix is cut off and a choice is built from the
    // name "abc" alone.
    if (chosenId.starts_with("ollama:")) {
        const bool listed = std::any_of(state.choices.begin(), state.choices.end(),
                                        [&](const AiModelChoice& c) { return c.id == chosenId; });
        if (!listed) {
            OllamaModelInfo info;
            info.name = chosenId.substr(std::string_view("ollama:").size());
            state.choices.push_back(serverChoice(info, endpoint));
        }
    }
    return state;
}

std::vector<AiModelChoice> chatModelChoices(
    bool cloudAvailable, const std::vector<LocalModelCompatibilityDecision>& decisions,
    const AiPricing& pricing, const std::optional<std::set<std::string>>& installedIds) {
    std::vector<AiModelDecision> local;
    for (const auto& d : decisions) {
        AiModelDecision m;
        m.model = turnModelOf(d.spec, d.contextTokens);
        // Unlisted and unsupported models are passed on with their flags instead of being dropped
        // here, so aiModelChoices sees every decision.
        m.offered = d.listed;
        m.unsupported = d.level == LocalModelCompatibilityLevel::unsupported;
        local.push_back(std::move(m));
    }
    std::vector<AiCloudModelEntry> cloud;
    for (const auto& model : cloudChatModels()) {
        if (auto entry = cloudModelEntry(model.id))
            cloud.push_back(std::move(*entry));
    }
    return aiModelChoices(cloudAvailable, local, cloud, pricing, installedIds);
}

AiThinkingOptions chatThinkingOptions(const std::string& modelId, bool cloudAvailable,
                                      const LocalChatModel& effectiveModel) {
    // The cloud options apply only while the cloud is available and knows the id; in the other
    // cases the effective local model decides.
    if (cloudAvailable) {
        if (auto turn = cloudTurnModelFor(modelId))
            return turn->thinking;
    }
    return AiThinkingOptions::forModel(turnModelOf(effectiveModel));
}

// The deep profile needs a draft that is not blank, a model that thinks, and a planned turn that
// prefersThoroughTurn accepts. The first two are tested first, so the planner does not run without
// them.
AiExecutionProfile composerProfile(const std::string& text, bool hasAttachments, bool modelThinks) {
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos || !modelThinks)
        return AiExecutionProfile::grounded;
    const AiTurnRequest plan = AiTurnPlanner{}.plan(text, {});
    return prefersThoroughTurn(text, hasAttachments, plan.needsNotes)
               ? AiExecutionProfile::deep
               : AiExecutionProfile::grounded;
}

AiRuntimeBudget composerBudget(const LocalChatModel& effective, int decisionContext,
                               const CloudChatModel* cloud, AiExecutionProfile profile) {
    // A cloud model sets its budget by its own policy, and the local model and its context are
    // then ignored.
    if (cloud)
        return CloudRuntimePolicy{*cloud}.budgetFor(profile);
    // A decision context of 16384 serves both as the model's window and as the requested size.
    // With 0 the model keeps its own window and nothing is requested.
    const std::optional<int> requested =
        decisionContext > 0 ? std::optional<int>(decisionContext) : std::nullopt;
    return AiRuntimeBudget::forModel(turnModelOf(effective, decisionContext), requested, profile);
}

namespace {

// Only ASCII white space counts as blank, the same set composerProfile tests; a no-break space
// counts as text.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

// The order of the tests is the priority: a running reply comes before recording, recording before
// transcribing, and the draft is looked at last. While a reply runs the button says "Stop" even
// with text typed.
AiSendButtonState sendButtonState(const AiComposerFacts& facts) {
    if (facts.replyRuns)
        return {AiSendButtonMode::stop, "Stop", "media-playback-stop-symbolic", true};
    if (facts.recording)
        return {AiSendButtonMode::stopAndTranscribe, "Stop and transcribe",
                "media-playback-stop-symbolic", true};
    // The one state in which the button is disabled.
    if (facts.transcribing)
        return {AiSendButtonMode::transcribing, "Transcribing…", "", false};
    // An attachment alone is enough to send, so dictation is offered only when there is neither
    // text nor attachment.
    if (blank(facts.text) && facts.attachmentCount == 0)
        return {AiSendButtonMode::dictate, "Dictate message", "audio-input-microphone-symbolic",
                true};
    return {AiSendButtonMode::send, "Send", "mail-send-symbolic", true};
}

// `textOnlyModel` holds the model's name when images can't be read, and that reason stays in the
// tooltip during a reply too. When something else disables the button, the tooltip remains "Add".
AiAttachButtonState attachButtonState(const AiComposerFacts& facts) {
    AiAttachButtonState s;
    s.tooltip = facts.textOnlyModel ? *facts.textOnlyModel + " reads text only" : "Add";
    s.enabled = !facts.textOnlyModel && !facts.replyRuns && !facts.recording && !facts.transcribing;
    return s;
}

// Any kind other than an image is labelled as a thought draft, so a new kind needs its own case
// here.
std::string attachmentChipLabel(const AiIngestedAttachment& attachment) {
    return std::string(attachment.kind == AiIngestedAttachmentKind::image ? "Image"
                                                                          : "Thought draft") +
           ": " + attachment.label;
}

}  // namespace kestrova::ai
