/*
 * Moves the note citations in stored assistant replies from local ids to sync ids. One query picks
 * candidate replies, a second loads the map from note id to sync id, and
 * AiThoughtLink::rewriteCitations applies that map to each reply through a resolver. Rows are
 * written back only when their text came out different.
 */
#include "db/tables/chat_citation_rewrite.h"

#include <exception>
#include <unordered_map>

#include "core/log/debug_log.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

// A lookup that fails counts as a missing table, as the upgrade expects.
bool tableExists(Session& session, const std::string& name) {
    try {
        return !session
                    .select("SELECT name FROM sqlite_master WHERE type='table' AND name = ?",
                            {name})
                    .empty();
    } catch (const std::exception& e) {
        debugLog("Unable to inspect table " + name + ": " + e.what(), "DB_MIGRATE");
        return false;
    }
}

}  // namespace

std::int64_t rewriteChatCitationsToSyncIds(Session& session) {
    std::string sql =
        "SELECT id, content, version FROM ai_chat_messages WHERE role = 'assistant' AND content "
        "LIKE '%thought%' AND (last_writer_device_id IS NULL";
    // SQLite refuses a statement that names a missing table, so this condition joins only when the
    // table exists; otherwise just replies with a null last writer qualify.
    if (tableExists(session, "sync_metadata")) {
        sql += " OR last_writer_device_id IN (SELECT device_id FROM sync_metadata)";
    }
    sql += ")";
    const std::vector<ResultRow> candidates = session.select(sql);
    if (candidates.empty()) {
        return 0;
    }

    std::unordered_map<std::int64_t, std::string> syncIds;
    for (const ResultRow& row : session.select(
             "SELECT id, sync_id FROM thoughts WHERE sync_id IS NOT NULL AND sync_id != ''")) {
        syncIds.emplace(row.read<std::int64_t>("id"), row.read<std::string>("sync_id"));
    }
    // Key "42" becomes the sync id of note 42. A key that is no integer, or a note without a sync
    // id, yields nullopt and its citation stays.
    const ThoughtKeyResolver toSyncId = [&syncIds](std::string_view key) {
        const std::optional<std::int64_t> id = parseLocalThoughtKey(key);
        const auto it = id ? syncIds.find(*id) : syncIds.end();
        return it == syncIds.end() ? std::nullopt : std::optional<std::string>(it->second);
    };

    const SqlValue now = toSqlValue(DateTime::now());
    std::int64_t written = 0;
    for (const ResultRow& row : candidates) {
        const std::string content = row.read<std::string>("content");
        std::string rewritten = AiThoughtLink::rewriteCitations(content, toSyncId);
        if (rewritten == content) {
            continue;
        }
        session.customUpdate(
            "UPDATE ai_chat_messages SET content = ?, version = ?, updated_at = ? WHERE id = ?",
            {std::move(rewritten), row.read<std::int64_t>("version") + 1, now,
             row.read<std::int64_t>("id")},
            {{"ai_chat_messages", UpdateKind::update}});
        ++written;
    }
    debugLog("✅ Cited notes by sync id in " + std::to_string(written) + " chat replies",
             "DB_MIGRATE");
    return written;
}

}  // namespace kestrova::db
