// The state behind the screen shown when the database could not be upgraded: the failure on
// show, whether a retry is running, and the retry itself. A retry that opens the database calls
// the recovery callback once; one that fails again shows the new failure and can be tried again.
#pragma once

#include <functional>
#include <optional>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "db/startup/upgrade_failure.h"

namespace kestrova::app {

using DatabaseRetryOperation = std::function<Task<std::optional<db::DatabaseUpgradeFailure>>()>;

class DatabaseUpdateRetry {
  public:
    DatabaseUpdateRetry(db::DatabaseUpgradeFailure failure, DatabaseRetryOperation retry,
                        std::function<void()> onRecovered);

    const db::DatabaseUpgradeFailure& failure() const noexcept { return failure_; }
    bool trying() const noexcept { return trying_; }
    bool recovered() const noexcept { return recovered_; }

    // Runs the retry unless one is running or the database already opened. `alive` is the
    // screen's: when it is gone by the time the retry ends, nothing more happens. An error that
    // is not an upgrade failure counts as an open: the running app meets it itself.
    Task<void> tryAgain(LifetimeToken alive);

    // Called after every change of failure(), trying() or recovered().
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  private:
    void changed();

    db::DatabaseUpgradeFailure failure_;
    DatabaseRetryOperation retry_;
    std::function<void()> onRecovered_;
    std::function<void()> onChange_;
    bool trying_ = false;
    bool recovered_ = false;
};

}  // namespace kestrova::app
