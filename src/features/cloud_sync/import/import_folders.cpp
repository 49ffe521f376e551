// Folder rows ("rivers"): insert, newest-wins update with the sensitive-flag merge, tombstone.
// A parent that would put the folder below itself is refused: the folder keeps its parent.
#include <set>

#include "core/log/debug_log.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

// Whether `folderId` lies on the parent chain that starts at `candidate` (or is it). The walk
// ends at a top-level folder, a missing one, or a folder already seen.
bool chainReaches(db::Session& session, std::int64_t candidate, std::int64_t folderId) {
    // The set bounds the walk: if stored parents already form a loop that leaves out folderId, the
    // second visit to a folder fails to insert and the walk ends with false. Example: folder 3
    // sits under folder 1. For candidate 3 and folderId 1 the walk goes 3, then 1, and returns
    // true, since 1 under 3 would close a loop.
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> current = candidate;
    while (current && seen.insert(*current).second) {
        if (*current == folderId) {
            return true;
        }
        const auto rows = session.select(
            std::string_view("SELECT parent_river_id FROM rivers WHERE id = ?"), {*current});
        if (rows.empty() || db::isSqlNull(rows.front().value(0))) {
            return false;
        }
        current = rows.front().read<std::int64_t>("parent_river_id");
    }
    return false;
}

// Holds just the columns that insert and update fill the same way. Parent, sensitive flag and
// stamps are left to importRiver, because each branch derives them differently. A missing
// showInHome is written as false, so an update resets it and does not keep the local value.
db::ColumnMap folderColumns(const Json& data) {
    db::ColumnMap c;
    c.add("name", requireText(data, "name"));
    c.add("color_value", toSqlValue(readWholeNumber(data, "colorValue")));
    c.add("pinned_at", toSqlValue(readDate(data, "pinnedAt")));
    c.add("show_in_home", toSqlValue(readBool(data, "showInHome").value_or(false)));
    return c;
}

}  // namespace

void ImportPass::importRiver(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const IncomingSensitiveFlag flag = IncomingSensitiveFlag::fromJson(row.data);
    const std::optional<db::River> local = findRiver(row.rowId);
    const auto parentTarget = readText(row.data, "parentRiverSyncId");
    const auto createdAt = readDate(row.data, "createdAt");

    if (!row.deleted && !local) {
        if (!createdAt) {
            throw SyncTypeError("createdAt must be text, not null");
        }
        db::ColumnMap c = folderColumns(row.data);
        const SensitiveState state = IncomingSensitiveFlag::resolve(flag, basics.updatedMillis);
        // A new folder has no earlier parent to fall back on. If the named parent is not stored
        // yet, the folder starts at the top level and the resolver records a pending link.
        c.add("parent_river_id",
              toSqlValue(resolveRiverParentId(parentTarget, row.rowId, std::nullopt)));
        c.add("is_sensitive", toSqlValue(state.isSensitive));
        c.add("sensitive_changed_at", toSqlValue(state.changedAtMs));
        c.add("created_at", toSqlValue(*createdAt));
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("sync_id", row.rowId);
        c.add("version", basics.version);
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        c.add("deleted", toSqlValue(false));
        const std::int64_t id = session_.insert(tables_.rivers(), c);
        rememberRiver(id);
        // relinkRiverParents looks only at ids in this set. Tombstones and flag-only writes stay
        // out of it, so they never move a folder.
        acceptedRivers_.insert(row.rowId);
        return;
    }
    if (!local) {
        return;
    }
    // A forced row skips the comparison. The leading true lets the incoming row win a tie, and a
    // stored version below 1 is compared as 1.
    const bool accepted =
        isForced(row) ||
        shouldAcceptIncomingVersion(true, basics.writer, basics.updatedAt, basics.version,
                                    normalizedWriterId(local->lastWriterDeviceId),
                                    local->updatedAt.toUtc(),
                                    std::max<std::int64_t>(local->version, 1), row.tableName);
    const db::Expression where = tables_.rivers().syncId.equals(row.rowId);
    if (row.deleted) {
        if (!accepted) {
            return;
        }
        // The tombstone touches just these four columns; name, parent and sensitive flag stay in
        // the row.
        db::ColumnMap c;
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("deleted", toSqlValue(true));
        c.add("version", basics.version);
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        session_.update(tables_.rivers(), c, where);
        rememberRiver(local->id);
        return;
    }
    const SensitiveState localFlag{local->isSensitive, local->sensitiveChangedAt};
    // The merge runs before the accepted check because the flag is decided apart from the row: a
    // row that loses on version can still change the flag, and then nothing but the flag is
    // written.
    const SensitiveFlagMerge merge = mergeSensitiveFlag(flag, accepted, basics.updatedMillis,
                                                        LegacyFlagRule::followRow, localFlag);
    if (!accepted) {
        if (merge.state != localFlag) {
            writeSensitiveFlag("rivers", local->id, merge.state);
            rememberRiver(local->id);
        }
        return;
    }
    // An empty parent id moves the folder to the top level, while an id that is not stored yet
    // keeps the current parent. An insert needs no loop check, since a new folder has nothing
    // below it.
    std::optional<std::int64_t> parent =
        resolveRiverParentId(parentTarget, row.rowId, local->parentRiverId);
    if (parent && chainReaches(session_, *parent, local->id)) {
        debugLog("Sync import kept the parent of folder " + row.rowId +
                     ": the incoming one lies below it",
                 "SYNC_IMPORT");
        parent = local->parentRiverId;
    }
    // The merge result takes part in the stamp, so time, version and writer must all come from it
    // and not from basics.
    const RowWriteStamp stamp = stampFor(merge, row);
    db::ColumnMap c = folderColumns(row.data);
    c.add("parent_river_id", toSqlValue(parent));
    c.add("is_sensitive", toSqlValue(merge.state.isSensitive));
    c.add("sensitive_changed_at", toSqlValue(merge.state.changedAtMs));
    // A missing creation time fails an insert but not an update, which keeps the stored one.
    if (createdAt) {
        c.add("created_at", toSqlValue(*createdAt));
    }
    c.add("updated_at", toSqlValue(stamp.updatedAt));
    c.add("version", stamp.version);
    c.add("last_writer_device_id", toSqlValue(stamp.deviceId));
    // A newer live version brings a locally deleted folder back, as for every synced table.
    c.add("deleted", toSqlValue(false));
    session_.update(tables_.rivers(), c, where);
    rememberRiver(local->id);
    acceptedRivers_.insert(row.rowId);
}

}  // namespace kestrova::cloud_sync
