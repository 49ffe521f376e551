/*
 * Moves media between the local store and the user's folder in the cloud bucket, encrypting before
 * upload and decrypting after download, and records each result in the media_assets row. Uploads
 * and deletions walk a list of candidate rows and throw when the whole run is pointless, whereas a
 * download handles one asset and mostly answers with an outcome. The retry count and retry time
 * written by a failed download decide when the candidate queries offer that row again. Errors are
 * sorted by type, status and message text, and the order of these tests matters.
 */
#include "features/cloud_sync/media/media_sync_service.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/tables/media_assets.h"
#include "db/tables/sync_metadata.h"
#include "services/backend/backend_client.h"
#include "services/backend/backend_errors.h"
#include "services/backend/backend_json.h"
#include "services/backend/http_client.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/sync_row_crypto.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

constexpr std::int64_t kMissingAfterNotFound = 3;

// Blank text becomes empty, so callers can treat a path of spaces like no path at all.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string upper(std::string text) {
    // Goes through unsigned char because std::toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string textOf(const db::SqlValue& value) {
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "";
}

// Tells a bucket or access policy that is not set up from a fault of one object. The text is
// matched in upper case, so new patterns must be upper case too. "Bucket not found" also satisfies
// isMissingObject, so callers have to ask this first.
bool isStorageSetupMissing(const std::string& text) {
    const std::string u = upper(text);
    return u.find("MEDIA_STORAGE_NOT_CONFIGURED") != std::string::npos ||
           u.find("BUCKET NOT FOUND") != std::string::npos ||
           u.find("NEW ROW VIOLATES ROW-LEVEL SECURITY POLICY") != std::string::npos ||
           (u.find("ROW-LEVEL SECURITY") != std::string::npos &&
            u.find("STORAGE.OBJECTS") != std::string::npos);
}

bool isQuota(const std::string& text) {
    const std::string u = upper(text);
    return u.find("QUOTA_EXCEEDED") != std::string::npos ||
           u.find("PAYLOAD TOO LARGE") != std::string::npos ||
           u.find("EXCEEDED THE BUCKET SIZE LIMIT") != std::string::npos;
}

// The storage's quota or size refusal: by its text, or by the status 413 alone, since the client's
// error keeps only the answer's message ("The object exceeded the maximum allowed size") and not
// its "Payload too large".
bool isQuotaRefusal(const std::exception_ptr& error, const std::string& text) {
    if (isQuota(text)) {
        return true;
    }
    try {
        std::rethrow_exception(error);
    } catch (const backend::StorageException& e) {
        return e.statusCode() == 413;
    } catch (...) {
    }
    return false;
}

// Decides by status where there is one: 404 and 400 mean the object is gone, 500 and above never
// do, whatever the message says. Other statuses and other exception types are judged by their
// text.
bool isMissingObject(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const backend::StorageException& e) {
        if (e.statusCode() > 499) {
            return false;
        }
        if (e.statusCode() == 404 || e.statusCode() == 400) {
            return true;
        }
    } catch (...) {
    }
    const std::string u = upper(describeError(error));
    return u.find("NOT FOUND") != std::string::npos || u.find("404") != std::string::npos ||
           u.find("DOES NOT EXIST") != std::string::npos;
}

// Rethrows an expired session as SessionExpiredException; otherwise returns.
void rethrowSession(const std::exception_ptr& error) {
    backend::SupabaseSyncService::rethrowIfSessionExpired(error);
}

}  // namespace

// Tells a connection problem from an answer the server gave. Known client exceptions are decided
// by type; the rest by searching the lower-cased description, so the phrases must be lower case. A
// null pointer is no failure.
bool isMediaNetworkFailure(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const backend::ResponseTooLargeException&) {
        return false;  // the server answered, with too much
    } catch (const backend::HttpClientException&) {
        return true;
    } catch (...) {
    }
    std::string lower = describeError(failure);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::string_view kPhrases[] = {
        "failed host lookup",
        "no address associated",
        "network is unreachable",
        "connection refused",
        "connection reset",
        "connection closed",
        "connection timed out",
        "connection attempt failed",
        "software caused connection abort",
        "operation timed out",
        "timeoutexception",
        "clientexception",
        "socketexception",
        "xmlhttprequest error",
        "failed to fetch",
        "no network progress",
        "could not connect",
        "error resolving",
        "timed out",
        "tls handshake",
    };
    return std::any_of(std::begin(kPhrases), std::end(kPhrases), [&](std::string_view phrase) {
        return lower.find(phrase) != std::string::npos;
    });
}

