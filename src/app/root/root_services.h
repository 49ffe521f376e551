// The root's own services over the app's database: the welcome notes of a first start, the
// one-time body migration, and how a failed automatic pass is classed.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "core/async/task.h"
#include "db/app_database.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::app {

// Seeds the welcome notes into an empty library once; `isSignedIn` is asked when it runs.
Task<bool> seedWelcomeNotes(std::shared_ptr<db::AppDatabase> database,
                            std::function<bool()> isSignedIn);

// Removes the welcome notes the user never touched once notes from the account are here; the
// number removed (0 on any failure, which the cleanup logs itself).
Task<std::int64_t> removeUntouchedWelcomeNotes(std::shared_ptr<db::AppDatabase> database);

// Converts the bodies still stored in the old format, then gives the pass's memory back.
Task<void> migrateNoteBodies(std::shared_ptr<db::AppDatabase> database);

// An expired session, or a generic failure for anything else.
cloud_sync::SyncErrorCode sessionOrGenericFailure(const std::exception_ptr& error);

}  // namespace kestrova::app
