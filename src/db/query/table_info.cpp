/*
 * Implements the parts that table descriptors share: looking up columns and keys, writing the
 * CREATE and FROM text, and checking values before a write. The key lists in the static spec hold
 * names only, which are resolved against the columns that the derived descriptor registers through
 * setColumns; until then lookups find nothing. An alias changes the name used in queries, while
 * the CREATE statement keeps the table's SQL name.
 */
#include "db/query/table_info.h"

#include <array>
#include <typeinfo>

namespace kestrova::db {
namespace {

std::string keyList(const std::vector<std::string_view>& columns) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += quoteIdentifier(columns[i]);
    }
    return text;
}

}  // namespace

// The spec is kept by pointer and must outlive the descriptor. The query name is built from alias_
// and sqlName_, so both must stay declared before it.
TableInfo::TableInfo(const TableSpec& spec, Database* database, std::optional<std::string> alias)
    : spec_(&spec),
      database_(database),
      alias_(std::move(alias)),
      sqlName_(spec.sqlName),
      queryName_(alias_ ? *alias_ : sqlName_) {}

// Compares names exactly, including case, and returns nullptr when none matches.
const ColumnInfo* TableInfo::columnNamed(std::string_view sqlName) const {
    for (const ColumnInfo* column : columns_) {
        if (column->name() == sqlName) {
            return column;
        }
    }
    return nullptr;
}

// Follows the spec's key order, not the column order; a key name without a registered column gives
// a nullptr entry.
std::vector<const ColumnInfo*> TableInfo::primaryKey() const {
    std::vector<const ColumnInfo*> key;
    for (const std::string_view name : spec_->primaryKey) {
        key.push_back(columnNamed(name));
    }
    return key;
}

std::vector<std::vector<const ColumnInfo*>> TableInfo::uniqueKeys() const {
    std::vector<std::vector<const ColumnInfo*>> keys;
    for (const auto& names : spec_->uniqueKeys) {
        std::vector<const ColumnInfo*> key;
        for (const std::string_view name : names) {
            key.push_back(columnNamed(name));
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

bool TableInfo::hasAutoIncrementKey() const {
    for (const ColumnInfo* column : columns_) {
        if (column->autoIncrement()) {
            return true;
        }
    }
    return false;
}

std::string TableInfo::createTableStatement() const {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(sqlName_) + " (";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) {
            sql += ", ";
        }
        sql += columns_[i]->definition();
    }
    // SQLite allows AUTOINCREMENT only in a column's own PRIMARY KEY definition, and a table can
    // have just one primary key, so the table-level clause is left out then.
    if (!spec_->primaryKey.empty() && !hasAutoIncrementKey()) {
        sql += ", PRIMARY KEY (" + keyList(spec_->primaryKey) + ")";
    }
    for (const auto& unique : spec_->uniqueKeys) {
        sql += ", UNIQUE (" + keyList(unique) + ")";
    }
    return sql + ");";
}

std::vector<IntegrityFailure> TableInfo::validateIntegrity(const ColumnMap& values,
                                                           bool inserting) const {
    std::vector<IntegrityFailure> failures;
    for (const ColumnInfo* column : columns_) {
        const ColumnWrite* write = values.find(column->name());
        if (write != nullptr) {
            // An expression's result is unknown until SQLite evaluates it, so only a plain null is
            // reported here.
            if (!write->expression && !column->nullable() && isSqlNull(write->value)) {
                failures.push_back(
                    {std::string(column->memberName()), std::string(kNotNullableMessage)});
            }
        } else if (inserting && column->requiredOnInsert()) {
            failures.push_back({std::string(column->memberName()), std::string(kRequiredMessage)});
        }
    }
    return failures;
}

std::string TableInfo::fromClause() const {
    if (!alias_) {
        return quoteIdentifier(sqlName_);
    }
    // Once a table has an alias, SQL accepts only the alias as a qualifier for its columns in that
    // query.
    return quoteIdentifier(sqlName_) + " " + quoteIdentifier(*alias_);
}

bool operator==(const TableInfo& a, const TableInfo& b) {
    if (&a == &b) {
        return true;
    }
    // typeid compares the dynamic types, so descriptors of two different tables differ even under
    // the same alias.
    return typeid(a) == typeid(b) && a.queryName_ == b.queryName_;
}

// The type is not mixed in; descriptors that differ only in type share a hash and are told apart
// by equality.
std::size_t TableInfo::hash() const noexcept {
    std::size_t seed = std::hash<std::string>()(queryName_);
    hashCombine(seed, std::hash<std::string>()(sqlName_));
    return seed;
}

bool isPrimarySyncTable(std::string_view tableName) noexcept {
    static constexpr std::array<std::string_view, 6> kTables = {
        "thoughts", "rivers", "ai_chats", "ai_chat_messages", "media_assets", "custom_themes"};
    for (const std::string_view t : kTables) {
        if (t == tableName) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrova::db
