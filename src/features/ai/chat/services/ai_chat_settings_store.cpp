/*
 * Keeps chat settings as JSON text under two preference keys, one for the defaults and one for a
 * map from conversation id to settings. Reads fall back to default-constructed settings or an
 * empty map when the text is absent or cannot be decoded. load() tries the conversation's own
 * entry first and then the stored defaults. save() and remove() hand a small change to mutate(),
 * which applies it to a freshly read map and writes the whole map back.
 */
#include "features/ai/chat/services/ai_chat_settings_store.h"

#include "core/json/json_reader.h"
#include "core/log/debug_log.h"

namespace kestrova::ai {

namespace {
constexpr const char* kTag = "LOCAL_AI";
}  // namespace

Task<AiChatModelSettings> AiChatSettingsStore::loadDefault() const {
    const auto prefs = preferences_();
    const auto text = prefs ? prefs->getString(kDefaultChatSettingsKey) : std::nullopt;
    if (!text || text->empty()) {
        co_return AiChatModelSettings{};
    }
    try {
        const auto json = readJson<nlohmann::ordered_json>(*text);
        // Text that parses but is not an object, such as [], gives default settings without a log
        // line.
        co_return json.is_object() ? AiChatModelSettings::fromJson(json) : AiChatModelSettings{};
    } catch (const std::exception& e) {
        debugLog(std::string("Failed to decode default AI chat settings: ") + e.what(), kTag);
    }
    co_return AiChatModelSettings{};
}

std::map<std::string, AiChatModelSettings> AiChatSettingsStore::readAll() const {
    std::map<std::string, AiChatModelSettings> out;
    const auto prefs = preferences_();
    const auto text = prefs ? prefs->getString(kChatSettingsKey) : std::nullopt;
    if (!text || text->empty()) {
        return out;
    }
    try {
        const auto json = readJson<nlohmann::ordered_json>(*text);
        if (!json.is_object()) {
            return out;
        }
        for (const auto& [id, value] : json.items()) {
            // An entry that is not an object is skipped alone; the others are still read.
            if (value.is_object()) {
                out.emplace(id, AiChatModelSettings::fromJson(value));
            }
        }
    } catch (const std::exception& e) {
        debugLog(std::string("Failed to decode stored AI chat settings: ") + e.what(), kTag);
        // Drops the entries decoded before the failure, so a caller never gets a map cut off
        // partway.
        out.clear();
    }
    return out;
}

Task<std::map<std::string, AiChatModelSettings>> AiChatSettingsStore::loadAll() const {
    co_return readAll();
}

Task<AiChatModelSettings> AiChatSettingsStore::load(std::string conversationId) const {
    auto all = readAll();
    if (const auto it = all.find(conversationId); it != all.end()) {
        co_return it->second;
    }
    auto loading = loadDefault();
    co_return co_await std::move(loading);
}

// Every step reads, changes and writes the whole map before the next one starts: steps run on
// the main thread without suspending, so the chain is the order of calls. A failed step throws
// to its caller only.
Task<void> AiChatSettingsStore::mutate(Mutation mutation) {
    const auto prefs = preferences_();
    // Throwing tells the caller of save() or remove() that nothing was stored;
    // saveDefaultChatSettings() returns quietly in the same case.
    if (!prefs) {
        throw std::runtime_error("Preferences are not available");
    }
    auto all = readAll();
    // If the change throws, setString() is not reached and the stored text stays as it was.
    mutation(all);
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [id, settings] : all) {
        json[id] = settings.toJson();
    }
    prefs->setString(kChatSettingsKey, json.dump());
    co_return;
}

Task<void> AiChatSettingsStore::save(std::string conversationId, AiChatModelSettings settings) {
    // The closure owns the id and the settings, so the task does not depend on the caller's
    // arguments.
    return mutate([id = std::move(conversationId), settings = std::move(settings)](auto& all) {
        all[id] = settings;
    });
}

Task<void> AiChatSettingsStore::remove(std::string conversationId) {
    return mutate([id = std::move(conversationId)](auto& all) { all.erase(id); });
}

Task<void> AiChatSettingsStore::saveDefaultChatSettings(AiChatModelSettings settings) {
    const auto prefs = preferences_();
    if (!prefs) {
        co_return;
    }
    // The settings came by value, so the caller's own flag is untouched.
    settings.acceptedSensitiveCloudWarning = false;
    prefs->setString(kDefaultChatSettingsKey, settings.toJson().dump());
}

}  // namespace kestrova::ai
