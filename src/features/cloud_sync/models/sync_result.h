// The outcome of a sync stage as the engine reads it: SyncSuccess (items, message, and the
// failed rows with the earliest updated time and server sequence among them, so the download
// cursor can be held there) or SyncError (message, code, error text, stack trace).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/time/date_time.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_sync {

struct SyncSuccess {
    std::int64_t items = 0;
    std::string message;
    std::int64_t failedRows = 0;
    std::optional<DateTime> earliestFailedUpdatedAt;  // UTC
    std::optional<std::int64_t> earliestFailedServerSeq;
};

struct SyncError {
    std::string message;
    SyncErrorCode code = SyncErrorCode::syncFailed;
    std::string error;
    std::string stackTrace;
};

// A pass that ended with upload conflicts the cloud's winners did not settle.
struct SyncConflict {
    std::int64_t conflicts = 0;
    std::string message;
};

using SyncResult = std::variant<SyncSuccess, SyncError, SyncConflict>;

// The code named in `message` and `error` (joined by a blank, upper-cased).
SyncErrorCode syncErrorCodeFromMessage(std::string_view message, std::string_view error);

// What the user is told when a sync kept this device's unsent versions as conflicted copies.
std::string conflictCopiesMessage(std::int64_t copies);
// What the user is told when a sync brought in copies another device kept that way.
std::string receivedConflictCopiesMessage(std::int64_t copies);

}  // namespace kestrova::cloud_sync
