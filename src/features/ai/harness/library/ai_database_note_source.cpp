/*
 * Builds the library index for a live turn from two SQL queries and answers searches and note
 * reads under the same archived and sensitive flags. loadIndex runs both queries in one database
 * call and reads their columns by position, so the SELECT lists and the row readers must change
 * together. Search goes through an optional service, and a note's text is loaded after a query has
 * confirmed that the note is visible. The checkpoint source at the end hands out a ready index and
 * throws on search or read.
 */
#include "features/ai/harness/library/ai_database_note_source.h"

#include <stdexcept>

#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"
#include "db/tables/thought_visibility.h"
#include "features/ai/harness/library/ai_note_lines.h"

namespace kestrova::ai {

std::string noteEntryTitle(const std::optional<std::string>& title,
                           const std::optional<std::string>& preview) {
    if (title) {
        if (const auto t = text::trim(*title); !t.empty())
            return std::string(t);
    }
    if (preview) {
        // The loop below splits on single spaces, so it depends on squeezed text: two spaces in a
        // row would count an empty word among the eight. An empty or blank preview leaves `out`
        // empty and falls through to "Untitled".
        const std::string words = squeezeWhitespace(*preview);
        std::string out;
        int n = 0;
        std::size_t pos = 0;
        while (pos < words.size() && n < 8) {
            const auto space = words.find(' ', pos);
            const auto word =
                words.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
            // The counter both limits the words and places the separators: the first word gets no
            // space before it, each later one does.
            out += (n++ > 0 ? " " : "") + word;
            if (space == std::string::npos)
                break;
            pos = space + 1;
        }
        if (!out.empty())
            return out;
    }
    return "Untitled";
}

AiDatabaseNoteSource::AiDatabaseNoteSource(AiDatabaseNoteSourceOptions options)
    : options_(std::move(options)) {}

// The one bound value is the sensitive flag: 1 makes the OR true for each row that isn't deleted,
// while 0 leaves out the ids in the sensitive scope. Deleted folders stay out either way.
std::string AiDatabaseNoteSource::folderQuery() {
    return "SELECT id, name, parent_river_id FROM rivers\n"
           "WHERE deleted = 0 AND (? = 1 OR id NOT IN " +
           db::sensitiveRiverScopeSql() + ")";
}

// The self-join finds the note an insight belongs to, so an insight without a folder of its own
// takes its parent's: own river_id null and parent's 7 gives 7. It is a LEFT JOIN because a note
// without a parent must still be listed. Both flags go into the filter text, so loadIndex binds no
// values here.
std::string AiDatabaseNoteSource::noteQuery(bool includeSensitive, bool includeArchived) {
    db::VisibleThoughtsOptions visible;
    visible.includeArchived = includeArchived;
    return "SELECT t.id AS id, t.title AS title, t.preview AS preview,\n"
           "  COALESCE(t.river_id, parent.river_id) AS river_id,\n"
           "  t.created_at AS created_at, t.updated_at AS updated_at,\n"
           "  t.is_insight AS is_insight, t.insight_id AS insight_id, t.sync_id AS sync_id\n"
           "FROM thoughts t LEFT JOIN thoughts parent ON parent.id = t.insight_id\n"
           "WHERE\n" +
           db::visibleThoughtsSqlFilter(includeSensitive, visible);
}

Task<std::shared_ptr<const AiNoteIndex>> AiDatabaseNoteSource::loadIndex() {
    const auto database = options_.database;
    const bool sensitive = options_.includeSensitive;
    const bool archived = options_.includeArchived;
    // The callback captures copies of the two flags and not `this`, so it reads nothing from the
    // source object while it runs. Both selects use the one session it is given.
    auto task = database->run([sensitive, archived](db::Session& s) {
        // Columns by position, in the order the queries name them.
        const auto nullableInt = [](const db::SqlValue& v) {
            return db::isSqlNull(v) ? std::nullopt
                                    : std::optional<std::int64_t>(db::readInteger(v));
        };
        const auto nullableText = [](const db::SqlValue& v) {
            return db::isSqlNull(v) ? std::nullopt : std::optional<std::string>(db::readText(v));
        };
        // Turns a null in a column the index can't do without into an error that names the column.
        // It aborts the whole load; the nullable readers above let a null through as an absent
        // value.
        const auto required = [](const db::SqlValue& v, const char* column) -> const db::SqlValue& {
            if (db::isSqlNull(v))
                throw db::RowMappingError("Null or missing value for \"" + std::string(column) +
                                          "\"");
            return v;
        };
        std::vector<AiFolderEntry> folders;
        s.selectEach(folderQuery(), {std::int64_t{sensitive ? 1 : 0}},
                     [&](const db::ResultRow& row) {
                         folders.push_back({db::readInteger(required(row.value(0), "id")),
                                            db::readText(required(row.value(1), "name")),
                                            nullableInt(row.value(2))});
                     });
        std::vector<AiNoteEntry> notes;
        s.selectEach(noteQuery(sensitive, archived), {}, [&](const db::ResultRow& row) {
            AiNoteEntry e;
            e.id = db::readInteger(required(row.value(0), "id"));
            e.title = noteEntryTitle(nullableText(row.value(1)), nullableText(row.value(2)));
            e.folderId = nullableInt(row.value(3));
            e.createdAt = db::readDateTime(required(row.value(4), "created_at")).toUtc();
            e.updatedAt = db::readDateTime(required(row.value(5), "updated_at")).toUtc();
            e.isInsight = db::readBoolean(required(row.value(6), "is_insight"));
            // Set for an insight that has a parent note; it holds the id that the query's join
            // used.
            e.insightId = nullableInt(row.value(7));
            e.syncId = nullableText(row.value(8));
            notes.push_back(std::move(e));
        });
        return std::make_pair(std::move(folders), std::move(notes));
    });
    auto [folders, notes] = co_await std::move(task);
    co_return std::make_shared<const AiNoteIndex>(std::move(folders), std::move(notes));
}

// A missing service and a search that returns no result object both give an empty list, so the
// caller can't tell them from a search without matches.
Task<std::vector<AiNoteSearchHit>> AiDatabaseNoteSource::search(std::string query, int limit) {
    const auto service = options_.searchService;
    std::vector<AiNoteSearchHit> out;
    if (!service)
        co_return out;
    auto task = service->search(std::move(query), options_.includeArchived,
                                options_.includeSensitive, limit, false, true);
    const auto hits = co_await std::move(task);
    if (!hits)
        co_return out;
    for (const auto& hit : *hits) {
        // These filters run after the service has applied `limit`, so the list can be shorter than
        // asked for: 10 hits of which 3 are not thoughts give at most 7.
        if (hit.sourceType != retrieval::AiRetrievalSourceType::thought)
            continue;
        // The index works with local numeric ids, so a hit whose key doesn't parse to one can't be
        // matched to an entry.
        const auto id = db::parseLocalThoughtKey(hit.sourceEntityId);
        if (!id)
            continue;
        out.push_back({*id, hit.snippet});
    }
    co_return out;
}

// Visibility is checked in SQL first because the loader receives nothing but the id and knows none
// of the conversation's settings. Loading without that check would let an archived or sensitive
// note through by its number.
Task<std::optional<std::string>> AiDatabaseNoteSource::noteText(std::int64_t noteId) {
    const auto database = options_.database;
    db::VisibleThoughtsOptions visible;
    visible.includeArchived = options_.includeArchived;
    std::string sql = "SELECT t.id AS id FROM thoughts t WHERE t.id = ? AND\n" +
                      db::visibleThoughtsSqlFilter(options_.includeSensitive, visible);
    auto rowsTask = database->customSelect(std::move(sql), {db::SqlValue{noteId}});
    const auto rows = co_await std::move(rowsTask);
    // No row means the id is unknown or the note is hidden; both give the same empty answer.
    if (rows.empty() || !options_.loadThought)
        co_return std::nullopt;
    auto loadTask = options_.loadThought(noteId);
    const auto thought = co_await std::move(loadTask);
    if (!thought)
        co_return std::nullopt;
    // A body of nothing but whitespace counts as empty and gives way to the plain text. If that is
    // blank too, the note has no text to return.
    if (const auto body = text::trim(thought->body); !body.empty())
        co_return std::string(body);
    if (const auto plain = text::trim(thought->bodyPlaintext); !plain.empty())
        co_return std::string(plain);
    co_return std::nullopt;
}

Task<std::shared_ptr<const AiNoteIndex>> AiCheckpointNoteSource::loadIndex() {
    co_return index_;
}

// The co_return after the throw makes this a coroutine, so the exception passes through the Task's
// promise instead of leaving a plain function call. noteText below does the same.
Task<std::vector<AiNoteSearchHit>> AiCheckpointNoteSource::search(std::string, int) {
    throw std::logic_error("Checkpoint validation searches no notes.");
    co_return std::vector<AiNoteSearchHit>{};
}

Task<std::optional<std::string>> AiCheckpointNoteSource::noteText(std::int64_t) {
    throw std::logic_error("Checkpoint validation reads no notes.");
    co_return std::nullopt;
}

}  // namespace kestrova::ai
