// Database: the asynchronous face of one SQLite connection. Every statement runs on the
// connection's own worker thread in arrival order; callers co_await a Task that resumes on the
// main loop with the result or rethrows the failure (SqliteException, InvalidDataError, ...).
// Watched queries are Streams that emit on listen and after every write that announces one of
// their tables. AppDatabase builds on it with the app's file, settings and tables.
//
//   auto id = co_await db.insert(db.thoughts(), ThoughtsCompanion::insert("Hello"));
//   auto rows = co_await db.select(db.thoughts(), {.where = db.thoughts().deleted.equals(false)});
//   auto n = co_await db.transaction([](Session& s) { ...; return s.runUpdate(...); });
//
// Main thread: everything here except what runs inside run/transaction callbacks (those get the
// worker's Session and must not touch the main thread's state).
//
// Inside a coroutine, build the task in its own statement when its arguments contain a braced
// aggregate ({.where = ...}, ThoughtsCompanion{...}) or a lambda with captures:
//   auto pending = db.select(t, {.where = t.id.equals(id)});
//   auto rows = co_await std::move(pending);
// g++ 12 destroys such temporaries twice when they sit in the co_await expression itself (a
// double free); class temporaries and values returned by functions are not affected.
#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/stream.h"
#include "core/async/task.h"
#include "db/query/connection.h"
#include "db/query/session.h"
#include "db/query/stream_query_store.h"
#include "db/query/watch_source.h"

namespace kestrova::db {

namespace detail {

template <typename R>
struct JobResult {
    std::optional<R> value;
    std::exception_ptr error;
};
template <>
struct JobResult<void> {
    std::exception_ptr error;
};

// Runs one job's fn on the worker, then announces its writes, even when fn failed part-way. The
// first failure is the job's.
template <typename R, typename F>
void runJob(F& fn, ConnectionCore& c, JobResult<R>& result) {
    try {
        if constexpr (std::is_void_v<R>) {
            fn(c.session());
        } else {
            result.value.emplace(fn(c.session()));
        }
    } catch (...) {
        result.error = std::current_exception();
    }
    try {
        c.flushUpdates();
    } catch (...) {
        if (!result.error) {
            result.error = std::current_exception();
        }
    }
}

// Hands a job to the worker and resumes the awaiting coroutine on the main loop after it ran.
struct PostToWorker {
    std::shared_ptr<ConnectionCore> core;
    UniqueFunction<void(ConnectionCore&)> work;
    WorkKind kind = WorkKind::kept;
    bool refused = false;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) {
        refused = !core->post(
            [work = std::move(work), awaiting](ConnectionCore& c) {
                work(c);
                kestrova::detail::postResumeOnMain(awaiting);
            },
            kind);
        return !refused;
    }
    void await_resume() const {
        if (refused) {
            throw DatabaseClosedError();
        }
    }
};

}  // namespace detail

// Keeps a burst of writes open while it lives (main thread): the watchers of the tables written
// meanwhile re-run a few times at growing intervals and once more when the last burst ends,
// instead of after every write. For long runs of small transactions (upgrades, imports).
class NotificationBurst {
  public:
    NotificationBurst() = default;
    explicit NotificationBurst(
        std::weak_ptr<detail::StreamQueryStore> store,
        std::chrono::milliseconds firstRefresh = detail::StreamQueryStore::kFirstBurstRefresh);
    ~NotificationBurst();
    NotificationBurst(NotificationBurst&& other) noexcept;
    NotificationBurst& operator=(NotificationBurst&& other) noexcept;
    NotificationBurst(const NotificationBurst&) = delete;
    NotificationBurst& operator=(const NotificationBurst&) = delete;
    void end();

  private:
    std::weak_ptr<detail::StreamQueryStore> store_;
    bool open_ = false;
};

class Database;

// The same database, for derived work (WorkKind::derived): what is posted through it may be
// ended at exit. Posting sites read `db.derivedWork().transaction(...)`.
class DerivedWork {
  public:
    explicit DerivedWork(Database& database) noexcept : database_(database) {}
    template <typename F>
    auto run(F fn);
    template <typename F>
    auto runStarted(F fn);
    template <typename F>
    auto transaction(F fn);
    Task<void> customStatement(std::string sql);

  private:
    Database& database_;
};

