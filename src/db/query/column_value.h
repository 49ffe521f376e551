// ColumnValue<T>: one column slot of a partial row. It is absent (the column is left out of the
// write: the default applies on insert, the stored value stays on update) or present with a
// value that may be null (written as SQL NULL). Absent and present-null differ everywhere.
//
//   ColumnValue<std::string> a;                    // absent: "Value.absent()"
//   ColumnValue<std::string> b = "text";           // present
//   ColumnValue<std::string> c = std::nullopt;     // present null: "Value(null)"
//   ColumnValue<std::string> d = maybeText;        // a std::optional: present, null when empty
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "db/query/sql_value.h"

namespace kestrova::db {

template <typename T>
class ColumnValue {
  public:
    using ValueType = T;

    ColumnValue() = default;

    template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, ColumnValue> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullptr_t> &&
             std::is_convertible_v<U&&, T>)
        ColumnValue(U&& value)  // NOLINT(google-explicit-constructor): slots read like plain values
        : present_(true), value_(T(std::forward<U>(value))) {}

    ColumnValue(std::optional<T> value)  // NOLINT(google-explicit-constructor)
        : present_(true), value_(std::move(value)) {}

    ColumnValue(std::nullopt_t)  // NOLINT(google-explicit-constructor)
        : present_(true) {}

    static ColumnValue absent() { return ColumnValue(); }
    static ColumnValue null() { return ColumnValue(std::nullopt); }

    bool present() const noexcept { return present_; }
    bool isNull() const noexcept { return present_ && !value_; }
    // The present value, null or not; nullopt also when absent.
    const std::optional<T>& valueOrNull() const noexcept { return value_; }
    // The present, non-null value. Throws std::logic_error otherwise.
    const T& value() const {
        if (!value_) {
            throw std::logic_error(present_ ? "ColumnValue is null" : "ColumnValue is absent");
        }
        return *value_;
    }

    // The value to bind; only meaningful when present.
    SqlValue toSql() const { return toSqlValue(value_); }

    // "Value.absent()", "Value(null)" or "Value(" + the value's text + ")".
    std::string toString() const {
        if (!present_) {
            return "Value.absent()";
        }
        return "Value(" + valueText(value_) + ")";
    }

    friend bool operator==(const ColumnValue&, const ColumnValue&) = default;

  private:
    bool present_ = false;
    std::optional<T> value_;
};

}  // namespace kestrova::db
