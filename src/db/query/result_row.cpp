/*
 * Finds the values of a result row by column label. ResultColumns maps labels to positions once,
 * ResultRow uses that position in its own values, and RowReader adds the table prefix before
 * asking the row. Its fail helpers turn a bad value into a RowMappingError naming column and
 * table.
 */
#include "db/query/result_row.h"

namespace kestrova::db {

ResultColumns::ResultColumns(std::vector<std::string> labels) : labels_(std::move(labels)) {
    index_.reserve(labels_.size());
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        index_.emplace(labels_[i], i);  // keeps the first of duplicate labels
    }
}

std::optional<std::size_t> ResultColumns::indexOf(std::string_view label) const {
    // The transparent hash and equality let a string_view be looked up without building a
    // std::string.
    const auto it = index_.find(label);
    if (it == index_.end()) {
        return std::nullopt;
    }
    return it->second;
}

ResultRow ResultRow::of(std::initializer_list<std::pair<std::string, SqlValue>> entries) {
    std::vector<std::string> labels;
    std::vector<SqlValue> values;
    for (const auto& [label, value] : entries) {
        labels.push_back(label);
        values.push_back(value);
    }
    return ResultRow(std::make_shared<ResultColumns>(std::move(labels)), std::move(values));
}

const SqlValue* ResultRow::find(std::string_view label) const {
    const auto index = columns_->indexOf(label);
    // The position comes from the labels and is not checked against the values, so a row needs a
    // value for each label.
    return index ? &values_[*index] : nullptr;
}

const SqlValue& ResultRow::operator[](std::string_view label) const {
    // Static, because the caller gets a reference that must outlive this call.
    static const SqlValue kNull = nullptr;
    const SqlValue* v = find(label);
    return v != nullptr ? *v : kNull;
}

const SqlValue& RowReader::lookup(std::string_view column) const {
    if (prefix_.empty()) {
        return row_[column];
    }
    // prefix_ already ends in ".", so prefix "t" and column "body" look up "t.body".
    std::string label = prefix_;
    label += column;
    return row_[label];
}

void RowReader::failNull(std::string_view column) const {
    throw RowMappingError("Null or missing value for the required column \"" + prefix_ +
                          std::string(column) + "\" of table \"" + std::string(tableName_) + "\"");
}

void RowReader::failConvert(std::string_view column, const RowMappingError& e) const {
    throw RowMappingError(std::string(e.what()) + " in column \"" + prefix_ + std::string(column) +
                          "\" of table \"" + std::string(tableName_) + "\"");
}

}  // namespace kestrova::db