class Database {
  public:
    explicit Database(ConnectionOptions options);
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs fn(Session&) on the worker (opening the connection first when needed) and gives its
    // result. Writes inside fn notify the watchers when fn returns. Derived work (see WorkKind)
    // may be ended at exit: it then fails with DatabaseClosedError or an interrupted statement.
    template <typename F>
    Task<std::invoke_result_t<F&, Session&>> run(F fn, WorkKind kind = WorkKind::kept) {
        using R = std::invoke_result_t<F&, Session&>;
        detail::JobResult<R> result;
        // A named awaiter, not a temporary of the co_await expression: g++ 12 can destroy
        // such temporaries twice.
        detail::PostToWorker post{core_,
                                  [&result, fn = std::move(fn)](detail::ConnectionCore& c) mutable {
                                      detail::runJob<R>(fn, c, result);
                                  },
                                  kind};
        co_await post;
        if (result.error) {
            std::rethrow_exception(result.error);
        }
        if constexpr (!std::is_void_v<R>) {
            co_return std::move(*result.value);
        }
    }

    // run(), with fn posted to the worker now instead of when the task is first awaited: for a
    // read that should go on while the main thread is still busy with what will show it. A task
    // spawned inside another one's step starts only after that step; a screen built there would
    // otherwise send its first read only once it had been built and shown.
    template <typename F>
    Task<std::invoke_result_t<F&, Session&>> runStarted(F fn, WorkKind kind = WorkKind::kept) {
        using R = std::invoke_result_t<F&, Session&>;
        Completer<R> done;
        const bool posted = core_->post(
            [done, fn = std::move(fn)](detail::ConnectionCore& c) mutable {
                detail::JobResult<R> result;
                detail::runJob<R>(fn, c, result);
                if (result.error) {
                    done.completeError(result.error);
                } else if constexpr (std::is_void_v<R>) {
                    done.complete();
                } else {
                    done.complete(std::move(*result.value));
                }
            },
            kind);
        if (!posted) {
            done.completeError(std::make_exception_ptr(DatabaseClosedError()));
        }
        return done.future();
    }

    // Posts derived work: see DerivedWork.
    DerivedWork derivedWork() noexcept { return DerivedWork(*this); }

    // run() inside one transaction: all of fn's statements commit together or not at all.
    template <typename F>
    Task<std::invoke_result_t<F&, Session&>> transaction(F fn, WorkKind kind = WorkKind::kept) {
        return run([fn = std::move(fn)](Session& s) mutable { return s.transaction(fn); }, kind);
    }
    // A batch of writes: the same as a transaction, named for what callers mean by it.
    template <typename F>
    Task<std::invoke_result_t<F&, Session&>> batch(F fn) {
        return transaction(std::move(fn));
    }

    template <typename Table>
    Task<std::vector<typename Table::Row>> select(const Table& table, SelectOptions options = {}) {
        return run([&table, options = std::move(options)](Session& s) {
            return s.select(table, options);
        });
    }
    template <typename Table>
    Task<typename Table::Row> selectSingle(const Table& table, SelectOptions options = {}) {
        return run([&table, options = std::move(options)](Session& s) {
            return s.selectSingle(table, options);
        });
    }
    template <typename Table>
    Task<std::optional<typename Table::Row>> selectSingleOrNull(const Table& table,
                                                                SelectOptions options = {}) {
        return run([&table, options = std::move(options)](Session& s) {
            return s.selectSingleOrNull(table, options);
        });
    }

    template <typename V>
    Task<std::int64_t> insert(const TableInfo& table, V value,
                              InsertMode mode = InsertMode::insert) {
        return run([&table, value = std::move(value), mode](Session& s) {
            return s.insert(table, value, mode);
        });
    }
    template <typename V>
    Task<std::int64_t> upsert(const TableInfo& table, V value, UpsertOptions options = {}) {
        return run([&table, value = std::move(value), options = std::move(options)](Session& s) {
            return s.upsert(table, value, options);
        });
    }
    template <typename V>
    Task<std::int64_t> update(const TableInfo& table, V value, std::optional<Expression> where) {
        return run([&table, value = std::move(value), where = std::move(where)](Session& s) {
            return s.update(table, value, where);
        });
    }
    template <typename Row>
    Task<bool> replace(const TableInfo& table, Row row) {
        return run([&table, row = std::move(row)](Session& s) { return s.replace(table, row); });
    }
    Task<std::int64_t> deleteWhere(const TableInfo& table, std::optional<Expression> where);

    Task<std::vector<ResultRow>> customSelect(std::string sql, std::vector<SqlValue> args = {});
    // Returns the number of rows changed; announces `updates` to the watchers.
    Task<std::int64_t> customUpdate(std::string sql, std::vector<SqlValue> args,
                                    std::vector<TableUpdate> updates);
    // Returns the new row id (0 when nothing was inserted); announces `updates`.
    Task<std::int64_t> customInsert(std::string sql, std::vector<SqlValue> args,
                                    std::vector<TableUpdate> updates);
    // Runs every statement of `sql`; announces nothing.
    Task<void> customStatement(std::string sql, WorkKind kind = WorkKind::kept);

