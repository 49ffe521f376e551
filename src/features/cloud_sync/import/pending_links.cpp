/*
 * Turns the sync ids of waiting links into local row ids and writes each link into its column.
 * applyPendingLinks walks the links in order, applyOne handles one by its kind, and its yes or no
 * goes into the report. A missing target, a row linked to itself and a folder loop count as
 * unresolved, whereas an ambiguous sync id throws and ends the walk. Order matters for folders,
 * because each loop check reads the parents that earlier links have set.
 */
#include "features/cloud_sync/import/pending_links.h"

#include <set>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "db/fts/thoughts_fts.h"

namespace kestrova::cloud_sync {
namespace {

// The table name is joined into the SQL, so pass only fixed names; the sync id is bound. With two
// matches there is no telling which row is meant, hence the throw.
std::optional<std::int64_t> idBySyncId(db::Session& session, const char* table,
                                       const std::string& syncId) {
    const auto rows =
        session.select(std::string("SELECT id FROM ") + table + " WHERE sync_id = ?", {syncId});
    if (rows.size() > 1) {
        throw std::runtime_error(std::string("More than one row of ") + table +
                                 " has the sync id " + syncId);
    }
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front().read<std::int64_t>("id");
}

// Climbs from `start` through the parents until it meets `folderId`, a folder without a parent or
// an id already seen. With 7 under 4 and 4 under 2, starting at 7 reaches 2, so 7 may not become
// the parent of 2. `start` itself counts as reached.
bool parentChainReaches(db::Session& session, std::int64_t start, std::int64_t folderId) {
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> current = start;
    // insert reports false for a repeated id, which ends the climb if the stored folders already
    // form a loop.
    while (current && seen.insert(*current).second) {
        if (*current == folderId) {
            return true;
        }
        const auto rows = session.select(
            std::string_view("SELECT parent_river_id FROM rivers WHERE id = ?"), {*current});
        current = rows.empty() ? std::nullopt
                               : rows.front().readNullable<std::int64_t>("parent_river_id");
    }
    return false;
}

bool applyOne(db::Session& session, const PendingLink& link) {
    switch (link.kind) {
        case PendingLinkKind::thoughtInsight: {
            const auto target = idBySyncId(session, "thoughts", link.targetSyncId);
            // The child is looked up only when the target exists, so an empty child covers both
            // misses and the test below can read *target.
            const auto child =
                target ? idBySyncId(session, "thoughts", link.childSyncId) : std::nullopt;
            if (!child || *child == *target) {
                return false;
            }
            session.customUpdate("UPDATE thoughts SET insight_id = ? WHERE sync_id = ?",
                                 {*target, link.childSyncId},
                                 {{"thoughts", db::UpdateKind::update}});
            return true;
        }
        case PendingLinkKind::thoughtRiver: {
            // Folder and note live in different tables, so this kind needs no test for a self link
            // or a loop.
            const auto target = idBySyncId(session, "rivers", link.targetSyncId);
            if (!target) {
                return false;
            }
            // Run with the triggers off (applyPendingLinks): the text is this scope's own.
            session.customUpdate(
                "UPDATE thoughts SET river_id = ? WHERE sync_id = ? /* links, no triggers */",
                {*target, link.childSyncId}, {{"thoughts", db::UpdateKind::update}});
            return true;
        }
        case PendingLinkKind::riverParent: {
            const auto target = idBySyncId(session, "rivers", link.targetSyncId);
            const auto child =
                target ? idBySyncId(session, "rivers", link.childSyncId) : std::nullopt;
            if (!child || *child == *target) {
                return false;
            }
            // If A under B and B under A both wait, the first is set; for the second the climb
            // from A then finds B, and it is refused.
            if (parentChainReaches(session, *target, *child)) {
                debugLog("Pending parent of folder " + link.childSyncId + " lies below it; not set",
                         "SYNC_IMPORT");
                return false;
            }
            session.customUpdate("UPDATE rivers SET parent_river_id = ? WHERE sync_id = ?",
                                 {*target, link.childSyncId}, {{"rivers", db::UpdateKind::update}});
            return true;
        }
    }
    return false;
}

}  // namespace

void applyPendingLinks(db::Session& session, std::span<const PendingLink> links,
                       PendingLinkReport& report) {
    // A link writes only its link column, and no trigger has work for those: the full-text
    // index's update trigger fires on river_id but keeps it unindexed (its external content is
    // read from the note), so each note's entry was deleted and written again unchanged, its
    // whole text tokenized twice; that was most of a first download's consolidation.
    const db::TriggersOff off(session);
    // The counts are added to what the report already holds, so one report can run across several
    // slices.
    for (const PendingLink& link : links) {
        if (applyOne(session, link)) {
            ++report.restored;
        } else {
            ++report.unresolved;
        }
    }
}

}  // namespace kestrova::cloud_sync
