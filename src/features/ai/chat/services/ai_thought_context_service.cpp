/*
 * Picks the notes a reply takes as its subject and reports the sensitive ones it leaves out.
 * resolveTurnContext merges attached and open notes through turnContextEntries, has the service
 * read their rows in one query and gets back the ids that walk accepts. The walk builds each
 * note's text only to measure it against the budget; the text itself is not returned. Progress and
 * notices go out through the step's optional session and callback.
 */
#include "features/ai/chat/services/ai_thought_context_service.h"

#include <algorithm>
#include <map>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/query/sql_value.h"
#include "features/ai/harness/tasks/ai_task_session_notifier.h"

namespace kestrova::ai {
namespace {

// Characters are counted in UTF-16 units, as everywhere else in the chat's budgets.
std::string cutWithEllipsis(const std::string& text, std::size_t limit) {
    // A cut text can be one unit longer than the limit, since the ellipsis is added after the cut.
    if (text::utf16Length(text) <= limit) {
        return text;
    }
    return std::string(text::trimRight(text::utf16Substring(text, 0, limit))) + "…";
}

}  // namespace

std::string leftOutSensitiveNotice(std::size_t count) {
    return count == 1
               ? "Left out a sensitive note. Turn on sensitive notes in chat settings to include "
                 "it."
               : "Left out sensitive notes. Turn on sensitive notes in chat settings to include "
                 "them.";
}

std::string leftOutSensitiveDetails(const std::vector<std::string>& labels) {
    std::string out;
    for (const auto& label : labels) {
        out += (out.empty() ? "" : ", ") + label;
    }
    return out + " — turn on sensitive notes in chat settings to include them.";
}

AiThoughtContextResult AiThoughtContextService::walk(
    const std::vector<AiThoughtContextEntry>& entries, const std::vector<AiThoughtContextRow>& rows,
    bool includeSensitive) {
    // An id given twice keeps its first place and its last entry.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, const AiThoughtContextEntry*> byId;
    for (const auto& entry : entries) {
        if (!byId.contains(entry.id)) {
            order.push_back(entry.id);
        }
        byId[entry.id] = &entry;
    }
    std::map<std::int64_t, const AiThoughtContextRow*> rowById;
    for (const auto& row : rows) {
        rowById[row.id] = &row;
    }
    AiThoughtContextResult out;
    std::size_t remaining = kBudget;
    for (const std::int64_t id : order) {
        const AiThoughtContextEntry& entry = *byId[id];
        const auto row = rowById.find(id);
        // An id without a row, such as that of a deleted note, is passed over without being named.
        if (row == rowById.end()) {
            continue;
        }
        if (row->second->sensitive && !includeSensitive) {
            out.leftOutLabels.push_back(entry.label);
            continue;
        }
        // Once the budget is used up the walk ends, so sensitive notes further on are not named
        // either.
        if (remaining < 1) {
            break;
        }
        std::string block = "\n[Thought " + std::to_string(id) + "] " +
                            (row->second->title.empty() ? entry.label : row->second->title) + "\n";
        if (!row->second->content.empty()) {
            block += cutWithEllipsis(row->second->content, kPerNote) + "\n";
        }
        const std::string_view excerpt = text::trim(entry.excerpt);
        if (!excerpt.empty()) {
            block += std::string(excerpt) + "\n";
        }
        // Only the part that still fits is charged, and a note that fits in part is still
        // accepted. With one-digit ids, one-letter titles, no excerpts and unbroken bodies of
        // 7,000 characters, each block is 6,017 units: 16,000 falls to 9,983, then 3,966, then 0,
        // so three notes are taken and a fourth is not.
        const std::size_t length = text::utf16Length(cutWithEllipsis(block, remaining));
        out.thoughtIds.push_back(id);
        // The cut block can measure one more than what remains; without the cap the unsigned
        // subtraction would wrap round to a huge budget.
        remaining -= std::min(length, remaining);
    }
    return out;
}

std::vector<AiThoughtContextEntry> turnContextEntries(const AiTurnContextStep& step) {
    std::vector<AiThoughtContextEntry> entries = step.manual;
    if (!step.workspace.isDesktop) {
        return entries;
    }
    for (const std::int64_t id : step.workspace.openThoughtIds) {
        // The search also covers open notes added by this loop, so an id listed twice gives one
        // entry.
        const bool attached =
            std::any_of(entries.begin(), entries.end(),
                        [&](const AiThoughtContextEntry& e) { return e.id == id; });
        if (!attached) {
            std::string label = step.labelOf ? step.labelOf(id) : std::string();
            entries.push_back(
                {id, label.empty() ? "Thought " + std::to_string(id) : std::move(label), ""});
        }
    }
    return entries;
}

// The service is taken by reference and must outlive the task, while the step is copied or moved
// into the coroutine. The session it points to must also last until the task ends.
Task<std::vector<std::int64_t>> resolveTurnContext(const AiThoughtContextService& service,
                                                   AiTurnContextStep step, bool includeSensitive) {
    if (step.session) {
        step.session->updateItem("parsing_request", "Understanding your request",
                                 AiProgressItemState::done, step.requestSummary);
    }
    const std::vector<AiThoughtContextEntry> entries = turnContextEntries(step);
    AiThoughtContextResult result;
    if (!entries.empty()) {
        Task<AiThoughtContextResult> resolving = service.resolve(entries, includeSensitive);
        result = co_await std::move(resolving);
    }
    if (!result.leftOutLabels.empty()) {
        if (step.session) {
            step.session->updateItem("thought_context_sensitive", "Left out sensitive notes",
                                     AiProgressItemState::done,
                                     leftOutSensitiveDetails(result.leftOutLabels));
        }
        if (step.notice) {
            step.notice(leftOutSensitiveNotice(result.leftOutLabels.size()));
        }
    }
    co_return result.thoughtIds;
}

Task<AiThoughtContextResult> AiThoughtContextService::resolve(
    std::vector<AiThoughtContextEntry> entries, bool includeSensitive) const {
    if (entries.empty() || !database_) {
        co_return AiThoughtContextResult{};
    }
    std::string placeholders;
    std::vector<db::SqlValue> args;
    for (const auto& entry : entries) {
        // An id given twice is bound twice, which IN accepts; its row still comes back once.
        placeholders += placeholders.empty() ? "?" : ", ?";
        args.push_back(db::toSqlValue(entry.id));
    }
    // sensitive_scope starts at the sensitive rivers and adds their children level by level, so a
    // thought far below a sensitive river counts as sensitive. UNION drops rows already found,
    // which also ends the recursion if parents form a loop. The content falls back to body when
    // body_plaintext is null or empty.
    std::string sql =
        "WITH RECURSIVE sensitive_scope(id) AS ("
        " SELECT id FROM rivers WHERE deleted = 0 AND is_sensitive = 1"
        " UNION"
        " SELECT child.id FROM rivers child JOIN sensitive_scope ancestor"
        " ON child.parent_river_id = ancestor.id WHERE child.deleted = 0)"
        " SELECT t.id, COALESCE(NULLIF(t.title, ''), ''),"
        " COALESCE(NULLIF(t.body_plaintext, ''), t.body),"
        " (t.is_sensitive = 1 OR t.river_id IN (SELECT id FROM sensitive_scope))"
        " FROM thoughts t WHERE t.id IN (" +
        placeholders + ") AND t.deleted = 0";
    Task<std::vector<db::ResultRow>> query =
        database_->customSelect(std::move(sql), std::move(args));
    const std::vector<db::ResultRow> result = co_await std::move(query);
    std::vector<AiThoughtContextRow> rows;
    for (const auto& r : result) {
        const auto textAt = [&](std::size_t i) {
            return db::isSqlNull(r.value(i)) ? std::string() : db::readAs<std::string>(r.value(i));
        };
        // With is_sensitive 0 and a null river_id the SQL condition can be null instead of 0, so
        // null is read as not sensitive.
        rows.push_back(
            {.id = db::readAs<std::int64_t>(r.value(0)),
             .title = textAt(1),
             .content = textAt(2),
             .sensitive = !db::isSqlNull(r.value(3)) && db::readAs<std::int64_t>(r.value(3)) != 0});
    }
    co_return walk(entries, rows, includeSensitive);
}

}  // namespace kestrova::ai
