// Whether the signed-in account still exists. Its token outlives an account deleted on another
// device (the REST server keeps answering reads, with no rows), so a device learns of the
// deletion only by asking the auth server: every pass does, and so does whatever else found a
// sign of it (an empty probe, a write refused as the account's rows are gone, the realtime
// channel ended by the server).
#pragma once

#include <functional>

#include "core/async/task.h"

namespace kestrova::backend {
class AuthClient;
class AuthException;
}  // namespace kestrova::backend

namespace kestrova::cloud_sync {

// The auth server's answer for a token whose account no longer exists.
bool isDeletedAccountError(const backend::AuthException& error);

// False only when the auth server says the account is gone; out of reach or an unreadable
// answer count as still there (the requests that follow find out what is wrong).
Task<bool> accountStillExists(backend::AuthClient& auth);

// A write the backend refused because the account's rows no longer exist ("23503", the foreign
// key of a deleted account).
bool isDeletedAccountWriteRefusal(const std::exception_ptr& error);

}  // namespace kestrova::cloud_sync
