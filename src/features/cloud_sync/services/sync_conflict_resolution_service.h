// The hook through which the engine may settle upload conflicts before it downloads and
// force-imports the cloud's winners. This build settles none: the cloud's version is imported
// as the winner, so resolve() reports 0 and changes nothing, whatever the setting says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

struct SyncConflictResolutionResult {
    std::int64_t resolvedCount = 0;
};

class SyncConflictResolutionService {
  public:
    SyncConflictResolutionService(std::shared_ptr<db::AppDatabase> database, bool enabled = false)
        : database_(std::move(database)), enabled_(enabled) {}

    // `conflictRowKeys`: the row keys ("<table>::<id>") the upload was refused for.
    Task<SyncConflictResolutionResult> resolve(std::vector<std::string> conflictRowKeys);

    bool enabled() const noexcept { return enabled_; }

  private:
    std::shared_ptr<db::AppDatabase> database_;
    bool enabled_;
};

}  // namespace kestrova::cloud_sync
