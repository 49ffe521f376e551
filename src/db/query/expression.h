// SQL fragments with their bound values, used for filters, orderings and written values: the
// pieces that statements are built from. Column<T> (column.h) makes them for one column.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/query/sql_value.h"

namespace kestrova::db {

class Expression {
  public:
    Expression() = default;
    explicit Expression(std::string sql, std::vector<SqlValue> args = {})
        : sql_(std::move(sql)), args_(std::move(args)) {}

    const std::string& sql() const noexcept { return sql_; }
    const std::vector<SqlValue>& args() const noexcept { return args_; }
    bool empty() const noexcept { return sql_.empty(); }

    friend bool operator==(const Expression&, const Expression&) = default;

  private:
    std::string sql_;
    std::vector<SqlValue> args_;
};

// Composite expressions are parenthesised, so they nest without precedence surprises.
Expression operator&&(const Expression& a, const Expression& b);
Expression operator||(const Expression& a, const Expression& b);
Expression operator!(const Expression& a);

// The SQL of an expression whose "?" placeholders take `args` in order.
inline Expression sqlExpression(std::string sql, std::vector<SqlValue> args = {}) {
    return Expression(std::move(sql), std::move(args));
}

struct OrderingTerm {
    Expression expression{};
    bool descending = false;
};

// A name between double quotes, with inner quotes doubled.
std::string quoteIdentifier(std::string_view name);

// One column of a write: a bound value, or an SQL expression written as is (which the integrity
// check always lets through).
struct ColumnWrite {
    std::string column{};
    SqlValue value{};
    std::optional<Expression> expression{};

    friend bool operator==(const ColumnWrite&, const ColumnWrite&) = default;
};

// Column SQL names to the values to write, in the table's column order.
class ColumnMap {
  public:
    ColumnMap() = default;

    void add(std::string column, SqlValue value) {
        entries_.push_back({std::move(column), std::move(value), std::nullopt});
    }
    void addExpression(std::string column, Expression expression) {
        entries_.push_back({std::move(column), nullptr, std::move(expression)});
    }
    void reserve(std::size_t n) { entries_.reserve(n); }

    const ColumnWrite* find(std::string_view column) const;
    ColumnWrite* find(std::string_view column) {
        return const_cast<ColumnWrite*>(std::as_const(*this).find(column));
    }
    bool contains(std::string_view column) const { return find(column) != nullptr; }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }

    friend bool operator==(const ColumnMap&, const ColumnMap&) = default;

  private:
    std::vector<ColumnWrite> entries_;
};

}  // namespace kestrova::db
