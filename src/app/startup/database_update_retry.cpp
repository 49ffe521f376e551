/*
 * Runs one database retry at a time and turns its result into state for the screen: no failure
 * means recovered, a failure replaces the one on show.
 */
#include "app/startup/database_update_retry.h"

#include <exception>
#include <utility>

#include "core/log/debug_log.h"

namespace kestrova::app {

DatabaseUpdateRetry::DatabaseUpdateRetry(db::DatabaseUpgradeFailure failure,
                                         DatabaseRetryOperation retry,
                                         std::function<void()> onRecovered)
    : failure_(std::move(failure)),
      retry_(std::move(retry)),
      onRecovered_(std::move(onRecovered)) {}

Task<void> DatabaseUpdateRetry::tryAgain(LifetimeToken alive) {
    // recovered_ is never reset, so after a success each further call ends here and onRecovered_
    // can't run twice.
    if (trying_ || recovered_) {
        co_return;
    }
    trying_ = true;
    changed();
    std::optional<db::DatabaseUpgradeFailure> outcome;
    try {
        auto attempt = retry_();
        outcome = co_await std::move(attempt);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        outcome = db::findDatabaseUpgradeFailure(error);
        if (!outcome) {
            debugLog("Database retry failed outside the upgrade", "DB_STARTUP", error);
        }
    }
    // The object may have gone while the retry was suspended, so no member is touched between the
    // co_await and this check.
    if (!alive.isAlive()) {
        co_return;
    }
    if (!outcome) {
        // The button stays disabled until start-up replaces the screen.
        recovered_ = true;
        changed();
        if (onRecovered_) {
            onRecovered_();
        }
        co_return;
    }
    // The new failure is stored before trying_ drops, so the listener sees both together.
    failure_ = std::move(*outcome);
    trying_ = false;
    changed();
}

void DatabaseUpdateRetry::changed() {
    if (onChange_) {
        onChange_();
    }
}

}  // namespace kestrova::app
