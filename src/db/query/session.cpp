/*
 * Runs SQL over one SQLite connection and keeps a stack of the table updates its writes announce.
 * Calls with arguments take a statement from the cache and go through runBound, which binds, steps
 * and resets it; execute prepares its own statements and bypasses the cache. The typed writes
 * build their SQL, run it and call notify only when a row was written. pending_ and signers_ grow
 * together in begin and shrink together in commit and rollback, so the last entry of both belongs
 * to the innermost open level. A commit hands its updates down one level, and those reaching the
 * bottom wait for takeCommittedUpdates.
 */
#include "db/query/session.h"

#include "db/query/row_cursor.h"

#include <algorithm>
#include <memory>

namespace kestrova::db {
namespace {

// Gives back SQLite's result code instead of throwing: bindArguments has the connection and the
// SQL text that the exception needs. A value matching none of the tests is the null alternative.
int bindValue(sqlite3_stmt* stmt, int index, const SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        return sqlite3_bind_int64(stmt, index, *n);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return sqlite3_bind_double(stmt, index, *d);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    // An empty vector may return a null data(), which sqlite3_bind_blob64 would bind as NULL;
    // hence the zero-length zeroblob.
    if (const auto* b = std::get_if<Blob>(&value)) {
        // An empty blob is still a blob, not NULL.
        return b->empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                          : sqlite3_bind_blob64(stmt, index, b->data(), b->size(), SQLITE_STATIC);
    }
    return sqlite3_bind_null(stmt, index);
}

int bindValue(sqlite3_stmt* stmt, int index, const BoundValue& value) {
    if (const auto* inPlace = std::get_if<TextInPlace>(&value)) {
        // Never NULL: an empty view of no data is still the empty text.
        static constexpr char kEmpty[] = "";
        const char* data = inPlace->text.data() != nullptr ? inPlace->text.data() : kEmpty;
        return sqlite3_bind_text64(stmt, index, data, inPlace->text.size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    }
    return bindValue(stmt, index, std::get<SqlValue>(value));
}

template <typename Value>
void bindArguments(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Value>& args,
                   std::string_view sql) {
    // This is the largest parameter index, not the number of placeholders: SQL using only ?1 and
    // ?3 expects three arguments. Without the test a short list would leave parameters silently
    // NULL.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != static_cast<int>(args.size())) {
        throw SqliteException(SQLITE_RANGE,
                              "expected " + std::to_string(expected) + " arguments, got " +
                                  std::to_string(args.size()),
                              std::string(sql));
    }
    // Bound without a copy: `args` outlives every step of the statement, and the ResetGuard
    // declared before this call clears the bindings before it goes (a long note's save copied
    // each of its forms once more here).
    for (int i = 0; i < expected; ++i) {
        // SQLite numbers parameters from 1, the vector from 0.
        const int rc = bindValue(stmt, i + 1, args[static_cast<std::size_t>(i)]);
        if (rc != SQLITE_OK) {
            throw SqliteException::fromHandle(db, rc, sql);
        }
    }
}

// Leaves a cached statement ready for its next use, whatever happened.
struct ResetGuard {
    sqlite3_stmt* stmt;
    ~ResetGuard() {
        // sqlite3_reset keeps the bindings, so the second call is what drops the pointers bound
        // with SQLITE_STATIC. The code sqlite3_reset returns repeats the failure of the last step,
        // which runStatement has already thrown.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

using RowSink = std::function<void(ResultRow)>;

// Steps the statement to its end. An exception, from SQLite or from the sink, leaves it part-way
// through, so the caller must reset or finalize it.
void runStatement(sqlite3* db, sqlite3_stmt* stmt, std::string_view sql, const RowSink* onRow) {
    std::shared_ptr<const ResultColumns> columns;
    const int count = sqlite3_column_count(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            return;
        }
        if (rc != SQLITE_ROW) {
            throw SqliteException::fromHandle(db, rc, sql);
        }
        // Rows nobody wants are still stepped over, as a statement has finished its work only at
        // SQLITE_DONE.
        if (onRow == nullptr) {
            continue;
        }
        // The labels are built at the first row and shared by all rows of this run, so an empty
        // result costs nothing and a large one stores its column names once.
        if (!columns) {
            std::vector<std::string> labels;
            labels.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const char* name = sqlite3_column_name(stmt, i);
                labels.emplace_back(name != nullptr ? name : "");
            }
            columns = std::make_shared<ResultColumns>(std::move(labels));
        }
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            values.push_back(columnValue(stmt, i));
        }
        (*onRow)(ResultRow(columns, std::move(values)));
    }
}

// Binds `args` to the cached statement, runs it (its rows to `onRow`, when given) and leaves it
// ready for its next use.
template <typename Value>
void runBound(sqlite3* db, sqlite3_stmt* stmt, std::string_view sql, const std::vector<Value>& args,
              const RowSink* onRow) {
    // Declared before the binding, so a failure half-way through the arguments also leaves the
    // statement cleared.
    const ResetGuard guard{stmt};
    bindArguments(db, stmt, args, sql);
    runStatement(db, stmt, sql, onRow);
}

template <typename Value>
std::vector<ResultRow> selectRows(sqlite3* db, sqlite3_stmt* stmt, std::string_view sql,
                                  const std::vector<Value>& args) {
    std::vector<ResultRow> rows;
    const RowSink collect = [&rows](ResultRow row) { rows.push_back(std::move(row)); };
    runBound(db, stmt, sql, args, &collect);
    return rows;
}

}  // namespace

