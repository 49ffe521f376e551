// Where chat settings live: the defaults of new chats and one entry per conversation, as JSON
// texts in the key-value preferences. Writes to the per-conversation map run one after another,
// each reading the map afresh, so overlapping saves of different chats all survive and a failed
// write never blocks the next.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/async/task.h"
#include "core/prefs/preferences_store.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
// OfflineModelSuggestionController, the dismissal of the offline-model suggestion.
#include "features/ai/runtime/services/model_status_texts.h"

namespace kestrova::ai {

inline constexpr const char* kDefaultChatSettingsKey = "ai_chat_default_model_settings_v1";
inline constexpr const char* kChatSettingsKey = "ai_chat_model_settings_v1";
inline constexpr const char* kOfflineSuggestionDismissedKey =
    "ai_offline_model_suggestion_dismissed_v1";

class AiChatSettingsStore {
  public:
    using Preferences = std::function<std::shared_ptr<PreferencesStore>()>;
    explicit AiChatSettingsStore(Preferences preferences) : preferences_(std::move(preferences)) {}

    Task<AiChatModelSettings> loadDefault() const;
    Task<std::map<std::string, AiChatModelSettings>> loadAll() const;
    Task<AiChatModelSettings> load(std::string conversationId) const;
    Task<void> save(std::string conversationId, AiChatModelSettings settings);
    Task<void> remove(std::string conversationId);
    // The accepted cloud warning is never stored with the defaults: every new chat asks again.
    Task<void> saveDefaultChatSettings(AiChatModelSettings settings);

  private:
    using Mutation = std::function<void(std::map<std::string, AiChatModelSettings>&)>;
    Task<void> mutate(Mutation mutation);
    std::map<std::string, AiChatModelSettings> readAll() const;

    Preferences preferences_;
};

}  // namespace kestrova::ai
