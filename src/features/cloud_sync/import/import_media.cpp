// Attachment rows ("media_assets") and note activity rows ("thought_activities"). Both hang off
// a note; a row whose note is not stored yet is set aside and tried again after the download.
// The device's own file state (local path, retry counters) survives every import.
#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/tables/media_assets.h"
#include "db/tables/row_import_helpers.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

bool nonBlank(const std::optional<std::string>& text) {
    return text && !text::jsTrim(*text).empty();
}

// Null covers both a row that names no note and, through the lookup, one whose note is unknown.
// Callers that must tell them apart read the key again.
std::optional<std::int64_t> noteIdFromData(
    const Json& data, std::string_view key,
    const std::function<std::optional<std::int64_t>(const std::string&)>& lookup) {
    if (auto syncId = nonEmptyStringOrNull(dataValue(data, key))) {
        return lookup(*syncId);
    }
    return std::nullopt;
}

}  // namespace

// A row without an asset id is dropped, while one without a stored note is deferred. The column
// map is filled before the version check, but nothing is written for an existing row until that
// check has passed.
void ImportPass::importMediaAsset(const SyncRow& row) {
    const auto assetId = nonEmptyStringOrNull(dataValue(row.data, "assetId"));
    if (!assetId) {
        return;
    }
    const RowBasics basics = rowBasics(row);
    const auto& t = tables_.mediaAssets();
    auto local = session_.selectSingleOrNull(t, {.where = t.syncId.equals(row.rowId)});
    // The same asset can be stored under another sync id. Matching by asset id avoids a second row
    // for it, and the update below then gives the stored row the incoming sync id.
    if (!local) {
        local = session_.selectSingleOrNull(t, {.where = t.assetId.equals(*assetId)});
    }
    std::optional<std::int64_t> noteId = noteIdFromData(
        row.data, "thoughtSyncId", [this](const std::string& id) { return thoughtIdFor(id); });
    // A known attachment keeps its note when the incoming one is missing or not stored, so only
    // attachments new to this device wait. This holds for tombstones too.
    if (!noteId && local) {
        noteId = local->thoughtId;
    }
    if (!noteId) {
        // Tried again once the rest of the download is in; the log says which note it waits for.
        deferredRows_.push_back(row);
        const auto noteSyncId = nonEmptyStringOrNull(dataValue(row.data, "thoughtSyncId"));
        db::recordSkippedMediaRow(
            deferredRowKeys_, row.rowId, db::mediaRowWaitsForThoughtReason(noteSyncId.value_or("")),
            [](const std::map<std::string, std::string>& fields) {
                debugLog("Sync import deferred media_assets::" + fields.at("rowId"), "SYNC_IMPORT",
                         fields.at("reason"));
            });
        return;
    }
    const Json& data = row.data;
    const auto remotePath = nonEmptyStringOrNull(dataValue(data, "remoteObjectPath"));
    const auto extension =
        db::normalizeFileExtension(nonEmptyStringOrNull(dataValue(data, "fileExtension")));
    const auto creator = nonEmptyStringOrNull(dataValue(data, "createdByDeviceId"));
    // Later conditions override earlier ones. A remote path alone gives "uploaded", a local file
    // turns that into "downloaded", and a tombstone ends as "missing" whatever came before.
    std::string status = remotePath ? "uploaded" : "pending_upload";
    if (local && nonBlank(local->localPath)) {
        status = "downloaded";
    }
    if (row.deleted) {
        status = "missing";
    }
    const auto createdAt = readDate(data, "createdAt");

    db::ColumnMap c;
    if (!local || !row.deleted) {
        c.add("asset_id", *assetId);  // a tombstone leaves the stored asset id alone
    }
    c.add("thought_id", *noteId);
    c.add("media_type", nonEmptyStringOrNull(dataValue(data, "mediaType")).value_or("image"));
    c.add("display_name", toSqlValue(nonEmptyStringOrNull(dataValue(data, "displayName"))));
    c.add("remote_object_path", toSqlValue(remotePath));
    c.add("unavailable_reason",
          toSqlValue(nonEmptyStringOrNull(dataValue(data, "unavailableReason"))));
    c.add("sha256", toSqlValue(nonEmptyStringOrNull(dataValue(data, "sha256"))));
    // Byte size, file extension and creator keep the stored value when the row lacks them. Display
    // name, hash, MIME type and dimensions do not: a missing value there overwrites the stored one
    // with null.
    c.add("byte_size", db::readInt(dataValue(data, "byteSize"), local ? local->byteSize : 0));
    c.add("mime_type", toSqlValue(nonEmptyStringOrNull(dataValue(data, "mimeType"))));
    c.add("file_extension",
          toSqlValue(extension ? extension : (local ? local->fileExtension : std::nullopt)));
    c.add("intrinsic_width", toSqlValue(intOrNull(dataValue(data, "intrinsicWidth"))));
    c.add("intrinsic_height", toSqlValue(intOrNull(dataValue(data, "intrinsicHeight"))));
    c.add("created_by_device_id",
          toSqlValue(creator ? creator : (local ? local->createdByDeviceId : std::nullopt)));
    c.add("status", status);
    c.add("updated_at", toSqlValue(basics.updatedAt));
    c.add("sync_id", row.rowId);
    c.add("version", basics.version);
    c.add("last_writer_device_id", toSqlValue(basics.writer));

    if (!local) {
        // An unknown tombstone is inserted as well, with deleted set. No file exists on this
        // device yet, so the local path starts as null.
        c.add("created_at", toSqlValue(createdAt.value_or(basics.updatedAt)));
        c.add("local_path", nullptr);
        c.add("deleted", toSqlValue(row.deleted));
        session_.insert(t, c);
        return;
    }
    // Passing row.deleted as the first argument settles ties: a tombstone wins one, a live row
    // does not.
    const bool accepted =
        isForced(row) ||
        shouldAcceptIncomingVersion(row.deleted, basics.writer, basics.updatedAt, basics.version,
                                    normalizedWriterId(local->lastWriterDeviceId),
                                    local->updatedAt.toUtc(),
                                    std::max<std::int64_t>(local->version, 1), row.tableName);
    if (!accepted) {
        return;
    }
    // An accepted change starts the download attempts afresh, since the old count and wait time
    // belong to the previous state of the row.
    c.add("download_retry_count", std::int64_t{0});
    c.add("download_retry_after", nullptr);
    if (row.deleted) {
        c.add("local_path", nullptr);
        c.add("deleted", toSqlValue(true));
    } else {
        c.add("created_at", toSqlValue(createdAt.value_or(local->createdAt)));
        // A blank path is stored as null, matching the nonBlank test that chose the status above.
        c.add("local_path",
              toSqlValue(nonBlank(local->localPath) ? local->localPath : std::nullopt));
        // The missing mark belongs to one remote object, so it is cleared only when the path
        // changes. With "a/1" stored and "a/1" incoming it stays; with "a/2" incoming the new
        // object gets a fresh try.
        const std::string before(text::jsTrim(local->remoteObjectPath.value_or("")));
        if (before != remotePath.value_or("")) {
            c.add("remote_object_missing", toSqlValue(false));
        }
        c.add("deleted", toSqlValue(false));
    }
    session_.update(t, c, t.id.equals(local->id));
}

