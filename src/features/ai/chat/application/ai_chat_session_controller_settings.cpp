// The controller's model settings: the cached value per conversation, the defaults of new
// chats, and their saves.
#include "features/ai/chat/application/ai_chat_session_controller.h"

#include "core/log/debug_log.h"
#include "features/ai/chat/services/ai_failure_messages.h"
#include "features/ai/cloud/models/cloud_chat_model.h"

namespace kestrova::ai {
namespace {

// Hands an empty change to the callable and returns it, so that a single field can be set inside a
// `copyWith` expression.
template <typename F>
AiChatModelSettingsChange change(F&& set) {
    AiChatModelSettingsChange result;
    set(result);
    return result;
}

}  // namespace

// With a conversation open this is its cached value, or the built-in values while nothing is
// cached for it; the user's defaults are not used there. They apply only when no conversation is
// open.
AiChatModelSettings AiChatSessionController::currentSettings() const {
    AiChatModelSettings settings = defaultSettings_;
    if (activeConversation()) {
        const auto it = settingsByConversation_.find(*conversationId_);
        settings = it == settingsByConversation_.end() ? AiChatModelSettings{} : it->second;
    }
    const bool localAllowed = !ports_.localModelsAllowed || ports_.localModelsAllowed();
    // The model is adjusted on a copy. The cached value keeps its own model until a setter stores
    // a result built from this method. An unset port means local models are allowed.
    return AiChatModelSettings::withAllowedModel(settings, localAllowed);
}

// Within a turn the fixed copy wins. The setters below read `currentSettings` instead, so a change
// made during a reply builds on the latest value and not on the turn's.
AiChatModelSettings AiChatSessionController::settings() const {
    return turnSettings_ ? *turnSettings_ : currentSettings();
}

// Changes memory only. Callers wrap it in `update` and start the save themselves.
void AiChatSessionController::storeSettings(const AiChatModelSettings& settings) {
    if (activeConversation()) {
        settingsByConversation_[*conversationId_] = settings;
    } else {
        defaultSettings_ = settings;
    }
}

// Makes the same choice as `storeSettings`, between the open conversation and the defaults. A
// failed save is logged and shown but not thrown, and the new value stays in memory.
Task<void> AiChatSessionController::saveSettingsOfCurrent(AiChatModelSettings settings) {
    if (activeConversation()) {
        co_await saveConversationSettings(*conversationId_, std::move(settings));
    } else if (ports_.settingsStore) {
        try {
            co_await ports_.settingsStore->saveDefaultChatSettings(std::move(settings));
        } catch (...) {
            diagnostic("Failed to save AI chat settings: " +
                       describeError(std::current_exception()));
            if (!disposed_) {
                notice("Failed to save AI settings.", true);
            }
        }
    }
}

// Takes effect at once and saves in the background, so the caller does not wait for the store.
// Choosing the level already set writes nothing.
void AiChatSessionController::setThinking(AiThinkingLevel level) {
    const AiChatModelSettings current = currentSettings();
    if (current.thinking == level) {
        return;
    }
    const AiChatModelSettings next = current.copyWith(change([&](auto& c) { c.thinking = level; }));
    update([&] { storeSettings(next); });
    spawn(saveSettingsOfCurrent(next), "AI chat settings save");
}

// Waits for the defaults first: `loadDefaultSettings` replaces them as a whole and would overwrite
// a model picked before it finished. The comparison with the current model comes after the wait
// for the same reason.
Task<void> AiChatSessionController::setChatModel(std::string modelId) {
    auto self = shared_from_this();
    co_await defaultSettingsLoad_.future();
    if (disposed_ || currentSettings().chatModelId == modelId) {
        co_return;
    }
    const AiChatModelSettings next =
        currentSettings().copyWith(change([&](auto& c) { c.chatModelId = modelId; }));
    update([&] { storeSettings(next); });
    co_await saveSettingsOfCurrent(next);
}

// Consent given before a chat exists stays in memory only. `adoptDefaultSettings` then hands it to
// the first conversation, which saves it with its settings.
Task<void> AiChatSessionController::acceptSensitiveCloudWarning() {
    auto self = shared_from_this();
    const AiChatModelSettings current = currentSettings();
    if (current.acceptedSensitiveCloudWarning) {
        co_return;
    }
    const AiChatModelSettings next =
        current.copyWith(change([](auto& c) { c.acceptedSensitiveCloudWarning = true; }));
    update([&] { storeSettings(next); });
    if (activeConversation()) {
        co_await saveConversationSettings(*conversationId_, next);
    }
}

// Replaces the whole settings of the given conversation, which need not be the open one, or the
// defaults when the id is missing or empty. False means the controller was disposed or the save
// failed; after a failed save memory still holds the new value. Having no store counts as success.
Task<bool> AiChatSessionController::applyChatSettings(std::optional<std::string> conversationId,
                                                      AiChatModelSettings settings) {
    auto self = shared_from_this();
    if (disposed_) {
        co_return false;
    }
    if (!conversationId || conversationId->empty()) {
        // Every new chat asks again before sensitive notes leave the device.
        settings.acceptedSensitiveCloudWarning = false;
        update([&] { defaultSettings_ = settings; });
        if (!ports_.settingsStore) {
            co_return true;
        }
        try {
            co_await ports_.settingsStore->saveDefaultChatSettings(std::move(settings));
        } catch (...) {
            diagnostic("Failed to save AI chat settings: " +
                       describeError(std::current_exception()));
            if (!disposed_) {
                notice("Failed to save AI settings.", true);
            }
            co_return false;
        }
        co_return true;
    }
    const std::string id = *conversationId;
    // Cached before the save, so a `loadConversationSettings` still under way finds the entry and
    // leaves it alone.
    update([&] { settingsByConversation_[id] = settings; });
    if (!ports_.settingsStore) {
        co_return true;
    }
    try {
        co_await ports_.settingsStore->save(id, std::move(settings));
    } catch (...) {
        diagnostic("Failed to save AI chat settings: " + describeError(std::current_exception()));
        if (!disposed_) {
            notice("Failed to save AI settings.", true);
        }
        co_return false;
    }
    co_return true;
}

// The order matters: the conversation copies the defaults first, consent included, and only then
// is the consent cleared. With consent true, the new chat gets true and the defaults go back to
// false, while the other fields stay in both.
void AiChatSessionController::adoptDefaultSettings(const std::string& conversationId) {
    settingsByConversation_[conversationId] = defaultSettings_;
    defaultSettings_ =
        defaultSettings_.copyWith(change([](auto& c) { c.acceptedSensitiveCloudWarning = false; }));
}

// Completes `defaultSettingsLoad_` on success, on failure and without a store. `submit`, `send`,
// `setChatModel` and `restartBody` wait on it and would hang if a path skipped it.
Task<void> AiChatSessionController::loadDefaultSettings() {
    auto self = shared_from_this();
    try {
        if (ports_.settingsStore) {
            AiChatModelSettings loaded = co_await ports_.settingsStore->loadDefault();
            // After disposal the value is set without going through `update`.
            if (disposed_) {
                defaultSettings_ = std::move(loaded);
            } else {
                update([&] { defaultSettings_ = std::move(loaded); });
            }
        }
    } catch (...) {
        diagnostic("Failed to load default AI chat settings: " +
                   describeError(std::current_exception()));
    }
    defaultSettingsLoad_.complete();
}

// A conversation is loaded once and then served from the cache. A failed load leaves no entry, so
// the next switch to it tries again and `currentSettings` gives the built-in values until then.
Task<void> AiChatSessionController::loadConversationSettings(std::string conversationId) {
    if (settingsByConversation_.contains(conversationId) || !ports_.settingsStore) {
        co_return;
    }
    try {
        AiChatModelSettings loaded = co_await ports_.settingsStore->load(conversationId);
        // Checked again because a setter may have stored a value while the load was waiting; that
        // newer choice must win over the stored one.
        if (!settingsByConversation_.contains(conversationId)) {
            settingsByConversation_[conversationId] = std::move(loaded);
            notify();
        }
    } catch (...) {
        diagnostic("Failed to load AI chat settings: " + describeError(std::current_exception()));
    }
}

// Catches its own errors so that awaiting callers can carry on. The cached value is kept after a
// failure, and no notice is shown once the controller is disposed.
Task<void> AiChatSessionController::saveConversationSettings(std::string conversationId,
                                                             AiChatModelSettings settings) {
    if (!ports_.settingsStore) {
        co_return;
    }
    try {
        co_await ports_.settingsStore->save(std::move(conversationId), std::move(settings));
    } catch (...) {
        diagnostic("Failed to save AI chat settings: " + describeError(std::current_exception()));
        if (!disposed_) {
            notice("Failed to save AI settings.", true);
        }
    }
}

// --- readiness ---

bool AiChatSessionController::isModelReady(const LocalModelDownloadState& state,
                                           const std::optional<AiChatModelSettings>& given) const {
    // Cloud models depend on the service being available, Ollama ids on a configured endpoint, and
    // the rest on the download state. An unset port means not ready. Without `given` the current
    // settings are judged.
    const AiChatModelSettings settings = given ? *given : currentSettings();
    if (isCloudChatModelId(settings.chatModelId)) {
        return ports_.cloudAiAvailable && ports_.cloudAiAvailable();
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (settings.chatModelId.rfind(kOllamaIdPrefix, 0) == 0) {
        return ports_.ollamaEndpoint && ports_.ollamaEndpoint().has_value();
    }
    return state.status == LocalModelDownloadStatus::ready;
}

// Words the refusal by kind of model, in the order Ollama, on-device, cloud. The model is taken
// from the current settings; `state` matters only for the on-device text.
std::string AiChatSessionController::unavailableModelMessage(
    const LocalModelDownloadState& state) const {
    const AiChatModelSettings settings = currentSettings();
    if (settings.chatModelId.rfind(kOllamaIdPrefix, 0) == 0) {
        return "Models on your own server are not available in this build. Pick another model.";
    }
    const CloudChatModel* cloud = cloudChatModelForId(settings.chatModelId);
    if (cloud == nullptr) {
        std::string missing;
        if (state.status != LocalModelDownloadStatus::ready) {
            missing = "on-device AI";
        }
        return "Download the " + missing + " before starting a chat.";
    }
    const std::optional<CloudAiServiceStatus> status =
        ports_.cloudServiceStatus ? ports_.cloudServiceStatus() : std::nullopt;
    // A missing status, or one that says enabled, gives no sign of a pause, so the general text is
    // used. Only a status with `enabled` false leads to the paused message below.
    if (!status || status->enabled) {
        return cloud->displayName +
               " is unavailable right now. Pick on-device AI to keep chatting.";
    }
    const bool onDevice = !ports_.localRuntimeEnabled || ports_.localRuntimeEnabled();
    return cloudAiPausedMessage(cloud->displayName, onDevice, status->pausedMessage);
}

// Hiding sensitive content overrides the chat's own setting. Reading through `settings()` keeps
// the answer steady for the length of a turn.
bool AiChatSessionController::includesSensitiveThoughts() const {
    return !(ports_.sensitiveHidden && ports_.sensitiveHidden()) &&
           settings().includeSensitiveThoughts;
}

}  // namespace kestrova::ai
