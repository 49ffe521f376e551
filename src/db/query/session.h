// Session: the open SQLite connection as the database's worker thread uses it. Every statement
// of an AppDatabase runs through one Session on that one thread, in arrival order. It prepares
// and caches statements, turns failures into SqliteException, runs the typed statements (with
// the integrity check first), nests transactions as savepoints, and collects the table updates
// that committed writes announce to watched queries.
//
// Use it inside Database::run / Database::transaction (or the creation and upgrade callbacks);
// never from another thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "db/query/errors.h"
#include "db/query/expression.h"
#include "db/query/result_row.h"
#include "db/query/sqlite_handle.h"
#include "db/query/statement_builder.h"
#include "db/query/statement_cache.h"
#include "db/query/table_info.h"
#include "db/query/table_update.h"

namespace kestrova::db {

namespace detail {

// A row value (toColumnMap(omitNulls)), a partial row (toColumnMap()) or a plain ColumnMap.
template <typename V>
ColumnMap columnsOf(const V& value, bool omitNulls) {
    if constexpr (std::is_same_v<V, ColumnMap>) {
        (void)omitNulls;
        return value;
    } else if constexpr (requires { value.toColumnMap(true); }) {
        return value.toColumnMap(omitNulls);
    } else {
        (void)omitNulls;
        return value.toColumnMap();
    }
}

std::string describeColumnMap(const ColumnMap& map);

template <typename V>
std::string describe(const V& value) {
    if constexpr (std::is_same_v<V, ColumnMap>) {
        return describeColumnMap(value);
    } else {
        return value.toString();
    }
}

}  // namespace detail

class Session {
  public:
    explicit Session(SqliteConnection connection);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sqlite3* handle() const noexcept { return connection_.get(); }
    bool inTransaction() const noexcept { return pending_.size() > 1; }

    // Raw SQL, announcing nothing. `execute` runs every statement of `sql` (no parameters).
    void execute(std::string_view sql);
    std::vector<ResultRow> select(std::string_view sql, const std::vector<SqlValue>& args = {});
    // The rows one at a time, without collecting them first; onRow must not run statements.
    void selectEach(std::string_view sql, const std::vector<SqlValue>& args,
                    const std::function<void(const ResultRow&)>& onRow);
    // The row id of the inserted row, 0 when nothing was inserted.
    std::int64_t runInsert(std::string_view sql, const std::vector<SqlValue>& args = {});
    // The number of rows changed.
    std::int64_t runUpdate(std::string_view sql, const std::vector<SqlValue>& args = {});
    // "PRAGMA name" read as an integer from the first column of its single row.
    std::int64_t pragmaInteger(std::string_view name);

    // Custom statements that declare the tables they write.
    std::int64_t customUpdate(std::string_view sql, const std::vector<SqlValue>& args,
                              std::vector<TableUpdate> updates);
    std::int64_t customInsert(std::string_view sql, const std::vector<SqlValue>& args,
                              std::vector<TableUpdate> updates);

    // The same with arguments that may be texts bound in place.
    std::vector<ResultRow> selectBound(std::string_view sql, const std::vector<BoundValue>& args);
    std::int64_t customUpdateBound(std::string_view sql, const std::vector<BoundValue>& args,
                                   std::vector<TableUpdate> updates);
    std::int64_t customInsertBound(std::string_view sql, const std::vector<BoundValue>& args,
                                   std::vector<TableUpdate> updates);

    // Announces writes to the watchers (after the outermost transaction commits).
    void notify(std::vector<TableUpdate> updates);

    template <typename Table>
    std::vector<typename Table::Row> select(const Table& table, const SelectOptions& options = {}) {
        const BuiltStatement s = buildSelect(table, options);
        std::vector<typename Table::Row> rows;
        selectEach(s.sql, s.args, [&](const ResultRow& row) { rows.push_back(table.map(row)); });
        return rows;
    }

    template <typename Table>
    std::optional<typename Table::Row> selectSingleOrNull(const Table& table,
                                                          const SelectOptions& options = {}) {
        auto rows = select(table, options);
        if (rows.size() > 1) {
            throw RowCountError("Expected at most one row of " + table.sqlName() + ", got " +
                                std::to_string(rows.size()));
        }
        if (rows.empty()) {
            return std::nullopt;
        }
        return std::move(rows.front());
    }

    template <typename Table>
    typename Table::Row selectSingle(const Table& table, const SelectOptions& options = {}) {
        auto row = selectSingleOrNull(table, options);
        if (!row) {
            throw RowCountError("Expected one row of " + table.sqlName() + ", got none");
        }
        return std::move(*row);
    }

