#include "features/cloud_sync/models/sync_result.h"

#include <array>

#include "core/text/case.h"

namespace kestrova::cloud_sync {

SyncErrorCode syncErrorCodeFromMessage(std::string_view message, std::string_view error) {
    std::string joined(message);
    joined += ' ';
    joined += error;
    const std::string upper = text::toUpper(joined);
    const auto has = [&upper](std::string_view needle) {
        return upper.find(needle) != std::string::npos;
    };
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
    if (has("STORAGE NOT CONFIGURED") || has("BUCKET NOT FOUND")) {
        return SyncErrorCode::storageNotConfigured;
    }
    return SyncErrorCode::syncFailed;
}

}  // namespace kestrova::cloud_sync
