// The settings, notification, theme and recap rows as other devices' import reads them: the
// singleton settings rows, notification occurrences, custom themes and the recap tables, each
// column read with its table's rule (stored as is, integer or boolean reading, time reading).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/query/sql_value.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::db {
class Session;
}

namespace kestrova::cloud_sync {

// Rows changed at or after `since` (all without it) of the tables `includes` accepts. A table
// that is not there yet has nothing to export.
std::vector<SyncRow> exportSettingsAndRecapRows(
    db::Session& session, const std::optional<DateTime>& since,
    const std::function<bool(const std::string&)>& includes);

// The raw-SQL readings (exposed for their tests).
std::optional<std::int64_t> rawIntegerReading(const db::SqlValue& value);
bool rawBooleanReading(const db::SqlValue& value);
// The text of due_additional_lead_minutes as the list sent: parts that parse, not negative,
// without repeats, largest first.
Json dueAdditionalLeadList(const db::SqlValue& value);

}  // namespace kestrova::cloud_sync