    // A watched query: emits query(Session&) on listen and after writes to `readsFrom`.
    // With `interest`, writes to columns it does not read pass the query by.
    template <typename T>
    Stream<T> watchQuery(detail::WatchQuery<T> query, std::set<std::string> readsFrom,
                         detail::WatchInterest interest = {}) {
        return Stream<T>(std::make_shared<detail::WatchSource<T>>(
            std::move(readsFrom), std::move(interest), std::move(query), core_, store_));
    }
    // A watched query that takes updates naming rows of `interest.rowPatchTable` by reading those
    // rows alone: each listener's queries come from `makeQueries`, and their patch emits what
    // the rows change (the listener applies it to the last value) or asks for a whole re-run.
    template <typename T>
    Stream<T> watchPatchedQuery(std::function<detail::PatchedQueries<T>()> makeQueries,
                                std::set<std::string> readsFrom, detail::WatchInterest interest) {
        return Stream<T>(std::make_shared<detail::WatchSource<T>>(
            std::move(readsFrom), std::move(interest), std::move(makeQueries), core_, store_));
    }
    template <typename Table>
    Stream<std::vector<typename Table::Row>> watch(const Table& table, SelectOptions options = {}) {
        return watchQuery<std::vector<typename Table::Row>>(
            [&table, options = std::move(options)](Session& s) { return s.select(table, options); },
            {table.sqlName()});
    }
    template <typename Table>
    Stream<std::optional<typename Table::Row>> watchSingleOrNull(const Table& table,
                                                                 SelectOptions options = {}) {
        return watchQuery<std::optional<typename Table::Row>>(
            [&table, options = std::move(options)](Session& s) {
                return s.selectSingleOrNull(table, options);
            },
            {table.sqlName()});
    }
    Stream<std::vector<ResultRow>> watchCustom(std::string sql, std::vector<SqlValue> args,
                                               std::set<std::string> readsFrom,
                                               detail::WatchInterest interest = {});

    // Announces writes made behind the layer's back (main thread), with their propagation.
    void notifyUpdates(std::vector<TableUpdate> updates);
    // Main thread: see NotificationBurst. `firstRefresh`: how long the watchers' first re-run
    // waits (a burst expected to end sooner leaves them one re-run at its end).
    [[nodiscard]] NotificationBurst holdNotificationBurst(
        std::chrono::milliseconds firstRefresh = detail::StreamQueryStore::kFirstBurstRefresh);

    // Ends every watched query, then closes SQLite on the worker. Statements sent afterwards
    // fail with DatabaseClosedError. A second call does nothing.
    Task<void> close();
    bool isClosed() const noexcept { return closeRequested_; }
    // The file the connection opened: empty before the first statement, ":memory:" for memory.
    std::string openedPath() const { return core_->path(); }

  protected:
    // The declared references that writes propagate along.
    void setReferences(std::vector<TableReference> references);
    // Joins the worker after the queued jobs ran. Subclasses whose members the open callbacks
    // use call it first thing in their destructor.
    void shutdown() noexcept;

  private:
    std::shared_ptr<detail::StreamQueryStore> store_;
    std::shared_ptr<detail::ConnectionCore> core_;
    std::vector<TableReference> references_;
    bool closeRequested_ = false;
};

template <typename F>
auto DerivedWork::run(F fn) {
    return database_.run(std::move(fn), WorkKind::derived);
}
template <typename F>
auto DerivedWork::runStarted(F fn) {
    return database_.runStarted(std::move(fn), WorkKind::derived);
}
template <typename F>
auto DerivedWork::transaction(F fn) {
    return database_.transaction(std::move(fn), WorkKind::derived);
}
inline Task<void> DerivedWork::customStatement(std::string sql) {
    return database_.customStatement(std::move(sql), WorkKind::derived);
}

// Blocks until every open database has run the statements queued so far, or `limit` passes;
// true when all went idle.
bool waitForDatabaseWork(std::chrono::milliseconds limit);

// The wait of an application that closes, after its pages are gone: the derived work queued or
// running so far is ended (WorkKind), and the kept work (a last save) lands, in order, within
// `limit`. True when every database went idle.
bool finishDatabaseWorkForExit(std::chrono::milliseconds limit);

// The same for the process's exit, which tears static objects down next: later statements are
// refused, and every worker is joined once it ran its kept work and closed SQLite, so none runs
// on into that teardown. True when all were joined; one still busy at `limit` (a disk that no
// longer answers) is left running and the process exits without it.
bool closeDatabasesForExit(std::chrono::milliseconds limit);

}  // namespace kestrova::db
