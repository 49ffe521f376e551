/*
 * Decides which model answers a reply and gathers what the run needs to know about it.
 * chooseChatRunModel settles the cloud question first, then takes the model from the Ollama list
 * or the catalogue. Only an on-device run over the gemmaPlugin bridge goes on to resolveChatModel,
 * which checks the files and may swap in an earlier catalogue entry. The device's context size is
 * looked up last, because it has to match the model finally chosen. Refusals leave as exceptions,
 * while an Ollama listing that throws does not.
 */
#include "features/ai/chat/services/ai_chat_model_resolution.h"

#include <algorithm>

namespace kestrova::ai {
namespace {

bool startsWithOllama(const std::string& id) {
    return id.rfind(kOllamaIdPrefix, 0) == 0;
}

// Blank text gives an empty string, so an id of spaces is looked up like a missing one.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string LocalChatModelResolution::notice() const {
    return requested.displayName + " " + integrityStatusPhrase(integrity) + "; using " +
           resolved.displayName + " for this reply.";
}

// Asks for the requested entry's status first and walks the catalogue only when that is not ready.
// With entries A, B, C and C requested, the checks run C, B, A and stop at the first ready one.
// The result keeps C's own status even when B is used, since notice() words the reason from it.
Task<LocalChatModelResolution> resolveChatModel(ModelIntegrityCheck check, std::string modelId,
                                                std::vector<LocalChatModel> catalog) {
    const std::string id = trimmed(modelId);
    const auto entry = std::find_if(catalog.begin(), catalog.end(),
                                    [&](const LocalChatModel& m) { return m.id == id; });
    LocalChatModel requested = chatModelForId(id);
    // The passed catalogue's entry wins over the one chatModelForId found, so its values are the
    // ones handed back.
    if (entry != catalog.end()) {
        requested = *entry;
    }
    const LocalModelIntegrityStatus integrity = co_await check(requested.id);
    if (integrity == LocalModelIntegrityStatus::ready) {
        co_return LocalChatModelResolution{requested, requested, integrity};
    }
    const auto position = std::find_if(catalog.begin(), catalog.end(),
                                       [&](const auto& m) { return m.id == requested.id; });
    // Nothing stands before the first entry, and an entry outside this catalogue has no neighbours
    // to try.
    if (position == catalog.end() || position == catalog.begin()) {
        throw LocalModelUnavailableException(requested, integrity);
    }
    // The catalogue lists smaller alternatives first: walk back from the nearest.
    for (auto it = position; it != catalog.begin();) {
        // Stepping back before the check skips the requested entry, already checked, and still
        // reaches the first: from index 2 it checks 1, then 0.
        --it;
        if (co_await check(it->id) == LocalModelIntegrityStatus::ready) {
            co_return LocalChatModelResolution{requested, *it, integrity};
        }
    }
    throw LocalModelUnavailableException(requested, integrity);
}

Task<LocalChatModelResolution> resolveChatModel(ModelIntegrityCheck check, std::string modelId) {
    Task<LocalChatModelResolution> resolving =
        resolveChatModel(std::move(check), std::move(modelId), localChatModelCatalog());
    co_return co_await std::move(resolving);
}

LocalChatModel ollamaChatModelFor(const std::vector<OllamaModelInfo>& models,
                                  const std::string& modelId,
                                  const std::optional<std::string>& /*endpoint*/) {
    // An id without the prefix is taken as the bare name; the comparison below is exact, including
    // case.
    const std::string name =
        startsWithOllama(modelId) ? modelId.substr(std::string(kOllamaIdPrefix).size()) : modelId;
    for (const OllamaModelInfo& info : models) {
        if (info.name == name) {
            return info.toChatModel();
        }
    }
    OllamaModelInfo bare;
    bare.name = name;
    return bare.toChatModel();
}

Task<LocalChatModel> ollamaChatModel(OllamaModelListing listing, std::string modelId,
                                     std::optional<std::string> endpoint) {
    std::vector<OllamaModelInfo> models;
    if (listing) {
        try {
            models = co_await listing();
        } catch (...) {
            // An unreachable server still gives a model for the id, decided without its list.
            models.clear();
        }
    }
    co_return ollamaChatModelFor(models, modelId, endpoint);
}

Task<ChatRunModelChoice> chooseChatRunModel(ChatRunModelSources sources, std::string modelId) {
    ChatRunModelChoice choice;
    // An unset hook counts as no cloud AI, which leaves cloudModel null.
    if (sources.cloudAiAvailable && sources.cloudAiAvailable()) {
        choice.cloudModel = cloudChatModelForId(modelId);
    }
    // Must come before the catalogue lookup: a cloud id without a usable cloud model would
    // otherwise end up on the default on-device entry.
    if (isCloudChatModelId(modelId) && choice.cloudModel == nullptr) {
        throw AiChatModelChoiceError(sources.cloudAccessMessage
                                         ? sources.cloudAccessMessage(modelId)
                                         : std::string("Cloud AI is unavailable."));
    }
    choice.isOllama = startsWithOllama(modelId);
    if (choice.isOllama) {
        std::optional<std::string> endpoint =
            sources.ollamaEndpoint ? sources.ollamaEndpoint() : std::nullopt;
        Task<LocalChatModel> ollama =
            ollamaChatModel(sources.ollamaModels, modelId, std::move(endpoint));
        choice.model = co_await std::move(ollama);
    } else {
        const std::vector<LocalChatModel> catalog =
            sources.catalog ? sources.catalog() : localChatModelCatalog();
        const std::string id = trimmed(modelId);
        const auto entry = std::find_if(catalog.begin(), catalog.end(),
                                        [&](const LocalChatModel& m) { return m.id == id; });
        // Final for a cloud run or another kind of bridge; the gemmaPlugin branch below replaces
        // it with the resolved entry.
        choice.model = entry != catalog.end() ? *entry : defaultLocalChatModel();
    }
    if (choice.cloudModel == nullptr && !choice.isOllama) {
        const std::optional<LocalAiBridgeKind> kind =
            sources.bridgeKind ? sources.bridgeKind() : std::nullopt;
        if (!kind) {
            throw AiChatModelChoiceError("On-device AI is not set up on this device.");
        }
        if (*kind == LocalAiBridgeKind::gemmaPlugin) {
            std::vector<LocalChatModel> catalog =
                sources.catalog ? sources.catalog() : localChatModelCatalog();
            Task<LocalChatModelResolution> resolving =
                resolveChatModel(sources.integrityCheck, modelId, std::move(catalog));
            LocalChatModelResolution resolution = co_await std::move(resolving);
            choice.model = resolution.resolved;
            // Read after the await, so a stop during the file checks still counts. It silences the
            // fallback's message and refresh, but the resolved model is kept.
            const bool stopped = sources.stopped && sources.stopped();
            if (resolution.isFallback() && !stopped) {
                if (sources.recordFallback) {
                    sources.recordFallback(
                        "Using " + resolution.resolved.displayName + " fallback",
                        resolution.notice() +
                            " Your saved AI choice was not changed; retry its download in chat "
                            "settings.");
                }
                // The requested model is refreshed, not the one in use, as it is the one whose
                // files were not ready.
                if (sources.refreshModel) {
                    sources.refreshModel(resolution.requested.id);
                }
            }
            choice.resolution = std::move(resolution);
        }
    }
    // Matched against the final model: after a fallback from C to B this is B's window. It stays
    // empty when the decisions are not loaded or do not list the model.
    choice.deviceContextSize.reset();
    if (sources.decisions) {
        if (const auto decisions = sources.decisions()) {
            for (const LocalModelCompatibilityDecision& decision : *decisions) {
                if (decision.spec.id == choice.model.id) {
                    choice.deviceContextSize = decision.contextTokens;
                    break;
                }
            }
        }
    }
    co_return choice;
}

}  // namespace kestrova::ai