// Takes the number of failures including the current one: 1 gives 300 seconds, 2 gives 900, and 5
// or more stay at 86400. Zero or less is clamped to the first delay.
std::int64_t mediaDownloadRetryDelaySeconds(std::int64_t failures) {
    static constexpr std::int64_t kDelays[] = {300, 900, 3600, 21600, 86400};
    return kDelays[std::clamp<std::int64_t>(failures - 1, 0, 4)];
}

// An empty id is refused like a missing session, because the id becomes the folder prefix of
// object paths.
std::string MediaSyncService::userIdOrThrow() const {
    const auto& session = client_.auth().currentSession();
    if (!session || session->user.id.empty()) {
        throw SessionExpiredException("Please sign in to continue syncing.");
    }
    return session->user.id;
}

// Handles the candidates one after another. A failure of a single file is recorded and counted,
// while an expired session, a full quota or missing storage setup throws and leaves the remaining
// rows for a later run.
Task<MediaUploadSyncResult> MediaSyncService::uploadPendingMedia(std::vector<std::uint8_t> key) {
    const std::string userId = userIdOrThrow();
    auto identifying = db::getDeviceId(*database_);
    const std::string deviceId = co_await std::move(identifying);
    const DateTime now = DateTime::nowUtc();
    auto selecting =
        database_->run([now](db::Session& s) { return db::loadUploadCandidates(s, now); });
    const std::vector<db::MediaAsset> rows = co_await std::move(selecting);
    MediaUploadSyncResult result;
    for (const auto& row : rows) {
        const std::int64_t id = row.id;
        const std::string& assetId = row.assetId;
        // A location that is blank, outside the folder or unreadable gives no bytes, just like a
        // deleted file.
        const auto bytes = store_->read(trim(row.localPath.value_or("")));
        if (!bytes) {
            // Clearing the path and setting 'missing' lets the row match the download rule, so a
            // file with a usable cloud copy can be fetched back.
            auto marking = database_->customUpdate(
                "UPDATE media_assets SET status = 'missing', local_path = NULL, "
                "unavailable_reason = NULL, download_retry_count = 0, download_retry_after = NULL "
                "WHERE id = ?",
                {id}, {db::TableUpdate{"media_assets", db::UpdateKind::update}});
            co_await std::move(marking);
            ++result.failed;
            continue;
        }
        const std::string stored = trim(row.remoteObjectPath.value_or(""));
        // A stored path is reused only inside the user's own folder: for user u1, "u1/a.enc" is
        // kept, while "u2/a.enc" or an empty path becomes "u1/<asset id>.enc".
        const std::string object = !stored.empty() && stored.rfind(userId + "/", 0) == 0
                                       ? stored
                                       : userId + "/" + assetId + ".enc";
        // Holds the error past the handler, because C++ does not allow co_await inside a catch
        // block and the row still has to be marked.
        std::exception_ptr failure;
        try {
            auto sealing = services::encryptMediaInWorker(*bytes, key);
            services::Bytes sealed = co_await std::move(sealing);
            // Read before the buffer is moved into the upload; it counts encrypted bytes, not the
            // size of the local file.
            const auto size = static_cast<std::int64_t>(sealed.size());
            auto uploading = client_.storage().upload(kMediaBucket, object, std::move(sealed),
                                                      "application/octet-stream", true);
            co_await std::move(uploading);
            // Written only after the upload has finished, so 'uploaded' never precedes the object.
            // An error in this update is handled like a failed upload.
            auto marking = database_->customUpdate(
                "UPDATE media_assets SET status = 'uploaded', remote_object_path = ?, "
                "unavailable_reason = NULL, download_retry_count = 0, download_retry_after = "
                "NULL, updated_at = ?, version = version + 1, last_writer_device_id = ? "
                "WHERE id = ?",
                {object, db::toSqlValue(now), deviceId, id},
                {db::TableUpdate{"media_assets", db::UpdateKind::update}});
            co_await std::move(marking);
            ++result.uploaded;
            result.bytesUploaded += size;
            ++result.storageWrites;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            continue;
        }
        // Comes before the marking, so an expired session does not count against the file.
        rethrowSession(failure);
        const std::string text = describeError(failure);
        const bool quota = isQuotaRefusal(failure, text);
        auto marking = database_->run([quota, id, now](db::Session& s) {
            if (quota) {
                db::markCloudStorageFull(s, id, now);
            } else {
                db::markUploadFailed(s, id, now);
            }
        });
        // The row is marked before either throw below, so the reason the run stopped is also kept
        // on the row.
        co_await std::move(marking);
        if (quota) {
            throw SyncUploadException("QUOTA_EXCEEDED");
        }
        if (isStorageSetupMissing(text)) {
            throw SyncUploadException("MEDIA_STORAGE_NOT_CONFIGURED");
        }
        ++result.failed;
    }
    co_return result;
}