void ImportPass::importThoughtActivity(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const Json& data = row.data;
    // Used by the insert alone; an update leaves the stored creation time as it is.
    const auto createdAt = readDate(data, "createdAt").value_or(basics.updatedAt);
    const auto noteSyncIdText = readText(data, "thoughtSyncId");
    const auto noteSyncId = nonEmptyStringOrNull(noteSyncIdText ? Json(*noteSyncIdText) : Json());
    if (!noteSyncId) {
        return;
    }
    // Unlike an attachment, an activity row has no fallback to the stored row's note: even a known
    // one waits until the note it names is stored.
    const auto noteId = thoughtIdFor(*noteSyncId);
    if (!noteId) {
        deferRow(row);  // its note may arrive later in the download
        return;
    }
    const auto& t = tables_.thoughtActivities();
    auto local = session_.selectSingleOrNull(t, {.where = t.syncId.equals(row.rowId)});
    // Activity is also looked up by note, so a row made here under its own sync id is merged with
    // the incoming one, and the update takes over the incoming sync id.
    if (!local) {
        local = session_.selectSingleOrNull(t, {.where = t.thoughtId.equals(*noteId)});
    }
    const auto buckets = readText(data, "dailyCharBuckets");
    const auto lastEdited = readDate(data, "lastEditedAt");
    const auto lastOpened = readDate(data, "lastOpenedAt");
    // Reads a number with a fallback: 0 for a new row, the stored count for an existing one, so a
    // row that lacks a counter does not reset it.
    const auto counter = [&](std::string_view key, std::int64_t fallback) {
        return db::readInt(dataValue(data, key), fallback);
    };

    if (!local) {
        db::ColumnMap c;
        c.add("thought_id", *noteId);
        // A tombstone for unknown activity is still stored, with its link and stamps; the counters
        // are left to the table's defaults.
        if (!row.deleted) {
            c.add("edit_count", counter("editCount", 0));
            c.add("open_count", counter("openCount", 0));
            c.add("chars_added7d", counter("charsAdded7d", 0));
            c.add("total_written_chars", counter("totalWrittenChars", 0));
            c.add("total_read_ms", counter("totalReadMs", 0));
            c.add("daily_char_buckets", toSqlValue(buckets));
            c.add("last_edited_at", toSqlValue(lastEdited));
            c.add("last_opened_at", toSqlValue(lastOpened));
            c.add("decayed_score", finiteDoubleOrDefault(dataValue(data, "decayedScore"), 0.0));
        }
        c.add("created_at", toSqlValue(createdAt));
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("sync_id", row.rowId);
        c.add("deleted", toSqlValue(row.deleted));
        c.add("version", basics.version);
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        session_.insert(t, c);
        return;
    }
    // As with attachments, a tombstone wins a tie and a live row loses it, so the same live row
    // arriving twice is not written again unless it is forced.
    const bool accepted =
        isForced(row) ||
        shouldAcceptIncomingVersion(row.deleted, basics.writer, basics.updatedAt, basics.version,
                                    normalizedWriterId(local->lastWriterDeviceId),
                                    local->updatedAt.toUtc(),
                                    std::max<std::int64_t>(local->version, 1), row.tableName);
    if (!accepted) {
        return;
    }
    db::ColumnMap c;
    // A tombstone keeps the stored counters and note link and changes only the stamps, the sync id
    // and the deleted mark.
    if (!row.deleted) {
        c.add("thought_id", *noteId);
        c.add("edit_count", counter("editCount", local->editCount));
        c.add("open_count", counter("openCount", local->openCount));
        c.add("chars_added7d", counter("charsAdded7d", local->charsAdded7d));
        c.add("total_written_chars", counter("totalWrittenChars", local->totalWrittenChars));
        c.add("total_read_ms", counter("totalReadMs", local->totalReadMs));
        c.add("daily_char_buckets", toSqlValue(buckets ? buckets : local->dailyCharBuckets));
        // These two dates have no fallback: if the row lacks one, the stored date becomes null,
        // unlike the counters and buckets around them.
        c.add("last_edited_at", toSqlValue(lastEdited));
        c.add("last_opened_at", toSqlValue(lastOpened));
        c.add("decayed_score",
              finiteDoubleOrDefault(dataValue(data, "decayedScore"), local->decayedScore));
    }
    c.add("updated_at", toSqlValue(basics.updatedAt));
    c.add("sync_id", row.rowId);
    c.add("deleted", toSqlValue(row.deleted));
    c.add("version", basics.version);
    c.add("last_writer_device_id", toSqlValue(basics.writer));
    session_.update(t, c, t.id.equals(local->id));
}

}  // namespace kestrova::cloud_sync
