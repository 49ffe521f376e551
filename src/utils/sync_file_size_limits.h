// The size at which an attached file is too large for cloud sync, and what a caller does with a
// file of a given size.
#pragma once

#include <cstdint>

namespace kestrova::utils {

inline constexpr std::int64_t kSyncFileSizeLimitBytes = 52'428'800;  // 50 MiB

enum class SyncFileSizeDecision {
    accept,          // attach without asking
    warnThenRefuse,  // tell the user the file won't sync, then drop it
};

// Files under the limit are accepted; so is any file while cloud sync is off, since it then
// only lives on this computer. A negative size (unknown) is treated as too large for sync.
SyncFileSizeDecision syncFileSizeDecision(std::int64_t bytes, bool cloudSyncOn);

}  // namespace kestrova::utils
