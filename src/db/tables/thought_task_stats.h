// TaskStats: the checklist items of a stored note body, counted from its editor document JSON
// ({"ops": [...]} or a bare list of ops). An op counts when its attributes' "list" is "checked"
// or "unchecked" and its "taskCancelled" is not the boolean true; it is done when "checked".
// Only "superdoc" bodies have countable items; anything unreadable counts (0, 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/long_text_memo.h"
#include "db/gen/thoughts.h"
#include "db/query/sql_value.h"

namespace kestrova::db {

struct TaskStats {
    std::int64_t done = 0;
    std::int64_t total = 0;
    friend bool operator==(const TaskStats&, const TaskStats&) = default;
};

// Adds `op` to `stats` when it is a checklist item (any value: only an object can be one).
void countTask(const Json& op, TaskStats& stats);
// Null when `ops` is not a list.
std::optional<TaskStats> taskStatsFromOps(const Json& ops);
// An object gives the stats of its "ops", a list its own; anything else null.
std::optional<TaskStats> taskStatsFromDelta(const Json& delta);
// (0, 0) unless the format is "superdoc" and the trimmed JSON is not empty and decodes.
TaskStats taskStatsForBody(std::string_view bodyFormat, const std::optional<std::string>& bodyJson);
// The same for a body JSON read where it lies (a stored long text, not copied out first).
TaskStats taskStatsForBodyText(std::string_view bodyFormat,
                               const std::optional<std::string_view>& bodyJson);
TaskStats thoughtTaskStats(const Thought& note);
// Lets taskStatsForBody answer for a long "superdoc" body JSON from a count made elsewhere
// (`stats`: what taskStatsFromDelta gives for the text, (0, 0) when it is unreadable).
void rememberTaskStats(std::string_view bodyJson, const TaskStats& stats);
// The same, with the memo key of the trimmed text worked out by the caller.
void rememberTaskStats(std::string_view bodyJson, const text::LongTextKey& key,
                       const TaskStats& stats);
// taskStatsForBodyText with the memo key of the trimmed body JSON worked out by the caller.
TaskStats taskStatsForBodyText(std::string_view bodyFormat,
                               const std::optional<std::string_view>& bodyJson,
                               const text::LongTextKey& key);
// What taskStatsForBodyText gives for a body whose ops the caller has just counted (`counted`,
// as rememberTaskStats takes it), without looking the text up again.
TaskStats taskStatsOfCounted(std::string_view bodyFormat,
                             const std::optional<std::string_view>& bodyJson,
                             const TaskStats& counted);
// For tests: how many bodies have been decoded to count their tasks.
std::int64_t taskStatsDecodeCount();

}  // namespace kestrova::db
