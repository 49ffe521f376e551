// The texts, keys and ids of note notifications: FNV-1a notification ids over UTF-16 code units,
// occurrence keys and payloads, the lead and body texts, and the lenient date readings of the
// notes query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "db/query/sql_value.h"

namespace kestrova::notifications {

inline constexpr std::string_view kOccurrenceKeyPrefix = "notif-occurrence:";
inline constexpr std::string_view kNotePayloadPrefix = "kestro-local-notification:";
inline constexpr std::string_view kAiReplyPayloadPrefix = "kestro-ai-reply:";
inline constexpr const char* kAppTitle = "Kestrova";
inline constexpr const char* kMaskedTitle = "Reminder";
inline constexpr const char* kMaskedBody = "Open Kestrova to see it";

// 32-bit FNV-1a over the text's UTF-16 code units, AND 0x7FFFFFFF.
std::uint32_t fnv1a32Utf16(std::string_view text);
int notificationIdFor(std::string_view text);

std::string occurrenceKey(std::string_view thoughtSyncId, std::string_view type,
                          const DateTime& fireAt);
struct NotificationOccurrence {
    std::string thoughtSyncId;
    std::string type;
    DateTime fireAt;
};
std::optional<NotificationOccurrence> parseOccurrenceKey(std::string_view key);

std::string leadText(std::int64_t minutes);
std::string eventBody(std::int64_t lead);
std::string deadlineBody(std::int64_t lead);
std::string reminderBody(const std::optional<std::string>& context, std::int64_t lead);
std::string displayTitle(const std::optional<std::string>& title,
                         const std::optional<std::string>& preview);

// Seconds, milliseconds or microseconds by magnitude; throws std::out_of_range past the date range.
DateTime dateFromEpochNumber(std::int64_t n);
// A stored date of any form; none when it does not read.
std::optional<DateTime> readDate(const db::SqlValue& value);

}  // namespace kestrova::notifications