namespace detail {

// Shows a write's expression as SQL when it has one, otherwise its value: one column `a` holding
// null gives "ColumnMap(a: null)".
std::string describeColumnMap(const ColumnMap& map) {
    std::string text = "ColumnMap(";
    bool first = true;
    for (const ColumnWrite& write : map) {
        text += (first ? "" : ", ") + write.column + ": " +
                (write.expression ? write.expression->sql() : sqlValueText(write.value));
        first = false;
    }
    return text + ")";
}

}  // namespace detail

// connection_ is declared before cache_ in the class, so it is already set when the cache takes
// its handle. Extended result codes let errors tell, say, a unique clash from a foreign key one,
// where the plain code is SQLITE_CONSTRAINT for both.
Session::Session(SqliteConnection connection)
    : connection_(std::move(connection)), cache_(connection_.get()) {
    sqlite3_extended_result_codes(connection_.get(), 1);
}

Session::~Session() {
    // Statements go before the connection they belong to.
    cache_.clear();
}

// Each round prepares the first statement of what is left and moves on to the tail SQLite reports.
// A failure stops the loop, but the statements before it have already run.
void Session::execute(std::string_view sql) {
    const char* cursor = sql.data();
    const char* end = sql.data() + sql.size();
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // The length is given because a string_view need not end in a NUL.
        const int rc =
            sqlite3_prepare_v2(handle(), cursor, static_cast<int>(end - cursor), &raw, &tail);
        SqliteStatement stmt(raw);
        const std::string_view current(cursor, static_cast<std::size_t>(tail - cursor));
        if (rc != SQLITE_OK) {
            throw SqliteException::fromHandle(handle(), rc, current);
        }
        cursor = tail;
        if (stmt) {  // null for white space or a comment
            runStatement(handle(), stmt.get(), current, nullptr);
        }
    }
}

std::vector<ResultRow> Session::select(std::string_view sql, const std::vector<SqlValue>& args) {
    return selectRows(handle(), cache_.prepare(sql), sql, args);
}

// The row passed to onRow lives only for that call, so the callback must copy what it keeps. It
// runs between two steps of the statement; if it throws, runBound's guard still resets the
// statement.
void Session::selectEach(std::string_view sql, const std::vector<SqlValue>& args,
                         const std::function<void(const ResultRow&)>& onRow) {
    const RowSink forward = [&onRow](ResultRow row) { onRow(row); };
    runBound(handle(), cache_.prepare(sql), sql, args, &forward);
}

// SQLite keeps the last row id of earlier inserts when a statement inserts nothing, so the change
// count decides whether that id belongs to this one.
std::int64_t Session::runInsert(std::string_view sql, const std::vector<SqlValue>& args) {
    runUpdate(sql, args);
    return sqlite3_changes64(handle()) > 0 ? sqlite3_last_insert_rowid(handle()) : 0;
}

