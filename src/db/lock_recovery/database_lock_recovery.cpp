/*
 * Recognises lock errors by their text and decides when they justify reopening the database.
 * recordFailure waits for a burst and recoverNow acts on a single error, but both go through
 * recover. That method sets the running flag and the cooldown stamp which the two entry points
 * test before calling it.
 */
#include "db/lock_recovery/database_lock_recovery.h"

#include <cctype>
#include <string>

#include "core/log/debug_log.h"

namespace kestrova::db {

bool isDatabaseLockedErrorText(std::string_view text) noexcept {
    try {
        std::string lower(text);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes of non-ASCII text can be.
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower.find("sqliteexception") == std::string::npos) {
            return false;
        }
        // Phrases must be written in lower case, since they are sought in the lowered text.
        for (const std::string_view phrase :
             {"database is locked", "sql statements in progress", "cannot commit transaction",
              "cannot start a transaction within a transaction"}) {
            if (lower.find(phrase) != std::string::npos) {
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

bool isDatabaseLockedError(const std::exception_ptr& error) noexcept {
    return error && isDatabaseLockedErrorText(describeError(error));
}

DatabaseLockRecovery::DatabaseLockRecovery(Reopen reopen, Clock clock)
    : reopen_(std::move(reopen)), clock_(std::move(clock)) {}

// True before any recovery. After one that began at 10:00:00, 10:01:59 is still inside the
// cooldown and 10:02:00 is outside.
bool DatabaseLockRecovery::outsideCooldown(const DateTime& now) const {
    return !lastRecoveryAt_ ||
           now.difference(*lastRecoveryAt_) >= std::chrono::duration_cast<Duration>(cooldown);
}

Task<bool> DatabaseLockRecovery::recordFailure(std::exception_ptr error) {
    if (!isDatabaseLockedError(error)) {
        co_return false;
    }
    const DateTime now = clock_();
    // Lock errors are counted during a recovery or cooldown too. With errors at 0, 20 and 30 s all
    // three remain and complete a burst; with the last at 31 s the first is dropped and two are
    // left.
    failures_.push_back(now);
    // An error exactly at the window's edge still counts.
    while (!failures_.empty() &&
           now.difference(failures_.front()) > std::chrono::duration_cast<Duration>(window)) {
        failures_.pop_front();
    }
    if (static_cast<int>(failures_.size()) >= threshold && !recovering_ && outsideCooldown(now)) {
        Task<bool> recovery = recover(now);
        co_return co_await std::move(recovery);
    }
    co_return false;
}

Task<bool> DatabaseLockRecovery::recoverNow(std::exception_ptr error) {
    if (!isDatabaseLockedError(error)) {
        co_return false;
    }
    const DateTime now = clock_();
    if (recovering_ || !outsideCooldown(now)) {
        co_return false;
    }
    Task<bool> recovery = recover(now);
    co_return co_await std::move(recovery);
}

Task<bool> DatabaseLockRecovery::recover(DateTime now) {
    // Set before the co_await below, so a lock error reported while the reopen is suspended cannot
    // start a second one.
    recovering_ = true;
    // The cooldown counts from the start, whether or not the reopen works.
    lastRecoveryAt_ = now;
    // Errors from before the reopen must not count towards the next burst.
    failures_.clear();
    debugLog("\U0001F512 " + std::to_string(threshold) + "+ lock failures inside " +
                 std::to_string(window.count()) +
                 "s; reopening the database to clear a stuck transaction",
             "DB_RECOVERY");
    std::exception_ptr failure;
    try {
        Task<void> reopening = reopen_();
        co_await std::move(reopening);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is kept rather than handled in the catch, so this one line clears the flag on
    // success and failure alike; left set, it would block every later recovery.
    recovering_ = false;
    if (failure) {
        debugLog("Database reopen failed during lock recovery: ", "DB_RECOVERY", failure);
        co_return false;
    }
    co_return true;
}

}  // namespace kestrova::db
