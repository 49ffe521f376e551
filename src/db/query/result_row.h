// One row of a query result: column labels to raw SQL values, as SQLite returned them. Labels
// are shared by every row of one result. RowReader reads typed members out of it by the kind
// rules, with the optional table prefix of joined queries ("t.body").
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/query/errors.h"
#include "db/query/sql_value.h"

namespace kestrova::db {

class ResultColumns {
  public:
    explicit ResultColumns(std::vector<std::string> labels);

    const std::vector<std::string>& labels() const noexcept { return labels_; }
    // The index of the first column with that label.
    std::optional<std::size_t> indexOf(std::string_view label) const;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>()(s);
        }
    };
    std::vector<std::string> labels_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

class ResultRow {
  public:
    ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    // A row from label/value pairs (tests, fakes).
    static ResultRow of(std::initializer_list<std::pair<std::string, SqlValue>> entries);

    std::size_t size() const noexcept { return values_.size(); }
    const std::string& label(std::size_t i) const { return columns_->labels().at(i); }
    const SqlValue& value(std::size_t i) const { return values_.at(i); }
    // The value under `label`, or nullptr when the row has no such column.
    const SqlValue* find(std::string_view label) const;
    // The value under `label`; a missing label reads as SQL NULL.
    const SqlValue& operator[](std::string_view label) const;

    // Typed reads by the kind rules: `read` fails on a missing or NULL value.
    template <typename T>
    T read(std::string_view label) const {
        const SqlValue& v = (*this)[label];
        if (isSqlNull(v)) {
            throw RowMappingError("Null or missing value for \"" + std::string(label) + "\"");
        }
        return readAs<T>(v);
    }
    template <typename T>
    std::optional<T> readNullable(std::string_view label) const {
        const SqlValue& v = (*this)[label];
        if (isSqlNull(v)) {
            return std::nullopt;
        }
        return readAs<T>(v);
    }

  private:
    std::shared_ptr<const ResultColumns> columns_;
    std::vector<SqlValue> values_;
};

// Reads the members of one table's row from a result row: the label of a column is its SQL name,
// after the prefix and "." when a prefix is given.
class RowReader {
  public:
    RowReader(const ResultRow& row, std::optional<std::string_view> prefix,
              std::string_view tableName)
        : row_(row), tableName_(tableName) {
        if (prefix) {
            prefix_ = std::string(*prefix) + ".";
        }
    }

    template <typename T>
    T required(std::string_view column) const {
        const SqlValue& v = lookup(column);
        if (isSqlNull(v)) {
            failNull(column);
        }
        return convert<T>(v, column);
    }

    template <typename T>
    std::optional<T> nullable(std::string_view column) const {
        const SqlValue& v = lookup(column);
        if (isSqlNull(v)) {
            return std::nullopt;
        }
        return convert<T>(v, column);
    }

  private:
    const SqlValue& lookup(std::string_view column) const;
    [[noreturn]] void failNull(std::string_view column) const;
    [[noreturn]] void failConvert(std::string_view column, const RowMappingError& e) const;

    template <typename T>
    T convert(const SqlValue& v, std::string_view column) const {
        try {
            return readAs<T>(v);
        } catch (const RowMappingError& e) {
            failConvert(column, e);
        }
    }

    const ResultRow& row_;
    std::string_view tableName_;
    std::string prefix_;
};

}  // namespace kestrova::db
