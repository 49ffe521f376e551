// The payload a daily-recall notification carries: "kestro-local-recall:<engine key>|<entry id>".
// The recall writes it; the scheduler recognises it among the pending notifications and the tap
// routing reads the history entry from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::notifications {

inline constexpr std::string_view kRecallPayloadPrefix = "kestro-local-recall:";
inline constexpr const char* kRecallEngineKey = "daily_specific_recall_v1";

struct RecallNotificationPayload {
    std::string engineKey;
    std::int64_t entryId = 0;
    friend bool operator==(const RecallNotificationPayload&,
                           const RecallNotificationPayload&) = default;
};

std::string recallPayload(std::int64_t entryId);
std::optional<RecallNotificationPayload> parseRecallPayload(std::string_view text);

}  // namespace kestrova::notifications