// The count leaves out rows changed by triggers or foreign key actions. Statements that are not an
// insert, update or delete leave the previous count standing; begin and commit, which send such
// statements through here, ignore the result.
std::int64_t Session::runUpdate(std::string_view sql, const std::vector<SqlValue>& args) {
    runBound(handle(), cache_.prepare(sql), sql, args, nullptr);
    return sqlite3_changes64(handle());
}

std::vector<ResultRow> Session::selectBound(std::string_view sql,
                                            const std::vector<BoundValue>& args) {
    return selectRows(handle(), cache_.prepare(sql), sql, args);
}

std::int64_t Session::customUpdateBound(std::string_view sql, const std::vector<BoundValue>& args,
                                        std::vector<TableUpdate> updates) {
    runBound(handle(), cache_.prepare(sql), sql, args, nullptr);
    const std::int64_t changed = sqlite3_changes64(handle());
    notify(std::move(updates));
    return changed;
}

// notify runs no SQL, so the last row id is still the one of this statement afterwards.
std::int64_t Session::customInsertBound(std::string_view sql, const std::vector<BoundValue>& args,
                                        std::vector<TableUpdate> updates) {
    const std::int64_t changed = customUpdateBound(sql, args, std::move(updates));
    return changed > 0 ? sqlite3_last_insert_rowid(handle()) : 0;
}

std::int64_t Session::pragmaInteger(std::string_view name) {
    const std::string sql = "PRAGMA " + std::string(name);
    const auto rows = select(sql);
    if (rows.empty() || rows.front().size() == 0) {
        throw RowCountError("PRAGMA " + std::string(name) + " returned no value");
    }
    return readInteger(rows.front().value(0));
}

// Announces the declared updates even when no row changed, unlike the typed writes.
std::int64_t Session::customUpdate(std::string_view sql, const std::vector<SqlValue>& args,
                                   std::vector<TableUpdate> updates) {
    const std::int64_t changed = runUpdate(sql, args);
    notify(std::move(updates));
    return changed;
}

std::int64_t Session::customInsert(std::string_view sql, const std::vector<SqlValue>& args,
                                   std::vector<TableUpdate> updates) {
    const std::int64_t rowId = runInsert(sql, args);
    notify(std::move(updates));
    return rowId;
}

// Adds to the innermost open level, or to the bottom one outside a transaction. An update that
// already names a writer keeps it; one with 0 takes the level's signer, which may itself be 0.
void Session::notify(std::vector<TableUpdate> updates) {
    auto& level = pending_.back();
    const std::uint64_t signer = signers_.back();
    for (TableUpdate& update : updates) {
        if (update.writer == 0) {
            update.writer = signer;
        }
        level.push_back(std::move(update));
    }
}

void Session::signWrites(std::uint64_t writer) {
    if (!inTransaction()) {
        return;
    }
    // Covers the writes to come, while the loop signs those already made. In a savepoint this
    // entry goes when the level closes, so the parent's later writes keep the parent's signer.
    signers_.back() = writer;
    for (TableUpdate& update : pending_.back()) {
        if (update.writer == 0) {
            update.writer = writer;
        }
    }
}

std::int64_t Session::deleteWhere(const TableInfo& table, const std::optional<Expression>& where) {
    const BuiltStatement s = buildDelete(table, where);
    const std::int64_t deleted = runUpdate(s.sql, s.args);
    if (deleted > 0) {
        notify({{table.sqlName(), UpdateKind::remove}});
    }
    return deleted;
}

std::int64_t Session::writeInsert(const TableInfo& table, const ColumnMap& columns,
                                  InsertMode mode) {
    const BuiltStatement s = buildInsert(table, columns, mode);
    const std::int64_t rowId = runInsert(s.sql, s.args);
    // The change count is tested rather than rowId, because 0 is also a legal row id in SQLite.
    if (sqlite3_changes64(handle()) > 0) {
        notify({{table.sqlName(), UpdateKind::insert}});
    }
    return rowId;
}

std::int64_t Session::writeUpsert(const TableInfo& table, const ColumnMap& columns,
                                  const UpsertOptions& options) {
    const BuiltStatement s = buildUpsert(table, columns, options);
    // Run as a select because the statement reports the row id as its result: first row, first
    // column.
    const auto rows = select(s.sql, s.args);
    if (rows.empty()) {
        return 0;  // the clash was left alone
    }
    notify({{table.sqlName(), UpdateKind::insert}});
    return readInteger(rows.front().value(0));
}