// Removes the cloud objects of the delete candidates and then clears their remote path. The path
// is cleared only when the object is gone, so a failed removal keeps the path needed for another
// try.
Task<MediaDeleteSyncResult> MediaSyncService::purgeDeletedMedia() {
    const std::string userId = userIdOrThrow();
    auto selecting =
        database_->run([](db::Session& s) { return db::loadRemoteDeleteCandidates(s); });
    const std::vector<db::MediaAsset> rows = co_await std::move(selecting);
    MediaDeleteSyncResult result;
    for (const auto& row : rows) {
        const std::string path = trim(row.remoteObjectPath.value_or(""));
        const std::int64_t id = row.id;
        // The slash belongs to the test: without it user u1 would also match "u10/a.enc".
        if (path.rfind(userId + "/", 0) != 0) {
            ++result.failed;  // never another user's folder
            continue;
        }
        std::exception_ptr failure;
        try {
            auto removing = client_.storage().remove(kMediaBucket, {path});
            co_await std::move(removing);
            ++result.storageWrites;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            rethrowSession(failure);
            // Asked before isMissingObject, since a missing bucket would otherwise pass for an
            // object already deleted and the path would be lost.
            if (isStorageSetupMissing(describeError(failure))) {
                throw SyncUploadException("MEDIA_STORAGE_NOT_CONFIGURED");
            }
            // An object that no longer exists is as good as deleted: the row is cleared and
            // counted below, though no storage write is added.
            if (!isMissingObject(failure)) {
                ++result.failed;
                continue;
            }
        }
        auto clearing = database_->customUpdate(
            "UPDATE media_assets SET remote_object_path = NULL WHERE id = ?", {id},
            {db::TableUpdate{"media_assets", db::UpdateKind::update}});
        co_await std::move(clearing);
        ++result.deleted;
    }
    co_return result;
}

namespace {
// Rows whose file has a cloud copy but is not on this device.
constexpr const char* kDownloadCandidateRule =
    "deleted = 0 AND remote_object_path IS NOT NULL AND TRIM(remote_object_path) <> '' AND "
    "remote_object_missing = 0 AND (local_path IS NULL OR TRIM(local_path) = '' OR status IN "
    "('missing', 'failed'))";
// The lifetime asked for when signing a download link: 600 seconds, or ten minutes.
constexpr int kSignedLinkSeconds = 600;
}  // namespace

// Returns due rows from the highest id down. The caller passes the last row id of one page as
// beforeRowId to get the next; without it the list starts at the top.
Task<std::vector<MediaDownloadCandidate>> MediaSyncService::loadDownloadCandidates(
    std::optional<std::int64_t> beforeRowId, int limit) {
    // Bound twice below: once to switch the id condition off when it is NULL, once as the bound
    // itself.
    const db::SqlValue before = beforeRowId ? db::SqlValue(*beforeRowId) : db::SqlValue(nullptr);
    auto selecting = database_->customSelect(
        std::string("SELECT id, asset_id FROM media_assets WHERE ") + kDownloadCandidateRule +
            " AND (download_retry_after IS NULL OR download_retry_after <= ?) AND (? IS NULL OR "
            "id < ?) ORDER BY id DESC LIMIT ?",
        {db::toSqlValue(DateTime::nowUtc()), before, before,
         static_cast<std::int64_t>(std::max(0, limit))});
    const auto rows = co_await std::move(selecting);
    std::vector<MediaDownloadCandidate> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        out.push_back({std::get<std::int64_t>(row.value(0)), textOf(row.value(1))});
    }
    co_return out;
}

// Looks strictly past the present, the counterpart of loadDownloadCandidates, which takes times up
// to now. Rows already due therefore do not hide the next time to wait for.
Task<std::optional<DateTime>> MediaSyncService::nextDownloadRetryAt() {
    auto selecting = database_->customSelect(
        std::string("SELECT MIN(download_retry_after) FROM media_assets WHERE ") +
            kDownloadCandidateRule + " AND download_retry_after > ?",
        {db::toSqlValue(DateTime::nowUtc())});
    const auto rows = co_await std::move(selecting);
    // MIN over no rows still returns one row holding NULL, so the type of the value has to be
    // tested as well.
    if (rows.empty() || !std::holds_alternative<std::int64_t>(rows.front().value(0))) {
        co_return std::nullopt;
    }
    co_return db::readDateTime(rows.front().value(0));
}

