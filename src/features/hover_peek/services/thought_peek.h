// The data of a peek card: one select of the note with its folder, by id for a decimal
// reference and by sync id for any other, archived notes included, sensitive ones left out
// while they are hidden. `thoughtPeekProvider` shares a reference's result between its cards and
// keeps it for 30 s after each load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/state/providers.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "design/color.h"
#include "notes/sensitive/sensitive_access.h"

namespace kestrova::peek {

struct ThoughtPeekData {
    std::int64_t id = 0;
    std::string title;
    std::string preview;
    std::optional<std::string> riverName;
    std::optional<design::Argb> riverColor;
    std::optional<DateTime> updatedAt;
    friend bool operator==(const ThoughtPeekData&, const ThoughtPeekData&) = default;
};

// The statement and its arguments for a trimmed, non-empty reference.
struct PeekQuery {
    std::string sql;
    std::vector<db::SqlValue> args;
};
PeekQuery peekQueryFor(const std::string& reference, const sensitive::SensitiveAccess& access);

// None for a blank reference and for a note that is missing, deleted or hidden.
Task<std::optional<ThoughtPeekData>> loadThoughtPeek(db::AppDatabase& database,
                                                     std::string reference,
                                                     sensitive::SensitiveAccess access);

extern const Family<FutureProvider<std::optional<ThoughtPeekData>>, std::string>
    thoughtPeekProvider;

}  // namespace kestrova::peek
