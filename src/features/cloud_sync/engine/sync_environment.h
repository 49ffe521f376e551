// Facts about the environment the sync engine reports: the application version and platform
// sent with usage events. The version is one process-wide value, looked up once at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::cloud_sync {

inline constexpr const char* kSyncClientPlatform = "linux";

// "<version>+<build number>" (the version alone when the build number is blank).
std::string syncVersionText(const std::string& version, const std::string& buildNumber);

// Process-wide: started by the entry point; later calls find it done.
Task<void> loadSyncAppVersion();
// None until loadSyncAppVersion has run (usage events then leave it out).
std::optional<std::string> syncAppVersion();

// Attachments from 50 MiB up are not synced: the attachment paths tell the user ("File Too
// Large") before they store one.
inline constexpr std::int64_t kMaxSyncableFileBytes = 52'428'800;
constexpr bool isSyncableFileSize(std::int64_t byteSize) {
    return byteSize < kMaxSyncableFileBytes;
}
inline constexpr const char* kFileTooLargeTitle = "File Too Large";
inline constexpr const char* kFileTooLargeText =
    "this file won't be synced, it's too large for your current plan";

}  // namespace kestrova::cloud_sync