// Fetches the encrypted object, through a signed link with progress when both a callback and a
// client factory exist, otherwise through the plain storage download. Storage, network and session
// errors from the link route go to the caller; other errors lead to the plain download, which
// starts from the beginning.
Task<std::vector<std::uint8_t>> MediaSyncService::downloadEncryptedObject(
    std::string path, MediaDownloadProgress onProgress) {
    std::exception_ptr fallback;
    if (onProgress && progressClientFactory_) {
        try {
            auto signing =
                client_.storage().createSignedUrl(kMediaBucket, path, kSignedLinkSeconds);
            const std::string url = co_await std::move(signing);
            // A client of its own: a large file must not trip the API client's stall guard.
            const std::shared_ptr<backend::HttpClient> http = progressClientFactory_();
            backend::HttpRequest request;
            request.url = url;
            auto sending = http->send(std::move(request));
            backend::HttpResponse response = co_await std::move(sending);
            if (response.statusCode == 404 || response.statusCode == 400) {
                // Raised as the storage client's own exception type, so isMissingObject recognises
                // the status as it would on the plain route.
                throw backend::StorageException("Object not found", response.statusCode,
                                                std::to_string(response.statusCode));
            }
            if (response.statusCode >= 400) {
                throw backend::StorageException("Media download failed", response.statusCode,
                                                std::to_string(response.statusCode));
            }
            std::vector<std::uint8_t> bytes;
            // Reports zero before the first chunk, so a listener learns the expected length, where
            // there is one, at once.
            onProgress(0, response.contentLength);
            if (response.body.valid()) {
                auto it = response.body.iterator();
                while (co_await it.moveNext()) {
                    const auto& chunk = it.current();
                    // Checked before the chunk is appended, so the buffer never grows past the cap
                    // whatever length the server announced.
                    if (bytes.size() + chunk.size() > backend::kStorageObjectCap) {
                        throw backend::ResponseTooLargeException(backend::kStorageObjectCap, url);
                    }
                    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                    onProgress(static_cast<std::int64_t>(bytes.size()), response.contentLength);
                }
            }
            co_return bytes;
        } catch (const backend::StorageException&) {
            throw;
        } catch (const backend::HttpClientException&) {
            throw;  // the network: the buffered path would fail the same way
        } catch (const SessionExpiredException&) {
            throw;
        } catch (...) {
            // Only noted here: the plain download needs co_await, which a catch block does not
            // allow.
            fallback = std::current_exception();
        }
    }
    (void)fallback;  // anything else falls back to the plain download, without progress
    auto fetching = client_.storage().download(kMediaBucket, path);
    co_return co_await std::move(fetching);
}

