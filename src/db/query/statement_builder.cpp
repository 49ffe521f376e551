/*
 * Turns a table descriptor, a column map and optional expressions into SQL text with ?
 * placeholders and the list of values to bind. SQLite binds by position, so each builder appends a
 * clause and its arguments in the same order; moving one without the other would bind values to
 * the wrong places. The shared helpers are templates so that they can fill either a list of owned
 * values or one whose texts stay in the caller's column map.
 */
#include "db/query/statement_builder.h"

#include <algorithm>
#include <stdexcept>

namespace kestrova::db {
namespace {

template <typename Args>
void appendArgs(Args& args, const std::vector<SqlValue>& more) {
    args.insert(args.end(), more.begin(), more.end());
}

void appendValue(std::vector<SqlValue>& args, const SqlValue& value) {
    args.push_back(value);
}

// Only a column's own value is bound in place: it lives in the column map the caller keeps.
void appendValue(std::vector<BoundValue>& args, const SqlValue& value) {
    // The view covers the string inside the caller's own variant; taking it from a local copy
    // would leave it dangling on return.
    if (const auto* text = std::get_if<std::string>(&value)) {
        args.emplace_back(TextInPlace{*text});
    } else {
        args.emplace_back(value);
    }
}

// "value" placeholder or the expression's SQL, with its arguments.
template <typename Args>
std::string valueSql(const ColumnWrite& write, Args& args) {
    // An expression wins over the plain value and may bring several arguments or none. They are
    // copied even into an in-place list, so only plain column texts depend on the caller's map.
    if (write.expression) {
        appendArgs(args, write.expression->args());
        return write.expression->sql();
    }
    appendValue(args, write.value);
    return "?";
}

template <typename Statement>
void appendWhere(Statement& s, const std::optional<Expression>& where) {
    // With no condition, or an empty one, the clause is left out and no row is filtered out.
    if (where && !where->empty()) {
        s.sql += " WHERE " + where->sql();
        appendArgs(s.args, where->args());
    }
}

template <typename Args>
std::string setClause(const ColumnMap& values, Args& args) {
    std::string sql;
    for (const ColumnWrite& write : values) {
        if (!sql.empty()) {
            sql += ", ";
        }
        sql += quoteIdentifier(write.column) + " = " + valueSql(write, args);
    }
    return sql;
}

}  // namespace

BuiltStatement buildSelect(const TableInfo& table, const SelectOptions& options) {
    BuiltStatement s{"SELECT * FROM " + table.fromClause(), {}};
    appendWhere(s, options.where);
    for (std::size_t i = 0; i < options.orderBy.size(); ++i) {
        const OrderingTerm& term = options.orderBy[i];
        s.sql += i == 0 ? " ORDER BY " : ", ";
        s.sql += term.expression.sql() + (term.descending ? " DESC" : " ASC");
        appendArgs(s.args, term.expression.args());
    }
    if (options.limit) {
        s.sql += " LIMIT ?";
        s.args.emplace_back(*options.limit);
    } else if (options.offset) {
        // SQLite takes OFFSET only after a LIMIT, and a negative limit means no limit: an offset
        // of 20 alone gives LIMIT -1 OFFSET ? with 20 bound.
        s.sql += " LIMIT -1";
    }
    if (options.offset) {
        s.sql += " OFFSET ?";
        s.args.emplace_back(*options.offset);
    }
    return s;
}

BuiltStatement buildInsert(const TableInfo& table, const ColumnMap& values, InsertMode mode) {
    // Indexed by the mode's number, so the order must match the declaration of InsertMode.
    static constexpr const char* kVerbs[] = {"INSERT INTO ", "INSERT OR REPLACE INTO ",
                                             "INSERT OR IGNORE INTO "};
    BuiltStatement s{kVerbs[static_cast<int>(mode)] + quoteIdentifier(table.sqlName()), {}};
    // SQLite has no form for an empty column list, so a row made only of defaults needs its own
    // syntax.
    if (values.empty()) {
        s.sql += " DEFAULT VALUES";
        return s;
    }
    std::string names;
    std::string placeholders;
    for (const ColumnWrite& write : values) {
        if (!names.empty()) {
            names += ", ";
            placeholders += ", ";
        }
        names += quoteIdentifier(write.column);
        placeholders += valueSql(write, s.args);
    }
    s.sql += " (" + names + ") VALUES (" + placeholders + ")";
    return s;
}

BuiltStatement buildUpsert(const TableInfo& table, const ColumnMap& values,
                           const UpsertOptions& options) {
    BuiltStatement s = buildInsert(table, values, InsertMode::insert);
    std::vector<std::string> target = options.target;
    if (target.empty()) {
        for (const std::string_view key : table.spec().primaryKey) {
            target.emplace_back(key);
        }
    }
    std::string targetSql;
    for (const std::string& column : target) {
        targetSql += (targetSql.empty() ? "" : ", ") + quoteIdentifier(column);
    }
    ColumnMap update;
    if (options.update) {
        update = *options.update;
    } else {
        // Without an explicit update, each inserted column, key columns included, is set from the
        // proposed row, read through a descriptor aliased to SQLite's name for that row.
        const auto excluded = table.aliasedInfo("excluded");
        for (const ColumnWrite& write : values) {
            const ColumnInfo* column = excluded->columnNamed(write.column);
            if (column == nullptr) {
                throw std::invalid_argument("Unknown column " + write.column);
            }
            update.addExpression(write.column, column->ref());
        }
    }
    // An empty update leaves the clashing row as it is, and `where` is not used.
    if (update.empty()) {
        s.sql += " ON CONFLICT(" + targetSql + ") DO NOTHING";
    } else {
        s.sql += " ON CONFLICT(" + targetSql + ") DO UPDATE SET " + setClause(update, s.args);
        appendWhere(s, options.where);
    }
    // SQLite returns no row here when a clash ends in DO NOTHING or fails the WHERE.
    s.sql += " RETURNING rowid";
    return s;
}

BoundStatement buildUpdateInPlace(const TableInfo& table, const ColumnMap& values,
                                  const std::optional<Expression>& where) {
    BoundStatement s{"UPDATE " + quoteIdentifier(table.sqlName()) + " SET ", {}};
    s.sql += setClause(values, s.args);
    appendWhere(s, where);
    return s;
}

// Key columns go to the WHERE and the rest to the SET: with key id, the values id = 7 and title =
// 'A' give SET "title" = ? WHERE "id" = ?, bound to 'A' and 7.
BuiltStatement buildReplace(const TableInfo& table, const ColumnMap& values) {
    const auto& key = table.spec().primaryKey;
    const auto isKey = [&](const std::string& column) {
        return std::find(key.begin(), key.end(), column) != key.end();
    };
    ColumnMap set;
    for (const ColumnWrite& write : values) {
        if (!isKey(write.column)) {
            set.add(write.column, write.value);
        }
    }
    BuiltStatement s{"UPDATE " + quoteIdentifier(table.sqlName()) + " SET ", {}};
    s.sql += setClause(set, s.args);
    std::string where;
    for (const std::string_view column : key) {
        const ColumnWrite* write = values.find(column);
        // In SQL, = NULL matches no row, so a null key would make the update change nothing
        // without an error.
        if (write == nullptr || isSqlNull(write->value)) {
            throw std::invalid_argument("A replaced row needs its primary key " +
                                        std::string(column));
        }
        where += (where.empty() ? "" : " AND ") + quoteIdentifier(column) + " = ?";
        s.args.push_back(write->value);
    }
    s.sql += " WHERE " + where;
    return s;
}

BuiltStatement buildDelete(const TableInfo& table, const std::optional<Expression>& where) {
    BuiltStatement s{"DELETE FROM " + quoteIdentifier(table.sqlName()), {}};
    appendWhere(s, where);
    return s;
}

}  // namespace kestrova::db
