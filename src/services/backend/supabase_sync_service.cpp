/*
 * Turns session problems into SessionExpiredException and keeps the user's encryption salt as one
 * row of the sync table. Both salt coroutines take the user id first, run their query inside a try
 * and carry any failure out of it as an exception_ptr. There the checks run in a fixed order:
 * expired session, unreadable answer, then a runtime_error with the cause nested. Saving ends by
 * reading the row back through readEncryptionSalt, so the two agree on what counts as a stored
 * salt.
 */
#include "services/backend/supabase_sync_service.h"

#include <exception>

#include "core/log/debug_log.h"
#include "services/backend/backend_errors.h"
#include "services/sync_wire/sync_exceptions.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::backend {
namespace {

using cloud_sync::SessionExpiredException;

// Changes only A to Z and leaves other bytes, such as those of UTF-8 letters, as they are,
// whatever the locale.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

std::string SupabaseSyncService::requireUserId() const {
    const auto& session = client_.auth().currentSession();
    // An empty id counts as signed out, so that it cannot become the user_id filter of a query.
    if (!session || session->user.id.empty()) {
        throw SessionExpiredException("Please sign in to continue syncing.");
    }
    return session->user.id;
}

void SupabaseSyncService::rethrowIfSessionExpired(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SessionExpiredException&) {
        throw;
    } catch (...) {
    }
    // Matching works on text: "JWT expired" is lowered to "jwt expired" and meets the first
    // marker. The markers must therefore stay in lower case.
    const std::string text = lowerAscii(describeError(error));
    for (const char* marker : {"jwt expired", "session expired", "invalid jwt", "invalid token"}) {
        if (text.find(marker) != std::string::npos) {
            throw SessionExpiredException("Your session expired. Please sign in again.");
        }
    }
}

Task<services::EncryptionSaltQueryResult> SupabaseSyncService::readEncryptionSalt() {
    const std::string userId = requireUserId();
    std::exception_ptr failure;
    try {
        auto query = client_.from(kSyncRowsTable)
                         .select("encrypted_data")
                         .eq("user_id", userId)
                         .eq("row_id", services::kSaltRowId)
                         .maybeSingle();
        const std::optional<Json> row = co_await std::move(query);
        services::EncryptionSaltQueryResult result;
        if (row) {
            // Counts the row written out again as compact JSON, not the bytes that came over the
            // network.
            result.bytesRead = static_cast<std::int64_t>(cloud_sync::compactJson(*row).size());
            const auto it = row->find("encrypted_data");
            // The salt row is there but says nothing readable: not "no salt", or this device
            // would write a salt of its own over an account that has one.
            if (it == row->end() || !(it->is_string() || it->is_null())) {
                throw UnreadableResponseException("The salt row has no readable salt", 200);
            }
            // A null or an empty text leaves the salt unset, the same result as no row at all.
            if (it->is_string() && !it->get_ref<const std::string&>().empty()) {
                result.salt = it->get<std::string>();
            }
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowIfSessionExpired(failure);
    rethrowIfUnreadable(failure, "Failed to read encryption salt: ");
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        // The cause stays nested, so what the user reads can say it.
        std::throw_with_nested(
            std::runtime_error("Failed to read encryption salt: " + describeError(failure)));
    }
}

Task<std::string> SupabaseSyncService::saveEncryptionSalt(std::string saltBase64) {
    const std::string userId = requireUserId();
    std::exception_ptr failure;
    try {
        Json row = {{"user_id", userId},
                    {"table_name", cloud_sync::kMetadataTableName},
                    {"row_id", services::kSaltRowId},
                    {"encrypted_data", saltBase64},
                    {"nonce", ""},
                    {"auth_tag", ""},
                    {"updated_at", DateTime::now().toIso8601String()},
                    {"deleted", false}};
        auto insert = client_.from(kSyncRowsTable)
                          .upsert(Json::array({row}), "user_id,table_name,row_id", true)
                          .execute();
        co_await std::move(insert);
        // What is stored decides: if the row holds another device's salt, that one comes back, so
        // the caller must go on with the returned salt and not with the one it passed in. The
        // passed one is returned only when the read finds none.
        auto reread = readEncryptionSalt();
        const services::EncryptionSaltQueryResult stored = co_await std::move(reread);
        co_return stored.salt.value_or(saltBase64);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowIfSessionExpired(failure);
    rethrowIfUnreadable(failure, "Failed to save encryption salt: ");
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        std::throw_with_nested(
            std::runtime_error("Failed to save encryption salt: " + describeError(failure)));
    }
}

}  // namespace kestrova::backend
