/*
 * Selects media rows that need an upload or a remote delete, keeps their retry state, and guards
 * the file names built from asset ids. A failed upload raises the failure count and sets a retry
 * time, which the upload query then respects until the time has passed or the back-off is cleared.
 * Both candidate queries return small batches, oldest change first, so callers work through a
 * backlog in rounds. The asset id check runs before a download name is put together.
 */
#include "db/tables/media_assets.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <utility>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/tables/detail/free_table.h"
#include "db/tables/thought_activities.h"

namespace kestrova::db {
namespace {

const MediaAssetsTable& mediaTable() {
    return detail::freeTable<MediaAssetsTable>();
}

// ASCII white space for SQL's TRIM(X, Y), which by default removes spaces only.
constexpr std::string_view kSqlWhitespace = " \t\n\r\x0B\x0C";

// Reads the count and writes the new one in a single transaction, so that no other write comes
// between them. A row that has disappeared meanwhile is passed over without an error.
void markFailed(Session& session, std::int64_t rowId, std::optional<std::string> reason,
                const DateTime& now) {
    const MediaAssetsTable& table = mediaTable();
    session.transaction([&](Session& s) {
        const auto row = s.selectSingleOrNull(table, {.where = table.id.equals(rowId)});
        if (!row) {
            return;
        }
        // A negative stored count is treated as 0, so the next failure counts as 1 and waits 300
        // s: failing at 12:00 allows a retry from 12:05.
        const std::int64_t failures =
            saturatingAdd(std::max<std::int64_t>(row->downloadRetryCount, 0), 1);
        MediaAssetsCompanion changes;
        changes.status = std::string("failed");
        changes.unavailableReason = std::move(reason);
        changes.downloadRetryCount = failures;
        changes.downloadRetryAfter = now + mediaRetryDelay(failures);
        s.update(table, changes, table.id.equals(rowId));
    });
}

}  // namespace

Duration mediaRetryDelay(std::int64_t failureCount) {
    static constexpr std::array<std::int64_t, 5> kSeconds = {300, 900, 3600, 21600, 86400};
    // Count 3 gives index 2, so 3600 s. Counts below 1 use the first wait and counts above 5 the
    // last, which keeps the index inside the array.
    const std::int64_t index = std::clamp<std::int64_t>(failureCount - 1, 0, 4);
    return std::chrono::seconds(kSeconds[static_cast<std::size_t>(index)]);
}

std::vector<MediaAsset> loadUploadCandidates(Session& session, const DateTime& now) {
    const MediaAssetsTable& table = mediaTable();
    // The retry time matters for rows with status "failed" only, and a row whose time equals now
    // is already due.
    Expression where = sqlExpression(
        "(deleted = 0 AND local_path IS NOT NULL"
        " AND (remote_object_path IS NULL OR TRIM(remote_object_path) = '')"
        " AND (status <> 'failed' OR download_retry_after IS NULL OR download_retry_after <= ?))",
        {toSqlValue(now)});
    // Marking a failure leaves updated_at alone, so a failing row keeps its early place in this
    // order and only its back-off takes it out of the batch. The id settles ties.
    return session.select(table, {.where = std::move(where),
                                  .orderBy = {table.updatedAt.asc(), table.id.asc()},
                                  .limit = kMediaSyncBatchSize});
}

void markCloudStorageFull(Session& session, std::int64_t rowId, const DateTime& now) {
    markFailed(session, rowId, std::string(kCloudStorageFullReason), now);
}

void markUploadFailed(Session& session, std::int64_t rowId, const DateTime& now) {
    markFailed(session, rowId, std::nullopt, now);
}

std::vector<MediaAsset> loadRemoteDeleteCandidates(Session& session) {
    const MediaAssetsTable& table = mediaTable();
    Expression where = sqlExpression(
        "(deleted = 1 AND remote_object_path IS NOT NULL"
        " AND TRIM(remote_object_path, ?) <> '')",
        {std::string(kSqlWhitespace)});
    // The limit applies before the erase below, so a batch shorter than the limit does not prove
    // that no more rows wait.
    std::vector<MediaAsset> rows =
        session.select(table, {.where = std::move(where),
                               .orderBy = {table.updatedAt.asc(), table.id.asc()},
                               .limit = kMediaSyncBatchSize});
    // Paths of other Unicode white space only are no objects either.
    std::erase_if(rows, [](const MediaAsset& row) {
        return text::trim(row.remoteObjectPath.value_or("")).empty();
    });
    return rows;
}

void clearDownloadBackoff(Session& session, const std::string& assetId) {
    const MediaAssetsTable& table = mediaTable();
    MediaAssetsCompanion changes;
    changes.downloadRetryCount = std::int64_t{0};
    // Assigning nullopt writes NULL to the column; leaving the field unassigned would keep the old
    // retry time.
    changes.downloadRetryAfter = std::nullopt;
    session.update(table, changes, table.assetId.equals(assetId));
}

Task<void> clearDownloadBackoff(Database& db, std::string assetId) {
    // Holds the exception so that it can be logged after the handler has ended. The job takes a
    // copy of the id because the log message still needs it.
    std::exception_ptr failure;
    try {
        // Named, not a temporary inside co_await: g++ 12 destroys such a temporary twice.
        auto job = [assetId](Session& s) { clearDownloadBackoff(s, assetId); };
        co_await db.run(std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog("⚠️ Could not clear download backoff for " + assetId, {}, failure);
    }
}

void recordSkippedMediaRow(std::set<std::string>& skippedRowKeys, const std::string& rowId,
                           const std::string& reason, const SyncDebugHook& debugHook) {
    // A row skipped twice stays one key in the set, but the hook is called each time.
    skippedRowKeys.insert("media_assets::" + rowId);
    if (debugHook) {
        debugHook({{"table", "media_assets"}, {"rowId", rowId}, {"reason", reason}});
    }
}

std::string mediaRowWaitsForThoughtReason(std::string_view thoughtSyncId) {
    return "thought " + std::string(thoughtSyncId) + " not imported yet";
}

// The ".." test looks anywhere in the id, so "a..b" is refused as well as "..", while "a.b"
// passes.
bool isSafeAssetId(std::string_view assetId) noexcept {
    return !assetId.empty() && assetId != "." && assetId.find('/') == std::string_view::npos &&
           assetId.find("..") == std::string_view::npos &&
           assetId.find('\0') == std::string_view::npos;
}

namespace {

// The id as it may appear in a message: at most 80 bytes, NUL shown as "\0".
std::string printableAssetId(std::string_view assetId) {
    // The limit counts bytes of the id, before NULs are expanded. They are spelled out because
    // what() returns a C string, which a raw NUL would cut short.
    std::string out;
    for (const char c : assetId.substr(0, 80)) {
        out += c == '\0' ? std::string("\\0") : std::string(1, c);
    }
    return out;
}

}  // namespace

UnsafeAssetIdError::UnsafeAssetIdError(std::string_view assetId)
    : std::invalid_argument("Refused media asset id that is not a plain file name: \"" +
                            printableAssetId(assetId) + "\"") {}

void requireSafeAssetId(std::string_view assetId) {
    if (!isSafeAssetId(assetId)) {
        throw UnsafeAssetIdError(assetId);
    }
}

std::string downloadedMediaFileName(const MediaAsset& asset,
                                    const MimeExtensionLookup& extensionForMime) {
    // Comes first, so a refused id throws before the extension lookup runs or any name is built.
    requireSafeAssetId(asset.assetId);
    // Normalised once more: the file name must not depend on what the lookup returns.
    const auto extension = normalizeFileExtension(fileExtensionForAsset(asset, extensionForMime));
    // Asset "a1" with extension "jpg" gives "a1.jpg"; without an extension the name is "a1", with
    // no trailing dot.
    return extension ? asset.assetId + "." + *extension : asset.assetId;
}

}  // namespace kestrova::db
