#include "features/notifications/logic/recall_payload.h"

#include "db/tables/recall_history_entries.h"
#include "features/notifications/models/notification_preferences.h"

namespace kestrova::notifications {

std::string recallPayload(std::int64_t entryId) {
    return db::recallNotificationPayload(kRecallEngineKey, entryId);
}

std::optional<RecallNotificationPayload> parseRecallPayload(std::string_view text) {
    if (!text.starts_with(kRecallPayloadPrefix)) {
        return std::nullopt;
    }
    text.remove_prefix(kRecallPayloadPrefix.size());
    const std::size_t bar = text.find('|');
    if (bar == text.npos || text.find('|', bar + 1) != text.npos) {
        return std::nullopt;
    }
    std::string_view key = text.substr(0, bar);
    while (!key.empty() && (key.front() == ' ' || (key.front() >= '\t' && key.front() <= '\r'))) {
        key.remove_prefix(1);
    }
    while (!key.empty() && (key.back() == ' ' || (key.back() >= '\t' && key.back() <= '\r'))) {
        key.remove_suffix(1);
    }
    const auto entry = parseDecimalInteger(text.substr(bar + 1));
    if (key.empty() || !entry) {
        return std::nullopt;
    }
    return RecallNotificationPayload{std::string(key), *entry};
}

}  // namespace kestrova::notifications
