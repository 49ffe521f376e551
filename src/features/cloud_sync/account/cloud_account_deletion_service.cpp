/*
 * Runs the deletion in two stages that must keep their order: the remote call under a time limit,
 * then the local cleanup. A remote answer that falls short ends in a CloudAccountDeletionException
 * before local data is touched, so a refused deletion leaves the device as it was. A
 * std::exception after the server's confirmation gets its own code, LOCAL_CLEANUP_FAILED, which
 * tells callers that the account is already gone.
 */
#include "features/cloud_sync/account/cloud_account_deletion_service.h"

#include <exception>
#include <optional>

#include "core/async/timer.h"
#include "core/json/json_reader.h"
#include "db/app_database.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/engine/local_data_owner.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova::cloud_account {
namespace {

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        // Blank text has to leave here, since substr throws for a start of npos. For "  ab \n"
        // begin is 2 and the last kept index 3, so the length is 3 - 2 + 1 = 2.
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

constexpr const char* kGenericFailure = "Unable to delete your cloud account right now.";

// The call with its time limit: none when the limit passed first.
Task<std::optional<FunctionAnswer>> invokeWithin(std::shared_ptr<AccountBackend> backend,
                                                 std::chrono::milliseconds limit) {
    // The spawned call and this waiter co-own these three objects, so a call that outlives the
    // limit still writes into live memory after this coroutine has returned.
    auto state = std::make_shared<std::optional<FunctionAnswer>>();
    auto error = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    // Captures nothing and takes its inputs by value: parameters are copied into the coroutine's
    // frame, while captures would die with this local lambda object.
    auto call = [](std::shared_ptr<AccountBackend> b,
                   std::shared_ptr<std::optional<FunctionAnswer>> out,
                   std::shared_ptr<std::exception_ptr> failure,
                   std::shared_ptr<bool> finished) -> Task<void> {
        try {
            auto request = b->invokeFunction(
                "delete-account", backend::Json{{"scope", "cloud_account_and_synced_data"}});
            *out = co_await std::move(request);
        } catch (...) {
            *failure = std::current_exception();
        }
        *finished = true;
    };
    spawn(call(backend, state, error, done), "delete-account");
    const auto step = std::chrono::milliseconds(20);
    // Polls in 20 ms steps, so the default limit of 12000 ms allows up to 600 delays. The sum
    // counts the requested delays, not the time that really passed.
    for (auto waited = std::chrono::milliseconds(0); !*done && waited < limit; waited += step) {
        co_await delay(step);
    }
    if (!*done) {
        co_return std::nullopt;
    }
    if (*error) {
        std::rethrow_exception(*error);
    }
    co_return *state;
}

}  // namespace

