/*
 * Works out what the AI settings show and what they save, as functions of the values passed in.
 * effectiveChatModelId first turns the saved id into one that can be shown; settingsModelSection,
 * settingsSaveEnabled and savedChatSettings then take that id. settingsContent chooses between
 * loading, form and unavailable. Ids fall into three kinds, own server, cloud and on-device, and
 * only the on-device kind depends on a download state.
 */
#include "features/ai/chat/services/ai_chat_settings_draft.h"

#include "features/ai/chat/services/ai_chat_composer_state.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/runtime/services/model_status_texts.h"

#include <functional>
#include <string_view>

namespace kestrova::ai {

namespace {

using Level = LocalModelCompatibilityLevel;

// The pointer leads into the caller's vector, so it holds only while that vector is unchanged;
// null when nothing matches.
const LocalModelCompatibilityDecision* firstDecision(
    const std::vector<LocalModelCompatibilityDecision>& decisions,
    const std::function<bool(const LocalModelCompatibilityDecision&)>& match) {
    for (const auto& d : decisions) {
        if (match(d))
            return &d;
    }
    return nullptr;
}

}  // namespace

// Keeps the current id where it can and otherwise picks a replacement in a fixed order: the
// default model if not unsupported, the first recommended one, then the first not unsupported. If
// the saved id is gone, the default is unsupported and the rest are one merely supported and one
// recommended entry, the recommended one wins even when listed later.
std::string effectiveChatModelId(const std::string& currentId,
                                 const std::vector<LocalModelCompatibilityDecision>& decisions,
                                 bool cloudAvailable) {
    if (cloudAvailable && isCloudChatModelId(currentId))
        return currentId;
    // A model of the user's own server is theirs to change: never swapped for another here.
    if (isOwnServerModelId(currentId))
        return currentId;
    // A listed model stays even when unsupported, so the section can give the reason instead of
    // silently showing another model.
    if (firstDecision(decisions, [&](const auto& d) { return d.spec.id == currentId; }))
        return currentId;
    const auto* found = firstDecision(decisions, [](const auto& d) {
        return d.spec.id == kDefaultChatModelId && d.level != Level::unsupported;
    });
    if (!found)
        found =
            firstDecision(decisions, [](const auto& d) { return d.level == Level::recommended; });
    if (!found)
        found =
            firstDecision(decisions, [](const auto& d) { return d.level != Level::unsupported; });
    if (found)
        return found->spec.id;
    if (cloudAvailable)
        return kDefaultCloudChatModelId;
    // Here each decision left is unsupported; the first still gives the form a model to describe.
    return decisions.empty() ? std::string(kDefaultChatModelId) : decisions.front().spec.id;
}

AiChatModelSettings builtInChatSettings() {
    return AiChatModelSettings{};
}

// The effective id replaces the draft's own, so a replacement shown in the settings is what gets
// saved. Fields not passed separately come from the draft.
AiChatModelSettings savedChatSettings(const AiChatModelSettings& draft,
                                      const std::string& effectiveId,
                                      const std::string& instructions,
                                      const std::string& preferredName) {
    AiChatModelSettings out = draft;
    out.chatModelId = effectiveId;
    out.systemPrompt = instructions;
    out.preferredName = preferredName;
    return out;
}

AiSettingsContent settingsContent(const std::vector<LocalModelCompatibilityDecision>& decisions,
                                  bool catalogueEmpty, bool cloudAvailable) {
    // No decisions while the catalogue has entries means they are still to come. This is tested
    // before cloud access, so even a cloud user sees loading first.
    if (decisions.empty() && !catalogueEmpty)
        return AiSettingsContent::loading;
    if (!decisions.empty() || cloudAvailable)
        return AiSettingsContent::form;
    return AiSettingsContent::unavailable;
}

// Own-server and cloud models return early, without download fields. An on-device model gets a
// description from its decision, then either a delete label or the download block.
AiSettingsModelSection settingsModelSection(
    const std::string& effectiveId, const std::vector<LocalModelCompatibilityDecision>& decisions,
    const AiPricing& pricing, const LocalModelDownloadState& download,
    const std::optional<std::string>& serverAddress) {
    AiSettingsModelSection s;
    if (isOwnServerModelId(effectiveId)) {
        s.server = true;
        s.modelId = effectiveId;
        s.modelName = effectiveId.substr(std::string_view(kOwnServerIdPrefix).size());
        s.description = serverAddress
                            ? s.modelName + " runs on your Ollama server at " + *serverAddress + "."
                            : "Enter your Ollama server's address under Own server "
                              "to chat with " +
                                  s.modelName + ".";
        return s;
    }
    if (const CloudChatModel* cloud = cloudChatModelForId(effectiveId)) {
        s.cloud = true;
        s.modelId = cloud->id;
        s.modelName = cloud->displayName;
        if (auto entry = cloudModelEntry(cloud->id))
            s.description = cloudModelSubtitle(*entry, pricing);
        s.enclaveLine = cloud->attestedEnclave && cloud->verifiable;
        return s;
    }
    // The section takes its id from the entry found, which may differ from the id passed in when
    // the catalogue does not know that one.
    const LocalChatModel local = chatModelForId(effectiveId);
    s.modelId = local.id;
    s.modelName = local.displayName;
    const auto* decision =
        firstDecision(decisions, [&](const auto& d) { return d.spec.id == local.id; });
    // True only with a decision present, which is what allows the description below to read its
    // context size.
    const bool usable = decision && decision->level != Level::unsupported;
    const std::string reason = decision && !decision->reason.empty()
                                   ? decision->reason
                                   : local.displayName + " is not offered on this device.";
    if (!usable) {
        // The reason stands once, as the section's line; the download block names no reason.
        s.description = reason;
    } else {
        std::string label = local.displayName;
        if (local.family)
            label += ", powered by " + *local.family;
        // The fixed part plus the cache for the whole context. The cast comes before the
        // multiplication because the product can pass 32 bits: 131072 tokens at 50000 bytes make
        // 6553600000.
        const std::int64_t memory =
            local.memoryBaseBytes +
            static_cast<std::int64_t>(decision->contextTokens) * local.kvCacheBytesPerToken;
        s.description = label + " · " + local.rating.intelligenceLabel() + " · " +
                        formatModelBytes(local.fileSizeBytes) + " download • " +
                        formatModelBytes(memory) + " estimated memory • " +
                        std::to_string(decision->contextTokens / 1024) + "K context · " +
                        (local.supportsImages ? "Text and images" : "Text only");
    }
    using Status = LocalModelDownloadStatus;
    // Checked without regard to usable, so files already on disk can be deleted even where the
    // model is not supported.
    if (download.status == Status::ready) {
        s.deleteLabel = "Delete download · " + formatModelBytes(local.fileSizeBytes);
        return s;
    }
    s.downloadBlock = true;
    const std::string& name = local.displayName;
    switch (download.status) {
        case Status::downloading:
            s.statusText = "Downloading " + name + "… " + std::to_string(download.percent) + "%";
            // The bar takes a fraction: 45 percent becomes 0.45. Dividing by 100.0 keeps it from
            // being cut to zero.
            s.progress = download.percent / 100.0;
            s.progressRunning = true;
            s.cancelOffered = true;
            break;
        // Runs without a fraction of its own and offers no cancel, unlike downloading.
        case Status::verifying:
            s.statusText = "Verifying " + name + "…";
            s.progressRunning = true;
            break;
        case Status::error:
            s.statusText = download.message && !download.message->empty()
                               ? *download.message
                               : "The download failed. Try again.";
            break;
        default:
            // An unusable model gets no line here, as its description already says why.
            if (usable)
                s.statusText =
                    partialDownloadNote(download).value_or(name + " is not installed yet.");
            break;
    }
    if (!usable)
        s.downloadLabel = "Unavailable on this device";
    else
        s.downloadLabel = download.status == Status::error ? "Retry download" : "Download " + name;
    // A failed download can be started again; one that is running, being verified or still being
    // checked cannot.
    s.downloadEnabled = usable && download.status != Status::downloading &&
                        download.status != Status::verifying && download.status != Status::checking;
    return s;
}

// An on-device choice can be saved as soon as its download runs, not only once it is ready. A
// failed or missing download blocks saving.
bool settingsSaveEnabled(const std::string& effectiveId, const LocalModelDownloadState& download,
                         bool serverSet) {
    if (isCloudChatModelId(effectiveId))
        return true;
    if (isOwnServerModelId(effectiveId))
        return serverSet;
    using Status = LocalModelDownloadStatus;
    return download.status == Status::ready || download.status == Status::downloading ||
           download.status == Status::verifying;
}

bool isOwnServerModelId(const std::string& id) {
    // The bare prefix names no model and does not count, so stripping the prefix elsewhere leaves
    // at least one character.
    return id.starts_with(kOwnServerIdPrefix) &&
           id.size() > std::string_view(kOwnServerIdPrefix).size();
}

// Blank counts as valid because it means no server is set; isServerAddressGiven is the test that
// also demands an address. The scheme must be lowercase http or https.
bool isValidOllamaAddress(const std::string& address) {
    const auto first = address.find_first_not_of(" \t");
    if (first == std::string::npos)
        return true;
    const std::string a = address.substr(first, address.find_last_not_of(" \t") - first + 1);
    std::size_t hostStart = 0;
    if (a.rfind("http://", 0) == 0)
        hostStart = 7;
    else if (a.rfind("https://", 0) == 0)
        hostStart = 8;
    else
        return false;
    const std::string rest = a.substr(hostStart);
    const std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.front() == ':' || host.find('@') != std::string::npos)
        return false;
    // The ends are already trimmed of spaces and tabs, so this catches whitespace inside the
    // address and line breaks at its end.
    return a.find_first_of(" \t\r\n") == std::string::npos;
}

bool isServerAddressGiven(const std::string& address) {
    return address.find_first_not_of(" \t\r\n") != std::string::npos &&
           isValidOllamaAddress(address);
}

// An unknown size gives the dialog, and so does a side exactly at the limit.
bool settingsShownAsPage(std::optional<double> shortestSide) {
    return shortestSide && *shortestSide < kSettingsDialogMinSide;
}

}  // namespace kestrova::ai
