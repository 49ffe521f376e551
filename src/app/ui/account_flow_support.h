// What the account's flows share: the encryption password prompts' texts and whether the
// account's cloud copy already holds data.
#pragma once

#include <optional>

#include "core/async/task.h"
#include "features/cloud_sync/account/sync_state_rules.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::app {

inline constexpr const char* kSetPasswordMessage =
    "Create a password to encrypt your data before uploading to the cloud. This is separate from "
    "your login password.";
inline constexpr const char* kEnterPasswordMessage =
    "Enter the encryption password you created on your first device to decrypt your cloud data.";
inline constexpr const char* kWrongPasswordMessage =
    "That password does not open your cloud data. Enter the encryption password you created on "
    "your first device.";

// The sync bookkeeping row's fields that say whether a first sync completed; none: no row.
// Throws when the database cannot be read.
Task<std::optional<cloud_account::SyncMetadataSummary>> readSyncMetadataSummary(
    db::AppDatabase& database);

// Whether the account's cloud copy already holds rows; none when that cannot be found out.
Task<std::optional<bool>> cloudHoldsRows();

}  // namespace kestrova::app