Task<void> CloudAccountDeletionService::deleteCloudAccount() {
    if (!deps_.account->backend().sessionUser()) {
        throw CloudAccountDeletionException("AUTH_REQUIRED",
                                            "Sign in to manage your cloud account.");
    }
    std::optional<FunctionAnswer> answer;
    try {
        auto calling = invokeWithin(deps_.account->backendPtr(), deps_.limit);
        answer = co_await std::move(calling);
    } catch (const std::exception& error) {
        throw CloudAccountDeletionException(
            "DELETE_ACCOUNT_FAILED",
            std::string("Unable to delete your cloud account right now: ") + error.what());
    }
    if (!answer) {
        throw CloudAccountDeletionException(
            "DELETE_ACCOUNT_FAILED",
            "Timed out while contacting cloud account deletion. Check connectivity and confirm the "
            "delete-account Supabase edge function is deployed.");
    }
    // Has to come before the general status check, which would also catch a 404 and lose this
    // specific message.
    if (answer->status == 404) {
        throw CloudAccountDeletionException(
            "DELETE_ACCOUNT_FAILED",
            "Cloud account deletion is not available yet. Deploy the delete-account Supabase edge "
            "function first.");
    }
    if (answer->status < 200 || answer->status >= 300) {
        // Takes the first text that is not blank: a 500 with body "\n" and no reason phrase gives
        // "HTTP 500".
        std::string detail = trimmed(answer->body);
        if (detail.empty()) {
            detail = trimmed(answer->reasonPhrase);
        }
        if (detail.empty()) {
            detail = "HTTP " + std::to_string(answer->status);
        }
        throw CloudAccountDeletionException(
            "DELETE_ACCOUNT_FAILED", "Unable to delete your cloud account right now: " + detail);
    }
    const auto body = tryReadJson<backend::Json>(answer->body);
    // A 2xx status alone does not prove the deletion. A missing "ok" reads as null and the string
    // "true" is not the boolean, so both are refused here.
    if (!body || !body->is_object() || body->value("ok", backend::Json()) != backend::Json(true)) {
        std::string message = kGenericFailure;
        // The type is checked before get, which throws on a non-string. Trimming serves only the
        // blank test; the message goes out as received.
        if (body && body->is_object() && body->contains("message") &&
            (*body)["message"].is_string() &&
            !trimmed((*body)["message"].get<std::string>()).empty()) {
            message = (*body)["message"].get<std::string>();
        }
        throw CloudAccountDeletionException("DELETE_ACCOUNT_FAILED", message);
    }
    try {
        auto cleaning = cleanUpLocalAccountData();
        co_await std::move(cleaning);
    } catch (const std::exception& error) {
        throw CloudAccountDeletionException(
            "LOCAL_CLEANUP_FAILED",
            std::string("Your cloud account was deleted, but local cleanup did not finish "
                        "cleanly: ") +
                error.what());
    }
}

Task<void> CloudAccountDeletionService::cleanUpLocalAccountData() {
    const auto sessionUser = deps_.account->backend().sessionUser();
    const std::string userId = sessionUser ? sessionUser->id : "";
    // Stopped before the outbox is emptied, so that the watcher does not refill it behind the
    // delete.
    deps_.stopWatcher();
    auto database = deps_.database();
    auto clearing = database->transaction([](db::Session& session) {
        session.execute(
            "DELETE FROM sync_outbox; DELETE FROM sync_conflict_events; "
            "DELETE FROM sync_metadata;");
        // Only rows with a remote path change: deleted = 1 gives 'missing', otherwise
        // 'pending_upload', and the path is cleared. A row whose path is already NULL keeps its
        // status.
        session.execute(
            "UPDATE media_assets SET status = CASE WHEN deleted = 1 THEN 'missing' ELSE "
            "'pending_upload' END, remote_object_path = NULL, remote_object_missing = 0 WHERE "
            "remote_object_path IS NOT NULL;");
        session.execute(
            "UPDATE user_settings SET is_logged_in = 0, user_id = NULL, user_email = NULL, "
            "is_encrypted = 0, last_sync_prompt_user_id = NULL, last_sync_prompt_at = NULL;");
        session.notify({{"sync_outbox", db::UpdateKind::remove},
                        {"sync_conflict_events", db::UpdateKind::remove},
                        {"sync_metadata", db::UpdateKind::remove},
                        {"media_assets", db::UpdateKind::update},
                        {"user_settings", db::UpdateKind::update}});
    });
    co_await std::move(clearing);
    if (deps_.passwords) {
        auto forgetting = deps_.passwords->clearPassword();
        co_await std::move(forgetting);
    }
    auto switching = deps_.account->setCloudSyncEnabled(false);
    co_await std::move(switching);
    // The ownership record goes only when it names the user read at the start; a record for
    // another user stays.
    if (deps_.owners) {
        const auto owner = deps_.owners->readOwner();
        if (owner && owner->userId == userId) {
            deps_.owners->forgetOwner();
        }
    }
    try {
        auto out = deps_.account->backend().signOut();
        co_await std::move(out);
    } catch (const std::exception&) {
        // The account is gone; a session left behind is refused at its next use.
    }
    deps_.account->sessionChanged();
}

}  // namespace kestrova::cloud_account
