/*
 * Counts the checklist items of a note body and keeps counts in one memo shared by the whole
 * process. A body passes its gates in order: the format must be "superdoc", the trimmed text must
 * look as if it holds a task, and only then is the memo asked, with the JSON decoder handed along
 * for a text it has no count for. Code that has already counted a body can put its result into the
 * memo instead. Lookups and stores both work on the trimmed text, so they have to agree on it.
 */
#include "db/tables/thought_task_stats.h"

#include <atomic>

#include "core/json/json_reader.h"
#include "core/text/whitespace.h"

namespace kestrova::db {

void countTask(const Json& op, TaskStats& stats) {
    if (!op.is_object()) {
        return;
    }
    const auto attributes = op.find("attributes");
    if (attributes == op.end() || !attributes->is_object()) {
        return;
    }
    const auto list = attributes->find("list");
    if (list == attributes->end() || !list->is_string()) {
        return;
    }
    const auto& kind = list->get_ref<const std::string&>();
    if (kind != "checked" && kind != "unchecked") {
        return;
    }
    const auto cancelled = attributes->find("taskCancelled");
    // Only the boolean true cancels an item: the text "true" or the number 1 leaves it counted.
    // The type test has to come first, because get<bool>() throws on any other type.
    if (cancelled != attributes->end() && cancelled->is_boolean() && cancelled->get<bool>()) {
        return;
    }
    // Ops that are checked, unchecked, and checked but cancelled give done 1 and total 2, so
    // `done` never grows without `total`.
    ++stats.total;
    if (kind == "checked") {
        ++stats.done;
    }
}

std::optional<TaskStats> taskStatsFromOps(const Json& ops) {
    if (!ops.is_array()) {
        return std::nullopt;
    }
    TaskStats stats;
    for (const Json& op : ops) {
        countTask(op, stats);
    }
    return stats;
}

std::optional<TaskStats> taskStatsFromDelta(const Json& delta) {
    if (delta.is_object()) {
        const auto ops = delta.find("ops");
        return ops == delta.end() ? std::nullopt : taskStatsFromOps(*ops);
    }
    if (delta.is_array()) {
        return taskStatsFromOps(delta);
    }
    return std::nullopt;
}

namespace {

std::atomic<std::int64_t> decodedBodies{0};

// A long note's save counts its tasks before and after, and the list's read of its row again:
// the same megabytes are decoded once.
text::LongTextMemo<TaskStats>& remembered() {
    static text::LongTextMemo<TaskStats> memo(64 * 1024);
    return memo;
}

// One search covers both values, since "unchecked" ends in the same text. A match is only a hint:
// a paragraph whose text ends in the word checked also matches, and is then decoded to (0, 0).
bool mayHoldTasks(std::string_view trimmed) {
    // A body without the text of a task list value has no tasks: most notes are saved without
    // decoding their whole body, which for a long note costs milliseconds on every save.
    return !trimmed.empty() && trimmed.find("checked\"") != std::string_view::npos;
}

TaskStats decodeTaskStats(std::string_view trimmed) {
    // Raised before the decoding, so an unreadable body is counted too. Relaxed order is enough
    // for a tally that guards no other data.
    decodedBodies.fetch_add(1, std::memory_order_relaxed);
    const Json decoded = readJsonOrDiscarded<Json>(trimmed);
    if (decoded.is_discarded()) {
        return {};
    }
    return taskStatsFromDelta(decoded).value_or(TaskStats{});
}

}  // namespace

std::int64_t taskStatsDecodeCount() {
    return decodedBodies.load(std::memory_order_relaxed);
}

TaskStats taskStatsForBody(std::string_view bodyFormat,
                           const std::optional<std::string>& bodyJson) {
    return taskStatsForBodyText(
        bodyFormat, bodyJson ? std::optional<std::string_view>(*bodyJson) : std::nullopt);
}

TaskStats taskStatsForBodyText(std::string_view bodyFormat,
                               const std::optional<std::string_view>& bodyJson) {
    if (bodyFormat != "superdoc" || !bodyJson) {
        return {};
    }
    const std::string_view trimmed = text::trim(*bodyJson);
    if (!mayHoldTasks(trimmed)) {
        return {};
    }
    return remembered().get(trimmed, decodeTaskStats);
}

void rememberTaskStats(std::string_view bodyJson, const TaskStats& stats) {
    const std::string_view trimmed = text::trim(bodyJson);
    if (mayHoldTasks(trimmed)) {
        remembered().put(trimmed, stats);
    }
}

// `key` must belong to the trimmed text, or a later lookup would not find this count. The text
// itself only decides whether the count is worth keeping.
void rememberTaskStats(std::string_view bodyJson, const text::LongTextKey& key,
                       const TaskStats& stats) {
    if (mayHoldTasks(text::trim(bodyJson))) {
        remembered().put(key, stats);
    }
}

TaskStats taskStatsForBodyText(std::string_view bodyFormat,
                               const std::optional<std::string_view>& bodyJson,
                               const text::LongTextKey& key) {
    if (bodyFormat != "superdoc" || !bodyJson) {
        return {};
    }
    const std::string_view trimmed = text::trim(*bodyJson);
    if (!mayHoldTasks(trimmed)) {
        return {};
    }
    return remembered().get(key, trimmed, decodeTaskStats);
}

TaskStats taskStatsOfCounted(std::string_view bodyFormat,
                             const std::optional<std::string_view>& bodyJson,
                             const TaskStats& counted) {
    // The same gates as the lookup, so a count made for a body of another format becomes (0, 0)
    // here as well.
    if (bodyFormat != "superdoc" || !bodyJson || !mayHoldTasks(text::trim(*bodyJson))) {
        return {};
    }
    return counted;
}

TaskStats thoughtTaskStats(const Thought& note) {
    return taskStatsForBody(note.bodyFormat, note.bodyJson);
}

}  // namespace kestrova::db
