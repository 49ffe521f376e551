// The source queries of the source sync: notes and finished chat messages whose entry is missing
// or older than the source (bounded, ordinary notes first), and entries whose source is gone.
#include "core/async/worker_pool.h"
#include "core/text/whitespace.h"
#include "db/query/memory_map.h"
#include "db/query/session.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {
namespace {

// Picks the first non-blank text among body, plain body, preview and title. NULLIF turns a blank
// value into NULL so that COALESCE moves on, and the closing empty string keeps the result from
// being NULL. A note with only the title "Milk" therefore has "Milk" as its content.
constexpr const char* kNoteContentSql =
    "COALESCE(NULLIF(TRIM(COALESCE(t.body, '')), ''), NULLIF(TRIM(COALESCE(t.body_plaintext, "
    "'')), ''), NULLIF(TRIM(COALESCE(t.preview, '')), ''), NULLIF(TRIM(COALESCE(t.title, '')), "
    "''), '')";

}  // namespace

// Works in two stages: the query runs through derivedWork, then the rows become snapshots on the
// worker pool.
Task<std::vector<AiRetrievalSourceSnapshot>> AiRetrievalIndexRepository::staleThoughtSnapshots(
    int limit) {
    // A note is stale if it has no entry, a deleted entry, or one stamped earlier: entry time 100
    // against note time 150 qualifies, equal times do not. The format column tests the body just
    // as the content expression does, so 'markdown' is reported exactly when the body was chosen.
    const std::string sql =
        std::string("SELECT t.id AS source_id, t.title AS title, ") + kNoteContentSql +
        " AS content, CASE WHEN TRIM(COALESCE(t.body, '')) != '' THEN 'markdown' ELSE "
        "'plaintext' END AS source_format, t.created_at AS source_created_at, t.updated_at AS "
        "source_updated_at, " +
        store::tierPrioritySql() +
        " AS tier_priority FROM thoughts t LEFT JOIN ai_retrieval_entries e ON e.entry_key = "
        "'thought:' || t.id WHERE t.deleted = 0 AND LENGTH(" +
        kNoteContentSql +
        ") > 0 AND (e.entry_key IS NULL OR e.deleted = 1 OR e.source_updated_at < t.updated_at) "
        "ORDER BY tier_priority DESC, t.updated_at DESC LIMIT ?";
    // The scan reads every live note's text: the pages it mapped are let go after it.
    auto pending = db_.derivedWork().run([sql, limit](db::Session& s) {
        // As a local object it is destroyed after the returned rows have been built, so the pages
        // are still mapped while the query reads them.
        const db::MappedPagesRelease release(s);
        return s.select(sql, {std::int64_t{limit}});
    });
    // The worker's lambda holds its own reference to the rows, so they live as long as it reads
    // them, and const keeps both sides from changing them.
    auto found = std::make_shared<const std::vector<db::ResultRow>>(co_await std::move(pending));
    // Off the main loop: the keywords of a note of megabytes take a second or more.
    auto building = runOnWorker([found] { return thoughtSnapshotsFromRows(*found); });
    auto snapshots = co_await std::move(building);
    co_return snapshots;
}

// Called from a worker lambda that captures no repository, so it must work from its argument alone
// and not reach for the database or the vector cache.
std::vector<AiRetrievalSourceSnapshot> AiRetrievalIndexRepository::thoughtSnapshotsFromRows(
    const std::vector<db::ResultRow>& found) {
    std::vector<AiRetrievalSourceSnapshot> out;
    for (const auto& row : found) {
        AiRetrievalSourceSnapshot snap;
        snap.sourceEntityId = rows::text(row, "source_id");
        snap.entryKey = "thought:" + snap.sourceEntityId;
        snap.sourceType = AiRetrievalSourceType::thought;
        snap.title = nonEmptyOrNull(rows::optionalText(row, "title"));
        snap.content = std::string(text::trim(rows::text(row, "content")));
        // Title and content must be set before this line, since the keywords are drawn from the
        // snapshot itself.
        snap.keywords = retrievalKeywords({snap.title, snap.content});
        snap.sourceCreatedAt = rows::optionalUtc(row, "source_created_at");
        snap.sourceUpdatedAt = rows::utc(row, "source_updated_at");
        snap.sourceLink = thoughtSourceLink(snap.sourceEntityId);
        snap.tier = tierFromPriority(rows::integer(row, "tier_priority"));
        snap.sourceFormat = sourceFormatFromStored(rows::text(row, "source_format"));
        // SQLite's TRIM removes only spaces, so text made of line breaks passes the length test in
        // the query. If trimming leaves nothing, the note is dropped here.
        if (!snap.content.empty()) {
            out.push_back(std::move(snap));
        }
    }
    return out;
}

