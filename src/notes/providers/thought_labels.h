// The labels that editor tabs, the recently opened list and other lists of note ids show: one
// ThoughtLabel per note, made from list rows (no bodies) whose summaries are refreshed first.
// Each stream passes a value on only when it differs from the last one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/stream.h"
#include "db/app_database.h"
#include "notes/logic/thought_traits.h"
#include "notes/sensitive/sensitive_access.h"

namespace kestrova::notes {

using ThoughtLabelMap = std::map<std::int64_t, ThoughtLabel>;

struct RecentThought {
    std::int64_t id = 0;
    ThoughtLabel label;
    friend bool operator==(const RecentThought&, const RecentThought&) = default;
};

inline constexpr int kRecentlyOpenedActivityLimit = 90;
inline constexpr int kRecentlyOpenedLimit = 30;

// Decimal ids joined by ","; "" gives none. Anything else throws std::invalid_argument.
std::vector<std::int64_t> parseThoughtIdsKey(std::string_view key);

// The list rows of the live notes with the given ids, sensitive ones included.
std::string thoughtListItemsByIdsSql(std::size_t count);
Stream<ThoughtLabelMap> watchThoughtLabelsByIds(db::AppDatabase& database,
                                                std::vector<std::int64_t> ids,
                                                FestiveEventLookup festive = {});

// The notes opened last (newest first), live and not archived, without the sensitive ones
// while hidden. Parameters: the activity limit, then the list limit.
std::string recentlyOpenedThoughtsSql(const sensitive::SensitiveAccess& access);
Stream<std::vector<RecentThought>> watchRecentlyOpenedThoughts(db::AppDatabase& database,
                                                               sensitive::SensitiveAccess access,
                                                               FestiveEventLookup festive = {});

}  // namespace kestrova::notes
