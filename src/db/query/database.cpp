/*
 * Sends each statement to the connection's worker as a closure over the Session, and handles watch
 * notifications and closing on the main thread. The closures own their SQL, arguments and filters,
 * because a job may run long after the call returned. Watch traffic goes through the shared stream
 * store, which bursts and the connection hold only weakly. Teardown ends the watched queries first
 * and the worker second.
 */
#include "db/query/database.h"

namespace kestrova::db {

Database::Database(ConnectionOptions options)
    : store_(std::make_shared<detail::StreamQueryStore>()),
      core_(std::make_shared<detail::ConnectionCore>(std::move(options), store_)) {}

Database::~Database() {
    // Watched queries end even when nobody closed the database first.
    store_->close();
    // Other holders may share core_, so releasing it here need not end the worker; this call joins
    // it.
    shutdown();
}

void Database::shutdown() noexcept {
    core_->shutdown();
}

void Database::setReferences(std::vector<TableReference> references) {
    // Two copies: this one serves notifyUpdates on the main thread, the connection's is read by
    // the worker under its mutex.
    references_ = references;
    core_->setReferences(std::move(references));
}

// The job keeps a reference to `table`, not a copy, so the table must outlive the job.
Task<std::int64_t> Database::deleteWhere(const TableInfo& table, std::optional<Expression> where) {
    return run(
        [&table, where = std::move(where)](Session& s) { return s.deleteWhere(table, where); });
}

Task<std::vector<ResultRow>> Database::customSelect(std::string sql, std::vector<SqlValue> args) {
    return run(
        [sql = std::move(sql), args = std::move(args)](Session& s) { return s.select(sql, args); });
}

Task<std::int64_t> Database::customUpdate(std::string sql, std::vector<SqlValue> args,
                                          std::vector<TableUpdate> updates) {
    return run([sql = std::move(sql), args = std::move(args), updates = std::move(updates)](
                   Session& s) { return s.customUpdate(sql, args, updates); });
}

Task<std::int64_t> Database::customInsert(std::string sql, std::vector<SqlValue> args,
                                          std::vector<TableUpdate> updates) {
    return run([sql = std::move(sql), args = std::move(args), updates = std::move(updates)](
                   Session& s) { return s.customInsert(sql, args, updates); });
}

Task<void> Database::customStatement(std::string sql, WorkKind kind) {
    return run([sql = std::move(sql)](Session& s) { s.execute(sql); }, kind);
}

Stream<std::vector<ResultRow>> Database::watchCustom(std::string sql, std::vector<SqlValue> args,
                                                     std::set<std::string> readsFrom,
                                                     detail::WatchInterest interest) {
    return watchQuery<std::vector<ResultRow>>(
        [sql = std::move(sql), args = std::move(args)](Session& s) { return s.select(sql, args); },
        std::move(readsFrom), std::move(interest));
}

void Database::notifyUpdates(std::vector<TableUpdate> updates) {
    store_->handleUpdates(propagateUpdates(updates, references_));
}

NotificationBurst Database::holdNotificationBurst(std::chrono::milliseconds firstRefresh) {
    return NotificationBurst(store_, firstRefresh);
}

NotificationBurst::NotificationBurst(std::weak_ptr<detail::StreamQueryStore> store,
                                     std::chrono::milliseconds firstRefresh)
    : store_(std::move(store)) {
    // With the store gone the burst stays closed, so end() never sends an endBurst that had no
    // beginBurst.
    if (const auto live = store_.lock()) {
        live->beginBurst(firstRefresh);
        open_ = true;
    }
}

NotificationBurst::~NotificationBurst() {
    end();
}

// The source is left closed, so one beginBurst gets one endBurst however often the burst is moved.
NotificationBurst::NotificationBurst(NotificationBurst&& other) noexcept
    : store_(std::move(other.store_)), open_(std::exchange(other.open_, false)) {}

NotificationBurst& NotificationBurst::operator=(NotificationBurst&& other) noexcept {
    if (this != &other) {
        // Ends the burst held so far before its store is overwritten; otherwise its endBurst would
        // never be sent.
        end();
        store_ = std::move(other.store_);
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

void NotificationBurst::end() {
    if (!std::exchange(open_, false)) {
        return;
    }
    if (const auto live = store_.lock()) {
        live->endBurst();
    }
}

Task<void> Database::close() {
    if (closeRequested_) {
        co_return;
    }
    // Set before the first suspension: a second close() returns at once, even while the first
    // still waits for the worker.
    closeRequested_ = true;
    store_->close();
    // The last job: the connection refuses everything after it. When it was already shut down
    // there is nothing left to close.
    struct FinalJob {
        std::shared_ptr<detail::ConnectionCore> core;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> awaiting) {
            // False means the connection was already closing: the coroutine then continues without
            // suspending, as no job would resume it. Otherwise the jobs queued earlier run first,
            // and the caller resumes only after SQLite has closed.
            return core->postFinal([awaiting](detail::ConnectionCore& c) {
                c.closeSession();
                kestrova::detail::postResumeOnMain(awaiting);
            });
        }
        void await_resume() const noexcept {}
    };
    FinalJob job{core_};
    co_await job;
}

bool waitForDatabaseWork(std::chrono::milliseconds limit) {
    // One deadline covers all connections: with a limit of 500 ms, if the first takes 300, the
    // others share the remaining 200.
    return detail::ConnectionCore::waitForAllIdle(std::chrono::steady_clock::now() + limit);
}

bool finishDatabaseWorkForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Comes before the wait, so that the limit is spent on kept work. Posts are still accepted
    // afterwards.
    detail::ConnectionCore::endDerivedWorkOfAll();
    return detail::ConnectionCore::waitForAllIdle(deadline);
}

bool closeDatabasesForExit(std::chrono::milliseconds limit) {
    return detail::ConnectionCore::closeAllForExit(std::chrono::steady_clock::now() + limit);
}

}  // namespace kestrova::db
