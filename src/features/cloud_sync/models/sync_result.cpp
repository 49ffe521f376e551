/*
 * Sorts failure texts into error codes by searching for known phrases, and words the messages
 * about conflicted copies. The search runs in a fixed order and the first phrase found decides.
 */
#include "features/cloud_sync/models/sync_result.h"

#include <array>

#include "core/text/case.h"

namespace kestrova::cloud_sync {

// Message and error are searched as one upper-cased text, so the phrases below must be in
// capitals. "Upload failed" with "Bucket not found" becomes "UPLOAD FAILED BUCKET NOT FOUND" and
// gives storageNotConfigured.
SyncErrorCode syncErrorCodeFromMessage(std::string_view message, std::string_view error) {
    std::string joined(message);
    joined += ' ';
    joined += error;
    const std::string upper = text::toUpper(joined);
    const auto has = [&upper](std::string_view needle) {
        return upper.find(needle) != std::string::npos;
    };
    // Tested first: a text that names both a full quota and an invalid token counts as
    // quotaExceeded.
    if (has("QUOTA_EXCEEDED")) {
        return SyncErrorCode::quotaExceeded;
    }
    if (has("WRONG_PASSWORD")) {
        return SyncErrorCode::wrongPassword;
    }
    constexpr std::array<std::string_view, 4> kExpired = {"SESSION_EXPIRED", "JWT EXPIRED",
                                                          "INVALID JWT", "INVALID TOKEN"};
    for (const std::string_view needle : kExpired) {
        if (has(needle)) {
            return SyncErrorCode::sessionExpired;
        }
    }
    // The file store missing, or refusing every write by its row policy, is a setup fault of
    // the server, not a passing failure.
    if (has("STORAGE NOT CONFIGURED") || has("STORAGE_NOT_CONFIGURED") || has("BUCKET NOT FOUND") ||
        has("NEW ROW VIOLATES ROW-LEVEL SECURITY POLICY") ||
        (has("ROW-LEVEL SECURITY") && has("STORAGE.OBJECTS"))) {
        return SyncErrorCode::storageNotConfigured;
    }
    return SyncErrorCode::syncFailed;
}

// Only exactly 1 takes the singular; 0 would read "0 notes were changed", so a caller with nothing
// to report has to leave the message out.
std::string conflictCopiesMessage(std::int64_t copies) {
    if (copies == 1) {
        return "A note was changed on another device before this device's changes reached the "
               "cloud. This device's version is kept beside it as a conflicted copy.";
    }
    return std::to_string(copies) +
           " notes were changed on another device before this device's changes reached the "
           "cloud. This device's versions are kept beside them as conflicted copies.";
}

// Here the copy holds the other device's version, in conflictCopiesMessage this device's own.
std::string receivedConflictCopiesMessage(std::int64_t copies) {
    if (copies == 1) {
        return "A note was changed on two devices before both versions reached the cloud. The "
               "other device's version is kept beside it as a conflicted copy.";
    }
    return std::to_string(copies) +
           " notes were changed on two devices before both versions reached the cloud. The other "
           "device's versions are kept beside them as conflicted copies.";
}

}  // namespace kestrova::cloud_sync
