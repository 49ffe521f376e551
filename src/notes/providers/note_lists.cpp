#include "notes/providers/note_lists.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/async/worker_pool.h"
#include "core/text/whitespace.h"
#include "db/query/memory_map.h"
#include "db/query/row_cursor.h"
#include "notes/logic/thought_body_facts.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/sensitive/sensitive_scope.h"
#include "notes/services/body_forms.h"

namespace kestrova::notes {

namespace {

constexpr std::size_t kWorkerParseThreshold = 25;
// Nor one long note: its body is parsed in about a millisecond per 25 KB (a pasted 18 MB note
// held the main loop 0.7 s after each save).
constexpr std::size_t kWorkerParseBytes = 256 * 1024;
constexpr std::size_t kBodySlice = 500;
// From this many bodies on a read is a bulk scan (a large folder, the whole list at start): the
// pages it mapped, which cover most of the notes table, are let go after it.
constexpr std::size_t kBulkBodyRead = 1000;

const char* const kListColumns[] = {"id",
                                    "body_format",
                                    "length(body_json) AS body_json_length",
                                    "title",
                                    "preview",
                                    "due_date",
                                    "start_date",
                                    "end_date",
                                    "status",
                                    "is_task",
                                    "completed_at",
                                    "reminder_at",
                                    "reminder_context",
                                    "created_at",
                                    "updated_at",
                                    "river_id",
                                    "is_insight",
                                    "archived",
                                    "archived_at",
                                    "pinned_at",
                                    "is_sensitive",
                                    "sync_id",
                                    "deleted",
                                    "version",
                                    "last_writer_device_id"};

// The body's markdown, read beside its JSON only for a note stored in the markdown form alone,
// and only up to 256 KB: converting a 20 MB imported list held its list's first rows back for
// seconds, so such a note's row waits for the upgrade as before.
constexpr const char* kMarkdownOnlyBody =
    "CASE WHEN body_format = 'markdown' AND (body_json IS NULL OR body_json = '') "
    "AND length(CAST(body AS BLOB)) <= 262144 THEN body END AS markdown_body";
// How many such notes one read converts: the first rows of the list, a few screenfuls. Each
// conversion costs about as much as the upgrade's own; converting every one of a first
// download's notes in each list refresh slowed the download by a third, and the upgrade brings
// the rest seconds later anyway.
constexpr std::size_t kMarkdownRowsAtOnce = 64;

std::string markdownColumn(bool read) {
    return read ? kMarkdownOnlyBody : "NULL AS markdown_body";
}

struct BodyRecord {
    std::string format;
    std::optional<std::string> json;
    std::optional<std::string> markdown;  // set only for the markdown form alone
};

// A note kept in the markdown form alone (an older profile, an import) gets its body JSON from
// the one-time upgrade seconds after the start. Until then its row is summarised from the JSON
// that upgrade stores, so its second line, icon and checklist count show from its first frame
// and stay as they are when the upgrade lands.
std::optional<ListBodySummary> markdownSummary(const std::optional<std::string_view>& markdown) {
    if (!markdown || text::trim(*markdown).empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> json = bodyFormConverter().markdownToJson(*markdown);
    return ListBodySummary{ThoughtBodyFacts::fromBodyJson(json),
                           db::taskStatsForBody("superdoc", json)};
}

ListBodySummary summaryOf(const BodyRecord& r) {
    if (auto fromMarkdown = markdownSummary(r.markdown)) {
        return *std::move(fromMarkdown);
    }
    return {ThoughtBodyFacts::fromBodyJson(r.json), db::taskStatsForBody(r.format, r.json)};
}

std::vector<ListBodySummary> parseBodies(const std::vector<BodyRecord>& records) {
    std::vector<ListBodySummary> out;
    out.reserve(records.size());
    for (const BodyRecord& r : records) {
        out.push_back(summaryOf(r));
    }
    return out;
}

std::optional<DateTime> timeOrNull(const db::ResultRow& row, std::string_view column) {
    return row.readNullable<DateTime>(column);
}

db::Thought thoughtFromListRow(const db::ResultRow& row) {
    db::Thought t;
    t.id = row.read<std::int64_t>("id");
    t.bodyFormat = row.read<std::string>("body_format");
    t.title = row.readNullable<std::string>("title");
    t.preview = row.readNullable<std::string>("preview");
    t.dueDate = timeOrNull(row, "due_date");
    t.startDate = timeOrNull(row, "start_date");
    t.endDate = timeOrNull(row, "end_date");
    t.status = row.read<std::string>("status");
    t.isTask = row.read<std::int64_t>("is_task") == 1;
    t.completedAt = timeOrNull(row, "completed_at");
    t.reminderAt = timeOrNull(row, "reminder_at");
    t.reminderContext = row.readNullable<std::string>("reminder_context");
    t.createdAt = row.read<DateTime>("created_at");
    t.updatedAt = row.read<DateTime>("updated_at");
    t.riverId = row.readNullable<std::int64_t>("river_id");
    t.isInsight = row.read<std::int64_t>("is_insight") == 1;
    t.archived = row.read<std::int64_t>("archived") == 1;
    t.archivedAt = timeOrNull(row, "archived_at");
    t.pinnedAt = timeOrNull(row, "pinned_at");
    t.isSensitive = row.read<std::int64_t>("is_sensitive") == 1;
    t.syncId = row.readNullable<std::string>("sync_id");
    t.deleted = row.read<std::int64_t>("deleted") == 1;
    t.version = row.read<std::int64_t>("version");
    t.lastWriterDeviceId = row.readNullable<std::string>("last_writer_device_id");
    return t;
}

// Main thread: the summaries cache is the main thread's.
void markVisibleText(db::Thought& t) {
    const auto* summary = listBodySummaries().lookup(t.id, t.updatedAt, t.version);
    t.bodyPlaintext = (summary != nullptr && summary->facts.textLength > 0) ? "1" : "";
}

void appendListed(ListedRows& listed, const db::ResultRow& row) {
    listed.notes.push_back(thoughtFromListRow(row));
    listed.bodyLengths.push_back(row.readNullable<std::int64_t>("body_json_length"));
}

}  // namespace

std::string sensitiveListFilter(const sensitive::SensitiveAccess& access) {
    if (!access.isHidden()) {
        return {};
    }
    return "AND is_sensitive = 0 AND " + sensitive::nonSensitiveRiverSql("river_id");
}

namespace {

// FROM and WHERE of a note list: live notes directly in `riverIds` (none: without a folder).
std::string noteListFromSql(const std::optional<std::vector<std::int64_t>>& riverIds,
                            const sensitive::SensitiveAccess& access) {
    std::string sql =
        "\n        FROM thoughts\n        WHERE archived = 0\n          AND deleted = 0\n"
        "          AND insight_id IS NULL\n          AND ";
    if (!riverIds) {
        sql += "river_id IS NULL";
    } else {
        sql += "river_id IN (";
        for (std::size_t i = 0; i < riverIds->size(); ++i) {
            sql += i ? ", ?" : "?";
        }
        sql += ")";
    }
    return sql + "\n          " + sensitiveListFilter(access);
}

constexpr const char* kListOrderSql =
    "\n        ORDER BY pinned_at DESC, created_at DESC\n        ";

}  // namespace

std::string noteListSql(const std::optional<std::vector<std::int64_t>>& riverIds,
                        const sensitive::SensitiveAccess& access) {
    std::string sql = "        SELECT\n";
    bool first = true;
    for (const char* column : kListColumns) {
        sql += first ? "" : ",\n";
        sql += "          ";
        sql += column;
        first = false;
    }
    return sql + noteListFromSql(riverIds, access) + kListOrderSql;
}

std::string firstScreenSql(const std::optional<std::vector<std::int64_t>>& riverIds,
                           const sensitive::SensitiveAccess& access) {
    // The list's own index gives the first rows in order and stops, so only their bodies are
    // read; the count walks the same index without touching a body.
    const std::string from = noteListFromSql(riverIds, access);
    return "SELECT " + listRowColumnsSql() + ", body_json, " + kMarkdownOnlyBody +
           ",\n  (SELECT COUNT(*)" + from + ") AS list_total" + from + kListOrderSql + "LIMIT ?";
}

FirstScreenRead readFirstScreenRows(db::Session& session, std::optional<std::int64_t> riverId,
                                    const sensitive::SensitiveAccess& access, std::int64_t limit) {
    std::optional<std::vector<std::int64_t>> ids;
    std::vector<db::SqlValue> args;
    if (riverId) {
        ids = std::vector<std::int64_t>{*riverId};
        args = {*riverId, *riverId};
    }
    args.emplace_back(std::max<std::int64_t>(limit, 1));
    FirstScreenRead first;
    first.read.rows = session.select(firstScreenSql(ids, access), args);
    if (first.read.rows.empty()) {
        return first;  // an empty list (the limit is at least one row)
    }
    first.total = first.read.rows.front().read<std::int64_t>("list_total");
    for (const db::ResultRow& row : first.read.rows) {
        first.read.summaries.emplace_back(
            row.read<std::int64_t>("id"),
            ListBodySummaryEntry{row.readNullable<std::int64_t>("body_json_length"),
                                 summaryOf({row.read<std::string>("body_format"),
                                            row.readNullable<std::string>("body_json"),
                                            row.readNullable<std::string>("markdown_body")}),
                                 row.read<DateTime>("updated_at").epochMicros,
                                 row.read<std::int64_t>("version")});
    }
    return first;
}

ListedRows readListedRows(db::Session& session, std::string_view sql,
                          const std::vector<db::SqlValue>& args, std::string_view countSql) {
    ListedRows listed;
    if (!countSql.empty()) {
        const auto count = static_cast<std::size_t>(
            session.select(countSql, args).front().read<std::int64_t>("n"));
        listed.notes.reserve(count);
        listed.bodyLengths.reserve(count);
    }
    session.selectEach(sql, args, [&](const db::ResultRow& row) { appendListed(listed, row); });
    return listed;
}

Task<std::vector<db::Thought>> thoughtsFromListRows(db::AppDatabase& database,
                                                    std::vector<db::ResultRow> rows,
                                                    ListParseStats* stats) {
    ListedRows listed;
    listed.notes.reserve(rows.size());
    listed.bodyLengths.reserve(rows.size());
    for (const db::ResultRow& row : rows) {
        appendListed(listed, row);
    }
    rows = {};
    auto mapping = thoughtsFromListRows(database, std::move(listed), stats);
    co_return co_await std::move(mapping);
}

Task<std::vector<db::Thought>> thoughtsFromListRows(db::AppDatabase& database, ListedRows rows,
                                                    ListParseStats* stats) {
    std::vector<std::int64_t> stale;
    for (std::size_t i = 0; i < rows.notes.size(); ++i) {
        const db::Thought& note = rows.notes[i];
        const auto* entry = listBodySummaries().entry(note.id);
        const bool fresh = entry != nullptr && entry->version == note.version &&
                           entry->updatedAtUs == note.updatedAt.epochMicros &&
                           entry->length == rows.bodyLengths[i];
        if (!fresh) {
            stale.push_back(note.id);
        }
    }
    // Each slice's bodies are read while the slice before is parsed: the whole list after a
    // first download (10k new notes) otherwise waited on the read and the parse in turn.
    const auto readSlice = [&](std::size_t from) {
        const std::size_t to = std::min(stale.size(), from + kBodySlice);
        std::string sql =
            "SELECT id, version, updated_at, body_format, body_json, length(body_json) AS "
            "body_json_length, " +
            markdownColumn(from == 0) + " FROM thoughts WHERE id IN (";
        std::vector<db::SqlValue> args;
        for (std::size_t i = from; i < to; ++i) {
            sql += i == from ? "?" : ", ?";
            args.emplace_back(stale[i]);
        }
        sql += ")";
        return database.runStarted([sql = std::move(sql), args = std::move(args),
                                    bulk = stale.size() >= kBulkBodyRead](db::Session& s) {
            std::optional<db::MappedPagesRelease> release;
            if (bulk) {
                release.emplace(s);
            }
            return s.select(sql, args);
        });
    };
    static_assert(kMarkdownRowsAtOnce <= kBodySlice, "only the first slice reads markdown");
    const std::set<std::int64_t> convertible(
        stale.begin(),
        stale.begin() + static_cast<std::ptrdiff_t>(std::min(stale.size(), kMarkdownRowsAtOnce)));
    std::optional<Task<std::vector<db::ResultRow>>> next;
    if (!stale.empty()) {
        next.emplace(readSlice(0));
    }
    for (std::size_t from = 0; from < stale.size(); from += kBodySlice) {
        auto reading = std::move(*next);
        next.reset();
        const std::vector<db::ResultRow> bodies = co_await std::move(reading);
        if (from + kBodySlice < stale.size()) {
            next.emplace(readSlice(from + kBodySlice));
        }
        if (stats != nullptr) {
            ++stats->statements;
        }
        std::vector<BodyRecord> records;
        records.reserve(bodies.size());
        std::size_t bytes = 0;
        for (const db::ResultRow& b : bodies) {
            records.push_back({b.read<std::string>("body_format"),
                               b.readNullable<std::string>("body_json"),
                               convertible.contains(b.read<std::int64_t>("id"))
                                   ? b.readNullable<std::string>("markdown_body")
                                   : std::nullopt});
            bytes += records.back().json ? records.back().json->size() : 0;
            bytes += records.back().markdown ? records.back().markdown->size() : 0;
        }
        const std::size_t recordCount = records.size();
        std::vector<ListBodySummary> parsed;
        if (recordCount < kWorkerParseThreshold && bytes < kWorkerParseBytes) {
            parsed = parseBodies(records);
        } else {
            // Many bodies at once (a large folder opening) or a long one: parse them off the main
            // thread; only the main thread writes the cache.
            auto parsing =
                runOnWorker([records = std::move(records)] { return parseBodies(records); });
            parsed = co_await std::move(parsing);
            if (stats != nullptr) {
                ++stats->workerBatches;
            }
        }
        if (stats != nullptr) {
            stats->parsedBodies += static_cast<int>(recordCount);
        }
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            listBodySummaries().store(
                bodies[i].read<std::int64_t>("id"),
                {bodies[i].readNullable<std::int64_t>("body_json_length"), parsed[i],
                 bodies[i].read<DateTime>("updated_at").epochMicros,
                 bodies[i].read<std::int64_t>("version")});
        }
    }
    std::vector<db::Thought> notes = std::move(rows.notes);
    for (db::Thought& note : notes) {
        markVisibleText(note);
    }
    co_return notes;
}

std::string listRowColumnsSql() {
    std::string sql;
    for (const char* column : kListColumns) {
        sql += sql.empty() ? "" : ", ";
        sql += column;
    }
    return sql;
}

ListRowsRead readListRows(db::Session& session, const std::string& sql,
                          const std::vector<db::SqlValue>& args) {
    ListRowsRead read;
    read.rows = session.select(sql, args);
    std::set<std::int64_t> convertible;
    for (std::size_t i = 0; i < std::min(read.rows.size(), kMarkdownRowsAtOnce); ++i) {
        convertible.insert(read.rows[i].read<std::int64_t>("id"));
    }
    std::optional<db::MappedPagesRelease> release;
    if (read.rows.size() >= kBulkBodyRead) {
        release.emplace(session);
    }
    for (std::size_t from = 0; from < read.rows.size(); from += kBodySlice) {
        const std::size_t to = std::min(read.rows.size(), from + kBodySlice);
        std::string bodySql =
            "SELECT id, version, updated_at, body_format, length(body_json), body_json, " +
            markdownColumn(from == 0) + " FROM thoughts WHERE id IN (";
        for (std::size_t i = from; i < to; ++i) {
            bodySql += i == from ? "?" : ", ?";
        }
        bodySql += ")";
        // Each body is read where SQLite holds it: after each save of a long note the chat's
        // labels and the recent notes read its body JSON again, which was copied twice (the
        // result row, then the text handed on) only to find the facts its save remembered.
        db::RowQuery bodies(session, bodySql);
        for (std::size_t i = from; i < to; ++i) {
            bodies.bind(static_cast<int>(i - from + 1), read.rows[i].read<std::int64_t>("id"));
        }
        while (std::optional<db::ColumnCursor> b = bodies.next()) {
            const auto id = b->required<std::int64_t>();
            const auto version = b->required<std::int64_t>();
            const auto updatedAt = b->required<DateTime>();
            const auto format = b->required<std::string>();
            const auto length = b->nullable<std::int64_t>();
            const std::optional<std::string_view> json = b->textInPlace();
            const std::optional<std::string_view> markdown = b->textInPlace();
            auto summary =
                from == 0 && convertible.contains(id) ? markdownSummary(markdown) : std::nullopt;
            read.summaries.emplace_back(
                id, ListBodySummaryEntry{
                        length, summary ? *std::move(summary) : listSummaryOfBodyText(format, json),
                        updatedAt.epochMicros, version});
        }
    }
    return read;
}

std::vector<db::Thought> notesFromListRowsRead(const ListRowsRead& read) {
    for (const auto& [id, entry] : read.summaries) {
        // An entry made for the same stored body stays: it may hold what an earlier read found by
        // converting the note's markdown, which this read, past its first rows, left out.
        const ListBodySummaryEntry* known = listBodySummaries().entry(id);
        if (known == nullptr || known->version != entry.version ||
            known->updatedAtUs != entry.updatedAtUs || known->length != entry.length) {
            listBodySummaries().store(id, entry);
        }
    }
    std::vector<db::Thought> notes;
    notes.reserve(read.rows.size());
    for (const db::ResultRow& row : read.rows) {
        notes.push_back(thoughtFromListRow(row));
        markVisibleText(notes.back());
    }
    return notes;
}

namespace {

// Where a listed note sits in the list's order (pinned_at, created_at).
using ListPlace = std::pair<std::optional<std::int64_t>, std::int64_t>;

ListPlace listPlaceOf(const db::Thought& note) {
    return {note.pinnedAt ? std::optional<std::int64_t>(note.pinnedAt->epochMicros) : std::nullopt,
            note.createdAt.epochMicros};
}

// The whole list's query and its row patch for one listener. The places of the rows the whole
// query last read stay with the pair (the worker runs both, never at once): a patched row must
// still be listed, and at the same place, or the whole list is read again.
db::detail::PatchedQueries<ListedRows> listRowQueries(
    const std::optional<std::vector<std::int64_t>>& riverIds, std::vector<db::SqlValue> args,
    const sensitive::SensitiveAccess& access) {
    auto places = std::make_shared<std::unordered_map<std::int64_t, ListPlace>>();
    std::string sql = noteListSql(riverIds, access);
    std::string count = "SELECT COUNT(*) AS n" + noteListFromSql(riverIds, access);
    std::string rowsSql = "SELECT " + listRowColumnsSql() + noteListFromSql(riverIds, access) +
                          " AND id IN (SELECT value FROM json_each(?))";
    auto whole = [places, sql = std::move(sql), count = std::move(count), args](db::Session& s) {
        ListedRows listed = readListedRows(s, sql, args, count);
        places->clear();
        places->reserve(listed.notes.size());
        for (const db::Thought& note : listed.notes) {
            places->emplace(note.id, listPlaceOf(note));
        }
        return listed;
    };
    auto patch = [places, rowsSql = std::move(rowsSql), args = std::move(args)](
                     db::Session& s,
                     const std::vector<std::int64_t>& ids) -> std::optional<ListedRows> {
        std::string idList = "[";
        for (const std::int64_t id : ids) {
            idList += (idList.size() > 1 ? "," : "") + std::to_string(id);
        }
        std::vector<db::SqlValue> rowArgs = args;
        rowArgs.emplace_back(idList + "]");
        ListedRows listed = readListedRows(s, rowsSql, rowArgs);
        listed.patch = true;
        std::size_t stillListed = 0;
        for (const db::Thought& note : listed.notes) {
            const auto place = places->find(note.id);
            if (place == places->end() || place->second != listPlaceOf(note)) {
                return std::nullopt;  // joined the list or moved in it
            }
        }
        for (const std::int64_t id : ids) {
            stillListed += places->contains(id) ? 1 : 0;
        }
        if (stillListed != listed.notes.size()) {
            return std::nullopt;  // left the list
        }
        return listed;
    };
    return {std::move(whole), std::move(patch)};
}

std::set<std::string> listReads(const sensitive::SensitiveAccess& access) {
    std::set<std::string> reads{"thoughts"};
    if (access.isHidden()) {
        reads.insert("rivers");  // a folder's sensitive flag changes what is listed
    }
    return reads;
}

Stream<ListedRows> watchListRows(db::AppDatabase& database,
                                 const std::optional<std::vector<std::int64_t>>& riverIds,
                                 std::vector<db::SqlValue> args,
                                 const sensitive::SensitiveAccess& access) {
    std::set<std::string> reads = listReads(access);
    return database.watchQuery<ListedRows>(
        [sql = noteListSql(riverIds, access),
         count = "SELECT COUNT(*) AS n" + noteListFromSql(riverIds, access),
         args = std::move(args)](db::Session& s) { return readListedRows(s, sql, args, count); },
        std::move(reads));
}

}  // namespace

Stream<ListedRows> watchNoteListRows(db::AppDatabase& database, std::optional<std::int64_t> riverId,
                                     const sensitive::SensitiveAccess& access, ListSaves saves) {
    std::optional<std::vector<std::int64_t>> ids;
    std::vector<db::SqlValue> args;
    if (riverId) {
        ids = std::vector<std::int64_t>{*riverId};
        args.emplace_back(*riverId);
    }
    if (saves == ListSaves::rereadWhole) {
        return watchListRows(database, ids, std::move(args), access);
    }
    return database.watchPatchedQuery<ListedRows>(
        [ids, args, access] { return listRowQueries(ids, args, access); }, listReads(access),
        {.rowPatchTable = "thoughts"});
}

Stream<ListedRows> watchNoteListRowsIn(db::AppDatabase& database,
                                       const std::vector<std::int64_t>& riverIds,
                                       const sensitive::SensitiveAccess& access) {
    return watchListRows(database, riverIds,
                         std::vector<db::SqlValue>(riverIds.begin(), riverIds.end()), access);
}

NoteListHolder::NoteListHolder(db::AppDatabase& database, Stream<ListedRows> rows,
                               Listener listener)
    : db_(database), listener_(std::move(listener)) {
    subscription_ = rows.listen([this](ListedRows emitted) {
        queue_.push_back(std::move(emitted));
        if (!draining_) {
            spawn(drain(), "note list refresh");
        }
    });
}

NoteListHolder::~NoteListHolder() {
    *alive_ = false;
    subscription_.cancel();
}

Task<void> NoteListHolder::drain() {
    const auto alive = alive_;
    draining_ = true;
    while (*alive && !queue_.empty()) {
        ListedRows rows = std::move(queue_.front());
        queue_.erase(queue_.begin());
        auto mapping = thoughtsFromListRows(db_, std::move(rows));
        auto notes = co_await std::move(mapping);
        if (*alive) {
            listener_(notes);
        }
    }
    if (*alive) {
        draining_ = false;
    }
}

std::map<std::int64_t, RiverThoughtCounts> riverThoughtCounts(
    db::Session& session, const sensitive::SensitiveAccess& access) {
    std::string sql =
        "SELECT river_id, archived, COUNT(*) AS count FROM thoughts\n"
        "WHERE river_id IS NOT NULL AND deleted = 0 AND insight_id IS NULL\n";
    if (access.isHidden()) {
        sql += sensitiveListFilter(access) + "\n";
    }
    sql += "GROUP BY river_id, archived";
    std::map<std::int64_t, RiverThoughtCounts> counts;
    for (const db::ResultRow& row : session.select(sql)) {
        RiverThoughtCounts& c = counts[row.read<std::int64_t>("river_id")];
        (row.read<std::int64_t>("archived") == 1 ? c.archived : c.active) +=
            row.read<std::int64_t>("count");
    }
    return counts;
}

Stream<std::map<std::int64_t, RiverThoughtCounts>> watchRiverThoughtCounts(
    db::AppDatabase& database, const sensitive::SensitiveAccess& access) {
    return database.watchQuery<std::map<std::int64_t, RiverThoughtCounts>>(
        [access](db::Session& s) { return riverThoughtCounts(s, access); }, {"thoughts", "rivers"},
        {.columns = {
             {"thoughts", {"archived", "deleted", "insight_id", "is_sensitive", "river_id"}}}});
}

std::set<std::int64_t> sensitiveRiverScopeOf(const std::vector<db::River>& rivers) {
    std::map<std::int64_t, std::optional<std::int64_t>> parents;
    std::set<std::int64_t> seed;
    for (const db::River& r : rivers) {
        if (r.deleted) {
            continue;
        }
        parents[r.id] = r.parentRiverId;
        if (r.isSensitive) {
            seed.insert(r.id);
        }
    }
    std::set<std::int64_t> scope = seed;
    if (seed.empty()) {
        return scope;
    }
    for (const auto& [id, parent] : parents) {
        std::set<std::int64_t> visited;
        std::optional<std::int64_t> current = id;
        while (current && visited.insert(*current).second) {
            if (seed.contains(*current)) {
                scope.insert(id);
                break;
            }
            const auto it = parents.find(*current);
            if (it == parents.end()) {
                break;
            }
            current = it->second;
        }
    }
    return scope;
}

std::vector<db::River> visibleRivers(std::vector<db::River> rivers,
                                     const sensitive::SensitiveAccess& access) {
    std::erase_if(rivers, [](const db::River& r) { return r.deleted; });
    std::sort(rivers.begin(), rivers.end(), riverDisplayLess);
    if (!access.isHidden()) {
        return rivers;
    }
    const std::set<std::int64_t> scope = sensitiveRiverScopeOf(rivers);
    std::erase_if(rivers, [&](const db::River& r) { return scope.contains(r.id); });
    return rivers;
}

}  // namespace kestrova::notes
