// The SQL text and bound values of the typed statements: select, insert (plain, or replace,
// or ignore), upsert with the "excluded" alias, update, whole-row replace and delete. Pure
// functions over a descriptor and a column map, so they can be tested without a connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/query/expression.h"
#include "db/query/sql_value.h"
#include "db/query/table_info.h"

namespace kestrova::db {

struct BuiltStatement {
    std::string sql{};
    std::vector<SqlValue> args{};
};

// The same with the column values' texts bound where they lie in the column map, which must
// outlive the statement's run: a long note's three forms were copied into every save's update.
struct BoundStatement {
    std::string sql{};
    std::vector<BoundValue> args{};
};

enum class InsertMode { insert, insertOrReplace, insertOrIgnore };

// Every member has an initializer: name only what you need, {.where = ..., .limit = 10}.
struct SelectOptions {
    std::optional<Expression> where{};
    std::vector<OrderingTerm> orderBy{};
    std::optional<std::int64_t> limit{};
    std::optional<std::int64_t> offset{};
};

// Insert that turns into an update when it clashes with `target` (SQL column names; empty: the
// primary key). The update writes `update` when given, else every inserted column taken from
// the proposed row ("excluded"."column"); `where` limits which clashing rows are updated.
struct UpsertOptions {
    std::vector<std::string> target{};
    std::optional<ColumnMap> update{};
    std::optional<Expression> where{};
};

BuiltStatement buildSelect(const TableInfo& table, const SelectOptions& options);
BuiltStatement buildInsert(const TableInfo& table, const ColumnMap& values, InsertMode mode);
// Ends in RETURNING rowid, so the row id is known whether the row was inserted or updated.
BuiltStatement buildUpsert(const TableInfo& table, const ColumnMap& values,
                           const UpsertOptions& options);
BoundStatement buildUpdateInPlace(const TableInfo& table, const ColumnMap& values,
                                  const std::optional<Expression>& where);
// Every column of `values` outside the primary key is set, for the row that has the key's values.
BuiltStatement buildReplace(const TableInfo& table, const ColumnMap& values);
BuiltStatement buildDelete(const TableInfo& table, const std::optional<Expression>& where);

}  // namespace kestrova::db
