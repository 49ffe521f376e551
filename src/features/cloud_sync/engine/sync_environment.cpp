/*
 * Builds the version text once and hands out copies of it under a lock.
 */
#include "features/cloud_sync/engine/sync_environment.h"

#include <mutex>

#include "core/build_info.h"

namespace kestrova::cloud_sync {
namespace {

std::mutex versionMutex;
std::optional<std::string> versionText;  // process-wide, see the header

}  // namespace

std::string syncVersionText(const std::string& version, const std::string& buildNumber) {
    const auto first = buildNumber.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return version;
    }
    // Trims both ends: build number " 42 " has first 1 and last 2, so two characters are kept and
    // "1.0" becomes "1.0+42".
    return version + "+" +
           buildNumber.substr(first, buildNumber.find_last_not_of(" \t\r\n") - first + 1);
}

Task<void> loadSyncAppVersion() {
    // Held until the coroutine ends, so no co_await may come below it.
    std::lock_guard lock(versionMutex);
    if (!versionText) {
        versionText = syncVersionText(build::kVersion, build::kBuildNumber);
    }
    co_return;
}

std::optional<std::string> syncAppVersion() {
    std::lock_guard lock(versionMutex);
    return versionText;
}

}  // namespace kestrova::cloud_sync