std::int64_t Session::writeUpdate(const TableInfo& table, const ColumnMap& columns,
                                  const std::optional<Expression>& where,
                                  std::optional<std::int64_t> rowId) {
    // With no column to set there is no UPDATE to write, so nothing runs and nothing is announced.
    if (columns.empty()) {
        return 0;
    }
    // The arguments may be views of texts stored elsewhere (TextInPlace), so those texts must stay
    // unchanged until runBound returns.
    const BoundStatement s = buildUpdateInPlace(table, columns, where);
    runBound(handle(), cache_.prepare(s.sql), s.sql, s.args, nullptr);
    const std::int64_t changed = sqlite3_changes64(handle());
    if (changed > 0) {
        TableUpdate update{table.sqlName(), UpdateKind::update};
        for (const ColumnWrite& write : columns) {
            update.columns.push_back(write.column);
        }
        // std::unique drops only neighbouring duplicates, hence the sort: columns b, a, b are
        // announced as a, b.
        std::sort(update.columns.begin(), update.columns.end());
        update.columns.erase(std::unique(update.columns.begin(), update.columns.end()),
                             update.columns.end());
        if (rowId) {
            update.rowIds.push_back(*rowId);
        }
        notify({std::move(update)});
    }
    return changed;
}

bool Session::writeReplace(const TableInfo& table, const ColumnMap& columns) {
    const BuiltStatement s = buildReplace(table, columns);
    const bool replaced = runUpdate(s.sql, s.args) > 0;
    if (replaced) {
        notify({{table.sqlName(), UpdateKind::update}});
    }
    return replaced;
}

// Through the statement cache: a savepoint per row of a large import made parsing these a
// noticeable part of it.
void Session::begin() {
    // depth counts the levels already open. The first begin sees 0 and sends BEGIN IMMEDIATE,
    // which takes the write lock at once; the next sees 1 and opens kestrova_savepoint_1. commit
    // and rollback then see 2 and use depth - 1 to reach the same name.
    const std::size_t depth = pending_.size() - 1;
    runUpdate(depth == 0 ? std::string("BEGIN IMMEDIATE")
                         : "SAVEPOINT kestrova_savepoint_" + std::to_string(depth),
              {});
    // Pushed only after the statement succeeded. transaction() calls begin outside its try block,
    // so a failed BEGIN is not followed by a rollback and must leave both stacks as they were.
    pending_.emplace_back();
    signers_.push_back(signers_.back());
}

// The SQL runs before the stacks shrink: if COMMIT fails, the level is still there for the
// rollback that transaction() then makes.
void Session::commit() {
    const std::size_t depth = pending_.size() - 1;
    runUpdate(depth == 1 ? std::string("COMMIT")
                         : "RELEASE kestrova_savepoint_" + std::to_string(depth - 1),
              {});
    std::vector<TableUpdate> committed = std::move(pending_.back());
    pending_.pop_back();
    signers_.pop_back();
    // Both stacks are popped by now, so this adds to the parent level, and updates still unsigned
    // take the parent's signer.
    notify(std::move(committed));
}

void Session::rollback() noexcept {
    const std::size_t depth = pending_.size() - 1;
    try {
        if (depth == 1) {
            execute("ROLLBACK");
        } else {
            const std::string name = "kestrova_savepoint_" + std::to_string(depth - 1);
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE closes it.
            execute("ROLLBACK TO " + name + "; RELEASE " + name);
        }
    } catch (...) {
        // SQLite may already have rolled back on its own (a full disk, an interrupt); the
        // failure that brought us here is the one worth reporting.
    }
    // Done whether or not the SQL succeeded, so the level's updates are dropped and the depth
    // matches the begin calls still open.
    pending_.pop_back();
    signers_.pop_back();
}

std::vector<TableUpdate> Session::takeCommittedUpdates() {
    if (inTransaction()) {
        return {};
    }
    // Empties the bottom list but keeps its place, since notify and inTransaction count on level 0
    // being there.
    return std::exchange(pending_.front(), {});
}

}  // namespace kestrova::db
