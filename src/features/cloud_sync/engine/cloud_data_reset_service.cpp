/*
 * Both public flows open the same way: a forced full pass, then the local sync bookkeeping, then
 * the cloud rows, each awaited before the next starts. An exception from a step ends the flow
 * there, and the steps before it are not undone. Local state is reset ahead of the remote delete,
 * so if that delete fails the device may already be asking for a whole upload. Re-keying goes on
 * to put a new salt on the server, hand that salt and the new password to the password service,
 * and queue local files for upload again.
 */
#include "features/cloud_sync/engine/cloud_data_reset_service.h"

#include "core/log/debug_log.h"
#include "core/text/base64.h"
#include "db/app_database.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "features/cloud_sync/engine/sync_outbox_service.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/aes_gcm.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {

CloudDataResetService::CloudDataResetService(CloudDataResetDependencies dependencies)
    : deps_(std::move(dependencies)), quota_(deps_.preferences) {}

// The pass reports a failure as a SyncError value; turning it into a throw is what stops both
// callers before their first destructive step.
Task<void> CloudDataResetService::syncEverythingFirst(std::string password) {
    auto passing = deps_.orchestrator->sync(std::move(password), SyncActivitySource::manual, true);
    const SyncResult result = co_await std::move(passing);
    if (const auto* error = std::get_if<SyncError>(&result)) {
        throw SyncDownloadException("Sync before clearing cloud data failed: " + error->message);
    }
}

Task<void> CloudDataResetService::clearCloudData(std::string password) {
    auto syncing = syncEverythingFirst(std::move(password));
    co_await std::move(syncing);
    auto resetting = resetLocalSyncState();
    co_await std::move(resetting);
    auto clearing = clearCloudRows();
    co_await std::move(clearing);
}

// The old rows are deleted before the new salt is written: keys depend on the salt, so rows left
// from before would not open under it.
Task<void> CloudDataResetService::rekey(std::string currentPassword, std::string newPassword) {
    auto syncing = syncEverythingFirst(std::move(currentPassword));
    co_await std::move(syncing);
    auto resetting = resetLocalSyncState();
    co_await std::move(resetting);
    auto clearing = clearCloudRows();
    co_await std::move(clearing);
    // 32 random bytes become 44 base64 characters. The same string goes to the server row and to
    // adoptSalt, so both sides hold one salt.
    const std::string salt = text::base64Encode(services::secureRandomBytes(32));
    auto replacing = replaceSalt(salt);
    co_await std::move(replacing);
    auto saving = deps_.passwords->savePassword(std::move(newPassword));
    co_await std::move(saving);
    auto adopting = deps_.passwords->adoptSalt(salt);
    co_await std::move(adopting);
    // This device sealed the cloud again: its own next pass is no password change elsewhere.
    auto settling = deps_.passwords->settleSaltReplacement();
    co_await std::move(settling);
    // Uploaded files that have a local path are queued again without their old object path. Rows
    // whose local_path is NULL keep their remote path, since there is no local file to send.
    auto marking = deps_.database->customUpdate(
        "UPDATE media_assets SET status = 'pending_upload', remote_object_path = NULL WHERE "
        "deleted = 0 AND local_path IS NOT NULL AND remote_object_path IS NOT NULL",
        {}, {db::TableUpdate{"media_assets", db::UpdateKind::update}});
    co_await std::move(marking);
}

Task<std::int64_t> CloudDataResetService::countCloudOnlyFiles() {
    // A local_path of spaces trims to nothing and counts as no local copy, the same as NULL.
    auto counting = deps_.database->customSelect(
        "SELECT COUNT(*) FROM media_assets WHERE deleted = 0 AND remote_object_path IS NOT NULL "
        "AND (local_path IS NULL OR trim(local_path) = '')");
    const auto rows = co_await std::move(counting);
    co_return rows.empty() ? 0 : std::get<std::int64_t>(rows.front().value(0));
}

Task<void> CloudDataResetService::resetLocalSyncState() {
    auto clearing = deps_.outbox->clear();
    co_await std::move(clearing);
    quota_.clear();
    auto identifying = db::getDeviceId(*deps_.database);
    const std::string deviceId = co_await std::move(identifying);
    // Without a preferences store the flag is not set, but the reset still goes on. The key ends
    // in the device id, which keeps the request to this device.
    if (PreferencesStore* prefs = deps_.preferences ? deps_.preferences() : nullptr) {
        prefs->setBool(kWholeLibraryUploadPrefix + deviceId, true);
    }
    // There is no WHERE clause, so no row goes on claiming an upload from before the reset.
    auto forgetting =
        deps_.database->customUpdate("UPDATE sync_metadata SET last_upload_at = NULL", {},
                                     {db::TableUpdate{"sync_metadata", db::UpdateKind::update}});
    co_await std::move(forgetting);
}

Task<void> CloudDataResetService::clearCloudRows() {
    // Called outside the try, so its own error leaves as thrown, without the text added below.
    const std::string userId = deps_.gateway->requireUserId();
    std::exception_ptr failure;
    try {
        // The second filter spares the salt row: clearCloudData leaves it in use for the next
        // upload, and rekey overwrites it later through replaceSalt.
        auto removing = deps_.gateway->client()
                            .from(backend::kSyncRowsTable)
                            .remove()
                            .eq("user_id", userId)
                            .neq("row_id", services::kSaltRowId)
                            .execute();
        co_await std::move(removing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // An expired session leaves with its own type, so callers can tell it from other failures,
    // which become a runtime_error with context.
    backend::SupabaseSyncService::rethrowIfSessionExpired(failure);
    throw std::runtime_error("Failed to clear sync rows: " + describeError(failure));
}

Task<void> CloudDataResetService::replaceSalt(std::string saltBase64) {
    const std::string userId = deps_.gateway->requireUserId();
    std::exception_ptr failure;
    try {
        backend::Json row = {{"user_id", userId},
                             {"table_name", kMetadataTableName},
                             {"row_id", services::kSaltRowId},
                             {"encrypted_data", saltBase64},
                             {"nonce", ""},
                             {"auth_tag", ""},
                             {"updated_at", DateTime::now().toIso8601String()},
                             {"deleted", false}};
        // The conflict key is user, table and row id, so a salt row already there is overwritten
        // instead of gaining a second one beside it.
        auto writing = deps_.gateway->client()
                           .from(backend::kSyncRowsTable)
                           .upsert(backend::Json::array({row}), "user_id,table_name,row_id", false)
                           .execute();
        co_await std::move(writing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    backend::SupabaseSyncService::rethrowIfSessionExpired(failure);
    throw std::runtime_error("Failed to replace encryption salt: " + describeError(failure));
}

}  // namespace kestrova::cloud_sync
