/*
 * Tells a deleted account from other failures, by asking the auth server or by reading the error
 * of a refused write.
 */
#include "features/cloud_sync/engine/account_presence.h"

#include <exception>
#include <string_view>

#include "services/backend/auth_client.h"
#include "services/backend/backend_errors.h"

namespace kestrova::cloud_sync {

bool isDeletedAccountError(const backend::AuthException& error) {
    // Either the code or the message text is enough.
    return error.code() == "user_not_found" ||
           std::string_view(error.what()).find("User from sub claim in JWT does not exist") !=
               std::string_view::npos;
}

Task<bool> accountStillExists(backend::AuthClient& auth) {
    try {
        auto asking = auth.getUser();
        co_await std::move(asking);
    } catch (const backend::AuthException& error) {
        co_return !isDeletedAccountError(error);
    } catch (const std::exception&) {
    }
    co_return true;
}

bool isDeletedAccountWriteRefusal(const std::exception_ptr& error) {
    // A null exception_ptr must not reach rethrow_exception(), which requires a real exception.
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const backend::BackendException& refused) {
        // A typed backend error is judged by its code alone; its message is not searched.
        return refused.code() == "23503";
    } catch (const std::exception& other) {
        // Wrapped by the upload with its own words before it: the database's text stays.
        const std::string_view text = other.what();
        return text.find("23503") != std::string_view::npos ||
               text.find("violates foreign key constraint") != std::string_view::npos;
    } catch (...) {
    }
    return false;
}

}  // namespace kestrova::cloud_sync