    // Insert of a row or partial row; the new row id (0 when an OR IGNORE insert did nothing).
    template <typename V>
    std::int64_t insert(const TableInfo& table, const V& value,
                        InsertMode mode = InsertMode::insert) {
        const ColumnMap columns = detail::columnsOf(value, true);
        check(table, columns, true, [&] { return detail::describe(value); });
        return writeInsert(table, columns, mode);
    }

    // Insert that updates the clashing row instead (see UpsertOptions); the row id either way.
    template <typename V>
    std::int64_t upsert(const TableInfo& table, const V& value, const UpsertOptions& options = {}) {
        const ColumnMap columns = detail::columnsOf(value, true);
        check(table, columns, true, [&] { return detail::describe(value); });
        if (options.update) {
            check(table, *options.update, false,
                  [&] { return detail::describeColumnMap(*options.update); });
        }
        return writeUpsert(table, columns, options);
    }

    // Writes the present slots of a partial row (or a ColumnMap) to the rows `where` selects
    // (every row when empty); the number of rows changed.
    template <typename V>
    std::int64_t update(const TableInfo& table, const V& value,
                        const std::optional<Expression>& where) {
        if constexpr (std::is_same_v<V, ColumnMap>) {
            // Written as given: a copy of a long note's columns costs as much as the write.
            check(table, value, false, [&] { return detail::describe(value); });
            return writeUpdate(table, value, where);
        } else {
            const ColumnMap columns = detail::columnsOf(value, true);
            check(table, columns, false, [&] { return detail::describe(value); });
            return writeUpdate(table, columns, where);
        }
    }

    // Replaces the stored row with the same primary key, nulls included; false when none.
    template <typename Row>
    bool replace(const TableInfo& table, const Row& row) {
        check(table, row.toColumnMap(true), true, [&] { return row.toString(); });
        return writeReplace(table, row.toColumnMap(false));
    }

    // update() of the one row whose id is `rowId`, which `where` must confine the write to: the
    // announcement names the row and the columns, so watchers of other rows need not re-run.
    std::int64_t updateRow(const TableInfo& table, const ColumnMap& columns, std::int64_t rowId,
                           const Expression& where) {
        check(table, columns, false, [&] { return detail::describe(columns); });
        return writeUpdate(table, columns, where, rowId);
    }

    // Deletes the rows `where` selects (every row when empty); the number deleted.
    std::int64_t deleteWhere(const TableInfo& table, const std::optional<Expression>& where);

    // Runs `fn(*this)` atomically: BEGIN IMMEDIATE ... COMMIT, or a savepoint when nested. An
    // exception rolls back (its updates are dropped) and propagates.
    template <typename F>
    auto transaction(F&& fn) -> std::invoke_result_t<F&, Session&> {
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&, Session&>>) {
                fn(*this);
                commit();
            } else {
                auto result = fn(*this);
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // The updates of committed writes since the last call (none while a transaction is open).
    std::vector<TableUpdate> takeCommittedUpdates();

    // Signs the writes of the open transaction, those made and those to come in it (savepoints
    // included), with `writer` (`newWriterId`): a watcher that ignores that writer is not
    // re-run by them. Outside a transaction it does nothing: the session outlives the caller.
    void signWrites(std::uint64_t writer);

  private:
    template <typename Describe>
    void check(const TableInfo& table, const ColumnMap& columns, bool inserting,
               Describe&& describe) {
        auto failures = table.validateIntegrity(columns, inserting);
        if (!failures.empty()) {
            throw InvalidDataError(describe(), std::move(failures));
        }
    }

    std::int64_t writeInsert(const TableInfo& table, const ColumnMap& columns, InsertMode mode);
    std::int64_t writeUpsert(const TableInfo& table, const ColumnMap& columns,
                             const UpsertOptions& options);
    std::int64_t writeUpdate(const TableInfo& table, const ColumnMap& columns,
                             const std::optional<Expression>& where,
                             std::optional<std::int64_t> rowId = std::nullopt);
    bool writeReplace(const TableInfo& table, const ColumnMap& columns);

    void begin();
    void commit();
    void rollback() noexcept;

    SqliteConnection connection_;
    StatementCache cache_;
    // One list per open level: [0] outside any transaction, one more per BEGIN or SAVEPOINT.
    std::vector<std::vector<TableUpdate>> pending_{1};
    // The writer signing each open level's writes (0: none); a savepoint inherits its parent's.
    std::vector<std::uint64_t> signers_{0};
};

}  // namespace kestrova::db
