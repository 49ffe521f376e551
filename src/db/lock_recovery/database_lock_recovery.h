// Recovery from a stuck transaction. A write that never finishes makes every later write fail
// with SQLite's "database is locked" family of errors until its connection closes.
// DatabaseLockRecovery watches the errors that reach it and, when lock errors come in a burst
// (3 inside 30 s) or one is handed to recoverNow, reopens the database through its `reopen`
// callback, at most once per 120 s. Main thread only.
#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

#include "core/async/task.h"
#include "core/time/date_time.h"

namespace kestrova::db {

// True for an SQLite error (its text names "SqliteException") whose text, lower-cased, holds
// "database is locked", "sql statements in progress", "cannot commit transaction" or "cannot
// start a transaction within a transaction".
bool isDatabaseLockedError(const std::exception_ptr& error) noexcept;
bool isDatabaseLockedErrorText(std::string_view text) noexcept;

class DatabaseLockRecovery {
  public:
    using Reopen = std::function<Task<void>()>;
    using Clock = std::function<DateTime()>;

    static constexpr int threshold = 3;
    static constexpr std::chrono::seconds window{30};
    static constexpr std::chrono::seconds cooldown{120};

    explicit DatabaseLockRecovery(Reopen reopen, Clock clock = &DateTime::now);

    // Counts a lock error (others are ignored) and recovers when it completes a burst. True
    // when this call started a recovery that completed.
    Task<bool> recordFailure(std::exception_ptr error);
    // Recovers at once on a lock error, without counting, unless a recovery runs or ran less
    // than 120 s ago. True when this call started a recovery that completed.
    Task<bool> recoverNow(std::exception_ptr error);

    bool recovering() const noexcept { return recovering_; }
    std::size_t failuresInWindow() const noexcept { return failures_.size(); }

  private:
    bool outsideCooldown(const DateTime& now) const;
    Task<bool> recover(DateTime now);

    Reopen reopen_;
    Clock clock_;
    std::deque<DateTime> failures_;
    std::optional<DateTime> lastRecoveryAt_;
    bool recovering_ = false;
};

}  // namespace kestrova::db
