// Whether this database's first full sync completed, read from its sync bookkeeping row and
// followed as that row changes (a pass that ends in success, an upload that records its time).
// The root's automatic sync waits for it; so does the home's downloading card.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "db/app_database.h"

namespace kestrova::cloud_account {

// The flag read once (a run that follows nothing, such as the background pass); false when the
// row does not say the first sync completed.
Task<bool> readInitialSyncCompleted(std::shared_ptr<db::AppDatabase> database);

class InitialSyncFlag {
  public:
    // `changed` hears the first answer and then each answer that differs from the one before;
    // none when the row cannot be read.
    InitialSyncFlag(std::shared_ptr<db::AppDatabase> database,
                    std::function<void(std::optional<bool>)> changed);
    InitialSyncFlag(const InitialSyncFlag&) = delete;
    InitialSyncFlag& operator=(const InitialSyncFlag&) = delete;

    const std::shared_ptr<db::AppDatabase>& database() const { return database_; }
    // Loading (none) until the first answer.
    const std::optional<bool>& value() const { return value_; }
    bool answered() const { return answered_; }

  private:
    std::shared_ptr<db::AppDatabase> database_;
    std::function<void(std::optional<bool>)> changed_;
    std::optional<bool> value_;
    bool answered_ = false;
    StreamSubscription subscription_;
};

}  // namespace kestrova::cloud_account