// Settles the cases that need no transfer first, then fetches, decrypts, stores and marks the row.
// Failures while fetching, decrypting or storing are sorted into outcomes below. An expired
// session or a lost network leaves the row as it was, so it stays due; other failures set a retry
// time or mark the cloud copy missing.
Task<MediaAssetDownloadResult> MediaSyncService::downloadAsset(std::string assetId,
                                                               std::vector<std::uint8_t> key,
                                                               MediaDownloadProgress onProgress) {
    const db::MediaAssetsTable& table = database_->mediaAssets();
    auto selecting = database_->run([&table, assetId](db::Session& s) {
        return s.select(
            table,
            {.where = table.assetId.equals(assetId), .orderBy = {table.id.asc()}, .limit = 1});
    });
    const std::vector<db::MediaAsset> rows = co_await std::move(selecting);
    if (rows.empty() || rows.front().deleted) {
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::objectMissing, {}, 0};
    }
    // Refers into rows, which lives in the coroutine's frame and so stays valid across the awaits
    // below.
    const db::MediaAsset& row = rows.front();
    const std::int64_t id = row.id;
    // Asks for the bytes rather than trusting the path in the row, so a file that has vanished or
    // is empty is downloaded again.
    if (store_->read(trim(row.localPath.value_or("")))) {
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::alreadyLocal, {}, 0};
    }
    const std::string path = trim(row.remoteObjectPath.value_or(""));
    if (path.empty()) {
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::notUploaded, {}, 0};
    }
    const auto& session = client_.auth().currentSession();
    if (!session || session->user.id.empty()) {
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::sessionExpired,
                                           "Please sign in to continue syncing.", 0};
    }
    // Setting remote_object_missing to 1 takes the row out of the download candidates; the
    // counters are cleared because no retry is planned.
    auto markMissing = [this, id]() {
        return database_->customUpdate(
            "UPDATE media_assets SET status = 'missing', local_path = NULL, unavailable_reason = "
            "NULL, download_retry_count = 0, download_retry_after = NULL, remote_object_missing "
            "= 1 WHERE id = ?",
            {id}, {db::TableUpdate{"media_assets", db::UpdateKind::update}});
    };
    // Copied now, so both the failure update and the final test count from the same value.
    const std::int64_t retries = row.downloadRetryCount;
    auto markFailed = [this, id, retries]() {
        return database_->customUpdate(
            "UPDATE media_assets SET status = 'failed', unavailable_reason = NULL, "
            "download_retry_count = ?, download_retry_after = ? WHERE id = ?",
            {retries + 1,
             db::toSqlValue(DateTime::nowUtc().add(
                 Duration(mediaDownloadRetryDelaySeconds(retries + 1) * 1'000'000))),
             id},
            {db::TableUpdate{"media_assets", db::UpdateKind::update}});
    };
    // An object outside the user's own folder is never requested; the row is marked missing
    // without a network call.
    if (path.rfind(session->user.id + "/", 0) != 0) {
        auto marking = markMissing();
        co_await std::move(marking);
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::objectMissing, {}, 0};
    }
    std::exception_ptr failure;
    MediaAssetDownloadResult result;
    try {
        auto fetching = downloadEncryptedObject(path, onProgress);
        services::Bytes sealed = co_await std::move(fetching);
        // An empty answer is a failure without an exception; markFailed runs further down, once
        // the try block is left.
        if (sealed.empty()) {
            result = {MediaAssetDownloadOutcome::failed, "The cloud returned an empty file.", 0};
        } else {
            const auto size = static_cast<std::int64_t>(sealed.size());
            // Decrypted before anything is written, so content that fails to decrypt never becomes
            // a local file.
            auto opening = services::decryptMediaInWorker(row.sha256, key, std::move(sealed));
            const services::Bytes plain = co_await std::move(opening);
            // The file is in place before the row names it, so an error in between cannot leave a
            // path to a file that was never stored.
            const std::string local = store_->write(row, plain);
            auto marking = database_->customUpdate(
                "UPDATE media_assets SET status = 'downloaded', local_path = ?, "
                "unavailable_reason = NULL, download_retry_count = 0, download_retry_after = "
                "NULL, remote_object_missing = 0 WHERE id = ?",
                {local, id}, {db::TableUpdate{"media_assets", db::UpdateKind::update}});
            co_await std::move(marking);
            // Carries the encrypted size, which the prefetcher adds up and passes on as downloaded
            // bytes.
            result = {MediaAssetDownloadOutcome::downloaded, {}, size};
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (result.outcome == MediaAssetDownloadOutcome::failed) {
            auto marking = markFailed();
            co_await std::move(marking);
        }
        co_return result;
    }
    try {
        // Tested first, so a lapsed sign-in is not booked as a failure of the file.
        rethrowSession(failure);
    } catch (const SessionExpiredException& e) {
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::sessionExpired, e.message(),
                                           0};
    }
    const std::string text = describeError(failure);
    // Storage errors set neither flag: the server did answer, so phrases such as "timed out" in
    // their text must not pass for a lost network.
    bool decryption = false;
    bool network = false;
    try {
        std::rethrow_exception(failure);
    } catch (const SyncFormatException&) {
        decryption = true;
    } catch (const services::AuthenticationError&) {
        decryption = true;
    } catch (const backend::StorageException&) {
    } catch (const std::exception&) {
        network = isMediaNetworkFailure(failure);
    }
    // Returns before any marking, so being offline does not raise the retry count; the prefetcher
    // ends its pass on this outcome.
    if (network) {
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::networkUnavailable, text, 0};
    }
    // Precedes the missing-object test because "bucket not found" fits both, and would otherwise
    // lead to objects being marked missing.
    if (isStorageSetupMissing(text)) {
        auto marking = markFailed();
        co_await std::move(marking);
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::storageNotConfigured, text,
                                           0};
    }
    if (!decryption && isMissingObject(failure)) {
        // A 404 can be passing (an object still being written, a storage hiccup): it is final
        // only after several in a row; until then it backs off like any failed download.
        auto marking = retries + 1 >= kMissingAfterNotFound ? markMissing() : markFailed();
        co_await std::move(marking);
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::objectMissing, text, 0};
    }
    // What remains is a decryption error or an unsorted failure; both back off alike and differ
    // only in the outcome returned.
    auto marking = markFailed();
    co_await std::move(marking);
    co_return MediaAssetDownloadResult{decryption ? MediaAssetDownloadOutcome::decryptionFailed
                                                  : MediaAssetDownloadOutcome::failed,
                                       text, 0};
}

}  // namespace kestrova::cloud_sync
