// Column objects of a table descriptor: the static description of a column (ColumnSpec, written
// by the table generator), the column as it appears in one descriptor (ColumnInfo, which knows
// the table's name in queries, so columns of an aliased copy carry the alias) and the typed
// Column<T> that builds filters and orderings over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/query/expression.h"
#include "db/query/sql_value.h"

namespace kestrova::db {

enum class DefaultKind { none, constant, expression };

struct ColumnSpec {
    const char* sqlName;
    const char* memberName;
    ColumnKind kind;
    bool nullable;
    DefaultKind defaultKind;
    SqlValue defaultConstant;        // when defaultKind is constant, in its stored form
    const char* defaultExpression;   // when defaultKind is expression, without parentheses
    const char* defaultConstraints;  // may be empty
    const char* customConstraints;   // may be empty
    bool autoIncrement;
    bool requiredOnInsert;
};

class ColumnInfo {
  public:
    ColumnInfo(const ColumnSpec& spec, const std::string& tableName)
        : spec_(&spec), tableName_(&tableName) {}
    ColumnInfo(const ColumnInfo&) = delete;
    ColumnInfo& operator=(const ColumnInfo&) = delete;

    const ColumnSpec& spec() const noexcept { return *spec_; }
    std::string_view name() const noexcept { return spec_->sqlName; }
    std::string_view memberName() const noexcept { return spec_->memberName; }
    ColumnKind kind() const noexcept { return spec_->kind; }
    bool nullable() const noexcept { return spec_->nullable; }
    bool requiredOnInsert() const noexcept { return spec_->requiredOnInsert; }
    bool autoIncrement() const noexcept { return spec_->autoIncrement; }
    bool hasDefault() const noexcept { return spec_->defaultKind != DefaultKind::none; }
    // The descriptor's name in queries: the alias when there is one, else the SQL table name.
    const std::string& tableName() const noexcept { return *tableName_; }

    // The definition inside CREATE TABLE, e.g. "is_task" INTEGER NOT NULL DEFAULT 0 CHECK (...).
    std::string definition() const;

    // "table"."column".
    Expression ref() const;
    Expression isNull() const;
    Expression isNotNull() const;
    OrderingTerm asc() const { return {ref(), false}; }
    OrderingTerm desc() const { return {ref(), true}; }

  protected:
    Expression compare(std::string_view op, SqlValue value) const;
    Expression inList(bool negate, std::vector<SqlValue> values) const;

  private:
    const ColumnSpec* spec_;
    const std::string* tableName_;
};

template <typename T>
class Column : public ColumnInfo {
  public:
    using ValueType = T;
    using ColumnInfo::ColumnInfo;

    Expression equals(const T& value) const { return compare("=", toSqlValue(value)); }
    Expression notEquals(const T& value) const { return compare("<>", toSqlValue(value)); }
    Expression lessThan(const T& value) const { return compare("<", toSqlValue(value)); }
    Expression lessOrEqual(const T& value) const { return compare("<=", toSqlValue(value)); }
    Expression greaterThan(const T& value) const { return compare(">", toSqlValue(value)); }
    Expression greaterOrEqual(const T& value) const { return compare(">=", toSqlValue(value)); }
    Expression isIn(const std::vector<T>& values) const { return inList(false, sqlValues(values)); }
    Expression isNotIn(const std::vector<T>& values) const {
        return inList(true, sqlValues(values));
    }
    Expression like(const std::string& pattern) const requires std::is_same_v<T, std::string> {
        return compare("LIKE", pattern);
    }
    Expression equalsExpression(const Expression& other) const {
        std::vector<SqlValue> args = other.args();
        return Expression("(" + ref().sql() + " = " + other.sql() + ")", std::move(args));
    }

  private:
    static std::vector<SqlValue> sqlValues(const std::vector<T>& values) {
        std::vector<SqlValue> out;
        out.reserve(values.size());
        for (const T& v : values) {
            out.push_back(toSqlValue(v));
        }
        return out;
    }
};

}  // namespace kestrova::db
