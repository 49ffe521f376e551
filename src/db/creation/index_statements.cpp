// The shared indexes and the sensitive-clock triggers.
#include <string>
#include <vector>

#include "db/creation/schema_statements.h"

namespace kestrova::db {
namespace {

std::string index(std::string_view name, std::string_view table, std::string_view columns,
                  std::string_view where = {}) {
    std::string sql = "CREATE INDEX IF NOT EXISTS ";
    sql.append(name).append(" ON ").append(table).append("(").append(columns).append(")");
    if (!where.empty()) {
        sql.append(" WHERE ").append(where);
    }
    sql += ';';
    return sql;
}

// The partial index over the sync id that the sync engine finds rows by.
std::string syncIdIndex(std::string_view name, std::string_view table) {
    return index(name, table, "sync_id", "sync_id IS NOT NULL");
}

std::string clockTrigger(const SensitiveClockTable& t, bool onInsert) {
    const std::string table(t.table);
    std::string sql = "CREATE TRIGGER IF NOT EXISTS " + table +
                      (onInsert ? "_sensitive_clock_ai\nAFTER INSERT ON "
                                : "_sensitive_clock_au\nAFTER UPDATE OF is_sensitive ON ") +
                      table + "\nWHEN ";
    // An explicit sensitive_changed_at written by the same statement (a sync import, a restore)
    // is the truth and is kept; only a bare flip gets stamped.
    sql += onInsert ? "NEW.is_sensitive = 1 AND NEW.sensitive_changed_at IS NULL"
                    : "NEW.is_sensitive IS NOT OLD.is_sensitive AND "
                      "NEW.sensitive_changed_at IS OLD.sensitive_changed_at";
    sql += "\nBEGIN\n  UPDATE " + table + " SET sensitive_changed_at = ";
    sql.append(kEpochMillisecondsSql);
    sql.append(" WHERE ").append(t.keyColumn).append(" = NEW.").append(t.keyColumn);
    sql += ";\nEND;";
    return sql;
}

}  // namespace

const std::vector<SensitiveClockTable>& sensitiveClockTables() {
    static const std::vector<SensitiveClockTable> tables = {
        {"thoughts", "id"}, {"rivers", "id"}, {"ai_chats", "id"}, {"ai_skills", "sync_id"}};
    return tables;
}

const std::vector<std::string>& sensitiveClockTriggerStatements() {
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> list;
        for (const SensitiveClockTable& t : sensitiveClockTables()) {
            list.push_back(clockTrigger(t, true));
            list.push_back(clockTrigger(t, false));
        }
        return list;
    }();
    return statements;
}

const std::string& noteWriterIndexStatement() {
    static const std::string statement =
        index("idx_thoughts_last_writer", "thoughts", "last_writer_device_id");
    return statement;
}

const std::vector<std::string>& indexStatements() {
    static const std::vector<std::string> statements = {
        index("idx_thoughts_home_list", "thoughts",
              "deleted, archived, river_id, pinned_at DESC, created_at DESC"),
        index("idx_thoughts_home_recent", "thoughts",
              "deleted, archived, updated_at DESC, created_at DESC"),
        syncIdIndex("idx_thoughts_sync_id", "thoughts"),
        index("idx_thoughts_river_counts", "thoughts", "river_id, archived, is_sensitive"),
        index("idx_thoughts_title_lower", "thoughts", "lower(title)"),
        syncIdIndex("idx_rivers_sync_id", "rivers"),
        syncIdIndex("idx_ai_chats_sync_id", "ai_chats"),
        syncIdIndex("idx_ai_chat_messages_sync_id", "ai_chat_messages"),
        syncIdIndex("idx_thought_activities_sync_id", "thought_activities"),
        syncIdIndex("idx_media_assets_sync_id", "media_assets"),
        syncIdIndex("idx_custom_themes_sync_id", "custom_themes"),
        index("idx_thought_activities_lookup", "thought_activities",
              "deleted, thought_id, last_edited_at DESC, last_opened_at DESC"),
        index("idx_rivers_home_tree", "rivers",
              "deleted, parent_river_id, pinned_at, created_at, id"),
        index("idx_rivers_sensitive", "rivers", "deleted, is_sensitive, id"),
        index("idx_thoughts_sync_updated", "thoughts", "updated_at"),
        index("idx_rivers_sync_updated", "rivers", "updated_at"),
        index("idx_ai_chats_sync_updated", "ai_chats", "updated_at"),
        index("idx_ai_chat_messages_sync_updated", "ai_chat_messages", "updated_at"),
        index("idx_ai_chat_messages_search_recent", "ai_chat_messages",
              "deleted, status, role, updated_at DESC, conversation_id"),
        index("idx_ai_chat_messages_conversation", "ai_chat_messages",
              "conversation_id, deleted, created_at, id"),
        index("idx_thought_activities_sync_updated", "thought_activities", "updated_at"),
        index("idx_media_assets_sync_updated", "media_assets", "updated_at"),
        index("idx_media_assets_sync_candidates", "media_assets", "deleted, updated_at"),
        index("idx_media_assets_download_candidates", "media_assets",
              "deleted, download_retry_after, updated_at"),
        index("idx_ai_retrieval_chunks_entry", "ai_retrieval_chunks", "entry_key, chunk_index"),
        index("idx_ai_retrieval_jobs_chunk", "ai_retrieval_jobs", "chunk_key, status"),
        index("idx_ai_retrieval_jobs_next", "ai_retrieval_jobs",
              "status, priority DESC, created_at"),
        index("idx_ai_retrieval_jobs_entry", "ai_retrieval_jobs", "entry_key, status"),
        index("idx_semantic_vectors_sync_updated", "semantic_vectors", "updated_at"),
        index("idx_user_settings_sync_updated", "user_settings", "updated_at"),
        index("idx_custom_themes_sync_updated", "custom_themes", "updated_at"),
        index("idx_sync_outbox_next_attempt", "sync_outbox", "next_attempt_at"),
        noteWriterIndexStatement(),
    };
    return statements;
}

}  // namespace kestrova::db
