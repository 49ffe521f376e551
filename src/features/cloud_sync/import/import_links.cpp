// Links between synced rows by sync id (a folder's parent, a note's folder and insight): the
// resolvers the importers use, and the two passes at the end of the transaction that set the
// folder parents and note folders the batch's accepted rows name.
#include <unordered_map>

#include "db/tables/row_import_helpers.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"

namespace kestrova::cloud_sync {
namespace {

// An absent id and an empty one both mean that the row names no link at all, as opposed to naming
// a target that is not stored yet.
bool missing(const std::optional<std::string>& id) {
    return !id || id->empty();
}

}  // namespace

void ImportPass::recordPendingLink(PendingLinkKind kind, const std::string& child,
                                   const std::string& target) {
    pendingLinks_.push_back({kind, child, target});
}

// Three outcomes must stay distinct. No target gives null, which clears the link; a stored target
// gives its local id; an unknown target is recorded as pending and gives the fallback. Importers
// pass null as the fallback for a new row and the current link for an existing one, so an unknown
// id never wipes a link.
std::optional<std::int64_t> ImportPass::resolveRiverParentId(
    const std::optional<std::string>& target, const std::string& child,
    std::optional<std::int64_t> fallback) {
    if (missing(target)) {
        return std::nullopt;
    }
    if (auto river = findRiver(*target)) {
        return river->id;
    }
    recordPendingLink(PendingLinkKind::riverParent, child, *target);
    return fallback;
}

std::optional<std::int64_t> ImportPass::resolveThoughtRiverId(
    const std::optional<std::string>& target, const std::string& child,
    std::optional<std::int64_t> fallback) {
    if (missing(target)) {
        return std::nullopt;
    }
    if (auto river = findRiver(*target)) {
        return river->id;
    }
    recordPendingLink(PendingLinkKind::thoughtRiver, child, *target);
    return fallback;
}

// Same contract as the folder resolvers, but the target is itself a note, so an insight that comes
// later in the batch than its note also ends up as a pending link.
std::optional<std::int64_t> ImportPass::resolveThoughtInsightId(
    const std::optional<std::string>& target, const std::string& child,
    std::optional<std::int64_t> fallback) {
    if (missing(target)) {
        return std::nullopt;
    }
    if (auto id = thoughtIdFor(*target)) {
        return id;
    }
    recordPendingLink(PendingLinkKind::thoughtInsight, child, *target);
    return fallback;
}

// Runs after the rows are in, when a parent that came later in the batch than its child can be
// found. If a sync id appears twice among the rows, the last one decides the parent.
void ImportPass::relinkRiverParents(const std::vector<SyncRow>& rows) {
    std::map<std::string, std::optional<std::string>> parentByRowId;
    for (const SyncRow& row : rows) {
        if (row.tableName == "rivers" && !row.deleted && acceptedRivers_.contains(row.rowId)) {
            parentByRowId[row.rowId] =
                nonEmptyStringOrNull(dataValue(row.data, "parentRiverSyncId"));
        }
    }
    if (parentByRowId.empty()) {
        return;
    }
    std::unordered_map<std::int64_t, db::River> byId;
    for (db::River& river : session_.select(tables_.rivers())) {
        byId.emplace(river.id, std::move(river));
    }
    // Two folders may carry the same sync id. The hash map has no fixed order, so the lowest local
    // id is picked to make the result the same on each run.
    std::map<std::string, std::int64_t> idBySyncId;
    for (const auto& [id, river] : byId) {
        if (river.syncId) {
            const auto [it, added] = idBySyncId.emplace(*river.syncId, id);
            if (!added && id < it->second) {
                it->second = id;
            }
        }
    }
    for (const auto& [syncId, parentSyncId] : parentByRowId) {
        const auto self = idBySyncId.find(syncId);
        if (self == idBySyncId.end()) {
            continue;
        }
        // Stays null when the accepted row names no parent, which moves the folder to the top
        // level.
        std::optional<std::int64_t> target;
        if (parentSyncId) {
            const auto parent = idBySyncId.find(*parentSyncId);
            if (parent == idBySyncId.end()) {
                continue;  // the pending link stays for after the download
            }
            target = parent->second;
        }
        db::River& folder = byId.at(self->second);
        // Skips a folder that would be its own parent, a move that would close a loop, and a
        // parent that is already set, so no needless update is issued.
        if ((target && *target == folder.id) ||
            db::wouldCreateRiverCycle(target, folder.id, byId) || folder.parentRiverId == target) {
            continue;
        }
        session_.customUpdate("UPDATE rivers SET parent_river_id = ? WHERE id = ?",
                              {db::toSqlValue(target), folder.id},
                              {{"rivers", db::UpdateKind::update}});
        // Later loop checks read this map, so it must follow the table. If a batch puts A under B
        // and B under A, A is moved first, and the check for B then sees that A lies below it and
        // leaves B where it is.
        folder.parentRiverId = target;
    }
}

// Only accepted live notes that name a folder are considered, so this pass never takes a note out
// of its folder.
void ImportPass::relinkThoughtRivers(const std::vector<SyncRow>& rows) {
    std::map<std::string, const SyncRow*> kept;
    for (const SyncRow& row : rows) {
        if (row.tableName != "thoughts" || row.deleted || !acceptedThoughts_.contains(row.rowId) ||
            !nonEmptyStringOrNull(dataValue(row.data, "riverSyncId"))) {
            continue;
        }
        // When a note appears more than once, the row with the higher version is kept, not the
        // last one read. The pointers refer into rows, which must outlive the map.
        auto [it, added] = kept.emplace(row.rowId, &row);
        if (!added) {
            const RowBasics next = rowBasics(row);
            const RowBasics current = rowBasics(*it->second);
            if (preferHigherVersion(true, next.writer, next.updatedAt, next.version, current.writer,
                                    current.updatedAt, current.version)) {
                it->second = &row;
            }
        }
    }
    for (const auto& [syncId, row] : kept) {
        const std::string target = *nonEmptyStringOrNull(dataValue(row->data, "riverSyncId"));
        const auto river = findRiver(target);
        if (!river) {
            continue;  // a pending link (its folder comes later): no need to read the note back
        }
        if (const auto placed = placedThoughts_.find(syncId);
            placed != placedThoughts_.end() && placed->second == river->id) {
            continue;  // written into this folder by this pass: nothing to read back or set
        }
        const auto note = findThought(syncId);
        if (!note || note->deleted || note->riverId == river->id) {
            continue;
        }
        const RowBasics basics = rowBasics(*row);
        // The stored note may be newer than the batch's row, for instance after a local edit. Its
        // folder is then left alone unless the row is forced.
        if (!isForced(*row) &&
            !preferHigherVersion(true, basics.writer, basics.updatedAt, basics.version,
                                 normalizedWriterId(note->lastWriterDeviceId),
                                 note->updatedAt.toUtc(),
                                 std::max<std::int64_t>(note->version, 1))) {
            continue;
        }
        // Only the folder column is set; version and update time stay, so placing the note does
        // not count as a new edit.
        session_.customUpdate("UPDATE thoughts SET river_id = ? WHERE id = ?",
                              {river->id, note->id}, {{"thoughts", db::UpdateKind::update}});
        rememberThought(note->id, syncId);
        rememberPlacement(syncId, river->id);
    }
}

// Must be told of each folder a note is written into, because relinkThoughtRivers skips the read
// when the entry matches. A null folder erases the entry; a stale one would hide a note that still
// has to be moved.
void ImportPass::rememberPlacement(const std::string& syncId, std::optional<std::int64_t> riverId) {
    if (riverId) {
        placedThoughts_[syncId] = *riverId;
    } else {
        placedThoughts_.erase(syncId);
    }
}

}  // namespace kestrova::cloud_sync