// Takes finished user and assistant messages from chats that are neither deleted nor archived.
// Unlike note snapshots, these get no source link, tier or source format.
Task<std::vector<AiRetrievalSourceSnapshot>> AiRetrievalIndexRepository::staleChatMessageSnapshots(
    int limit) {
    // The message and chat conditions mirror the ones in removeOrphanedEntries and should change
    // together with them. A deleted entry counts as stale here, so a message accepted here but
    // rejected there would be added and removed again on every round.
    auto pending = db_.customSelect(
        "SELECT m.id AS source_id, m.conversation_id AS conversation_id, m.role AS role, c.title "
        "AS title, m.content AS content, m.created_at AS source_created_at, m.updated_at AS "
        "source_updated_at FROM ai_chat_messages m JOIN ai_chats c ON c.conversation_id = "
        "m.conversation_id LEFT JOIN ai_retrieval_entries e ON e.entry_key = 'ai_chat_message:' "
        "|| m.id WHERE m.deleted = 0 AND c.deleted = 0 AND c.archived = 0 AND m.status = "
        "'complete' AND m.role IN ('user', 'assistant') AND LENGTH(TRIM(COALESCE(m.content, "
        "''))) > 0 AND (e.entry_key IS NULL OR e.deleted = 1 OR e.source_updated_at < "
        "m.updated_at) ORDER BY m.updated_at DESC LIMIT ?",
        {std::int64_t{limit}});
    const auto found = co_await std::move(pending);
    std::vector<AiRetrievalSourceSnapshot> out;
    for (const auto& row : found) {
        AiRetrievalSourceSnapshot snap;
        snap.sourceEntityId = rows::text(row, "source_id");
        snap.entryKey = "ai_chat_message:" + snap.sourceEntityId;
        snap.sourceType = AiRetrievalSourceType::aiChatMessage;
        snap.conversationId = rows::optionalText(row, "conversation_id");
        snap.role = rows::optionalText(row, "role");
        snap.title = nonEmptyOrNull(rows::optionalText(row, "title"));
        snap.content = std::string(text::trim(rows::text(row, "content")));
        snap.keywords = retrievalKeywords({snap.title, snap.role, snap.content});
        snap.sourceCreatedAt = rows::optionalUtc(row, "source_created_at");
        snap.sourceUpdatedAt = rows::utc(row, "source_updated_at");
        if (!snap.content.empty()) {
            out.push_back(std::move(snap));
        }
    }
    co_return out;
}

// Marks entries deleted when their source no longer qualifies, first for notes, then for chat
// messages. The limit applies to each pass, so a limit of 100 can select up to 200 entries. The
// result adds up what markEntriesDeleted returned for both.
Task<std::int64_t> AiRetrievalIndexRepository::removeOrphanedEntries(int limit) {
    // The LEFT JOIN keeps entries whose note row has vanished; they show up with a NULL t.id,
    // which an inner join would hide.
    auto notes = db_.customSelect(
        "SELECT e.entry_key FROM ai_retrieval_entries e LEFT JOIN thoughts t ON t.id = "
        "CAST(e.source_entity_id AS INTEGER) WHERE e.source_type = 'thought' AND e.deleted = 0 "
        "AND (t.id IS NULL OR t.deleted = 1) LIMIT ?",
        {std::int64_t{limit}});
    const auto noteRows = co_await std::move(notes);
    std::vector<std::string> keys;
    for (const auto& row : noteRows) {
        keys.push_back(rows::text(row, "entry_key"));
    }
    std::int64_t removed = 0;
    // With nothing to remove the call is skipped and the count stays 0.
    if (!keys.empty()) {
        removed = co_await markEntriesDeleted(std::move(keys));
    }
    // A message entry is also orphaned when its chat is missing, deleted or archived, even if the
    // message itself is intact. Both joins are LEFT so that a missing message or chat appears as
    // NULL instead of dropping the entry from the result.
    auto chats = db_.customSelect(
        "SELECT e.entry_key FROM ai_retrieval_entries e LEFT JOIN ai_chat_messages m ON m.id = "
        "CAST(e.source_entity_id AS INTEGER) LEFT JOIN ai_chats c ON c.conversation_id = "
        "m.conversation_id WHERE e.source_type = 'ai_chat_message' AND e.deleted = 0 AND (m.id "
        "IS NULL OR m.deleted = 1 OR m.status != 'complete' OR c.conversation_id IS NULL OR "
        "c.deleted = 1 OR c.archived = 1) LIMIT ?",
        {std::int64_t{limit}});
    const auto chatRows = co_await std::move(chats);
    std::vector<std::string> chatKeys;
    for (const auto& row : chatRows) {
        chatKeys.push_back(rows::text(row, "entry_key"));
    }
    if (!chatKeys.empty()) {
        removed += co_await markEntriesDeleted(std::move(chatKeys));
    }
    co_return removed;
}

}  // namespace kestrova::retrieval
