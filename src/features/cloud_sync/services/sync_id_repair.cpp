// The repair of sync ids that stand on more than one note, folder or chat message. One row stays
// under the id: the first live row by version, then update time, then local id (tombstones only
// when there is no live row). A tombstone beside it merges into it (its child rows move over,
// then it goes); another live row keeps its content and gets a fresh id, so it travels as a row
// of its own instead of being lost.
#include <algorithm>
#include <string>
#include <vector>

#include "core/log/debug_log.h"
#include "db/query/session.h"
#include "db/tables/recall_history_entries.h"
#include "db/tables/thought_drafts.h"
#include "db/tables/thought_editor_history.h"
#include "db/tables/thought_editor_scroll_offsets.h"
#include "features/cloud_sync/services/sync_id_service.h"

namespace kestrova::cloud_sync {
namespace {

using db::Session;

struct Candidate {
    std::int64_t id = 0;
    std::int64_t version = 0;
    std::int64_t updatedAt = 0;
    bool deleted = false;
};

// Higher version, later update, tombstone before live row, higher id.
bool before(const Candidate& a, const Candidate& b) {
    if (a.version != b.version) {
        return a.version > b.version;
    }
    if (a.updatedAt != b.updatedAt) {
        return a.updatedAt > b.updatedAt;
    }
    if (a.deleted != b.deleted) {
        return a.deleted;
    }
    return a.id > b.id;
}

void mergeDuplicateThought(Session& s, std::int64_t survivor, std::int64_t removed) {
    if (survivor == removed) {
        return;
    }
    s.transaction([&](Session& t) {
        for (const char* table : {"media_assets", "embedding_jobs", "calendar_sync"}) {
            t.runUpdate(std::string("UPDATE ") + table + " SET thought_id = ? WHERE thought_id = ?",
                        {survivor, removed});
        }
        // The editor's and recall's own moves tell their watchers, so an open editor or recall
        // list follows the survivor.
        db::repointRecallHistory(t, survivor, removed);
        db::moveThoughtDraft(t, survivor, removed);
        db::moveThoughtEditorScrollOffset(t, survivor, removed);
        db::moveThoughtEditorHistory(t, survivor, removed);
        for (const char* table : {"external_event_links", "thought_activities"}) {
            t.runUpdate(std::string("UPDATE OR IGNORE ") + table +
                            " SET thought_id = ? WHERE thought_id = ?",
                        {survivor, removed});
            t.runUpdate(std::string("DELETE FROM ") + table + " WHERE thought_id = ?", {removed});
        }
        t.runUpdate("DELETE FROM ai_retrieval_entries WHERE entry_key = 'thought:' || ?",
                    {survivor});
        t.runUpdate(
            "UPDATE OR IGNORE ai_retrieval_entries SET entry_key = 'thought:' || ?, "
            "source_entity_id = CAST(? AS TEXT) WHERE entry_key = 'thought:' || ?",
            {survivor, survivor, removed});
        t.runUpdate("DELETE FROM ai_retrieval_entries WHERE entry_key = 'thought:' || ?",
                    {removed});
        t.customUpdate("DELETE FROM thoughts WHERE id = ?", {removed},
                       {{"thoughts", db::UpdateKind::remove}});
    });
}

void mergeDuplicateRiver(Session& s, std::int64_t survivor, std::int64_t removed) {
    if (survivor == removed) {
        return;
    }
    s.transaction([&](Session& t) {
        t.customUpdate("UPDATE thoughts SET river_id = ? WHERE river_id = ?", {survivor, removed},
                       {{"thoughts", db::UpdateKind::update}});
        t.customUpdate("UPDATE rivers SET parent_river_id = ? WHERE parent_river_id = ?",
                       {survivor, removed}, {{"rivers", db::UpdateKind::update}});
        t.customUpdate("DELETE FROM rivers WHERE id = ?", {removed},
                       {{"rivers", db::UpdateKind::remove}});
    });
}

void deleteDuplicateMessage(Session& s, std::int64_t, std::int64_t removed) {
    s.customUpdate("DELETE FROM ai_chat_messages WHERE id = ?", {removed},
                   {{"ai_chat_messages", db::UpdateKind::remove}});
}

using MergeFn = void (*)(Session&, std::int64_t survivor, std::int64_t removed);

void repairTable(Session& session, const SyncIdWriter& writer, const std::string& table,
                 MergeFn merge) {
    const auto groups = session.select("SELECT trim(sync_id) AS sync_id FROM " + table +
                                       " WHERE sync_id IS NOT NULL AND trim(sync_id) <> '' GROUP "
                                       "BY trim(sync_id) HAVING COUNT(*) > 1");
    for (const db::ResultRow& group : groups) {
        const std::string syncId = group.read<std::string>("sync_id");
        std::vector<Candidate> rows;
        for (const db::ResultRow& row :
             session.select("SELECT id, version, updated_at, deleted FROM " + table +
                                " WHERE trim(sync_id) = ?",
                            {syncId})) {
            rows.push_back({row.read<std::int64_t>("id"),
                            row.readNullable<std::int64_t>("version").value_or(0),
                            row.readNullable<std::int64_t>("updated_at").value_or(0),
                            row.readNullable<std::int64_t>("deleted").value_or(0) != 0});
        }
        if (rows.size() < 2) {
            continue;
        }
        std::sort(rows.begin(), rows.end(), before);
        const auto live =
            std::find_if(rows.begin(), rows.end(), [](const Candidate& c) { return !c.deleted; });
        const Candidate survivor = live != rows.end() ? *live : rows.front();
        for (const Candidate& other : rows) {
            if (other.id == survivor.id) {
                continue;
            }
            if (other.deleted) {
                merge(session, survivor.id, other.id);
                continue;
            }
            // Live content is never dropped: the second copy becomes a row of its own.
            const std::string fresh = writer.newUuid();
            session.customUpdate("UPDATE " + table +
                                     " SET sync_id = ?, updated_at = ?, version = version + 1, "
                                     "last_writer_device_id = ? WHERE id = ?",
                                 {fresh, db::toSqlValue(writer.clock()), writer.deviceId, other.id},
                                 {{table, db::UpdateKind::update}});
            debugLog("Duplicate sync id " + syncId + " in " + table + ": row " +
                         std::to_string(other.id) + " kept its content under " + fresh + ", row " +
                         std::to_string(survivor.id) + " keeps the id",
                     "SYNC_ID_REPAIR");
        }
    }
}

}  // namespace

void repairDuplicateSyncIds(Session& session, const SyncIdWriter& writer) {
    repairTable(session, writer, "thoughts", &mergeDuplicateThought);
    repairTable(session, writer, "rivers", &mergeDuplicateRiver);
    repairTable(session, writer, "ai_chat_messages", &deleteDuplicateMessage);
}

}  // namespace kestrova::cloud_sync
