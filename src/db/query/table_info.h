// TableInfo: the base of every generated table descriptor. It knows the table's SQL name, its
// name in queries (the alias of an aliased copy, else the SQL name), its columns in declaration
// order, keys and declared references, writes the CREATE statement, and runs the integrity check
// that every insert, update and replace passes before SQLite is reached.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/query/column.h"
#include "db/query/errors.h"
#include "db/query/expression.h"

namespace kestrova::db {

class Database;

enum class OnDelete { none, cascade, setNull };

// A reference declared on a column: feeds write propagation (a delete on `table` counts as a
// delete, or for setNull an update, on the referencing table).
struct ReferenceSpec {
    const char* column;
    const char* table;
    const char* targetColumn;
    OnDelete onDelete;
};

// The static description of one table, written by the table generator.
struct TableSpec {
    const char* sqlName;
    const char* rowTypeName;
    const char* companionName;  // nullptr when the table has no partial-row type
    std::vector<std::string_view> primaryKey;
    std::vector<std::vector<std::string_view>> uniqueKeys;
    std::vector<ReferenceSpec> references;
    bool synced;
    bool rowidSlot;
};

class TableInfo {
  public:
    virtual ~TableInfo() = default;
    TableInfo(const TableInfo&) = delete;
    TableInfo& operator=(const TableInfo&) = delete;

    const TableSpec& spec() const noexcept { return *spec_; }
    const std::string& sqlName() const noexcept { return sqlName_; }
    const std::string& queryName() const noexcept { return queryName_; }
    const std::optional<std::string>& alias() const noexcept { return alias_; }
    // The database the descriptor belongs to (nullptr for a free-standing one in tests).
    Database* database() const noexcept { return database_; }

    const std::vector<const ColumnInfo*>& columns() const noexcept { return columns_; }
    const ColumnInfo* columnNamed(std::string_view sqlName) const;
    std::vector<const ColumnInfo*> primaryKey() const;
    std::vector<std::vector<const ColumnInfo*>> uniqueKeys() const;
    bool hasAutoIncrementKey() const;

    // CREATE TABLE IF NOT EXISTS "name" (definitions[, PRIMARY KEY (...)][, UNIQUE (...)]);
    std::string createTableStatement() const;

    // The failures of a value to write, in column order, under the member names. `values` is the
    // value's column map with nulls of nullable members left out.
    std::vector<IntegrityFailure> validateIntegrity(const ColumnMap& values, bool inserting) const;

    // "thoughts", or "thoughts" "t" for an aliased copy: the table in a FROM clause.
    std::string fromClause() const;

    // A new descriptor of the same table and database, named `alias` in queries.
    virtual std::unique_ptr<TableInfo> aliasedInfo(std::string alias) const = 0;

    // Equal when of the same descriptor type with the same name in queries, so an aliased copy
    // differs from the database's own descriptor.
    friend bool operator==(const TableInfo& a, const TableInfo& b);
    std::size_t hash() const noexcept;

  protected:
    TableInfo(const TableSpec& spec, Database* database, std::optional<std::string> alias);
    void setColumns(std::vector<const ColumnInfo*> columns) { columns_ = std::move(columns); }

  private:
    const TableSpec* spec_;
    Database* database_;
    std::optional<std::string> alias_;
    std::string sqlName_;
    std::string queryName_;
    std::vector<const ColumnInfo*> columns_;
};

// True for the six tables whose outbox rows the sign-out check counts; case matters.
bool isPrimarySyncTable(std::string_view tableName) noexcept;

}  // namespace kestrova::db

template <>
struct std::hash<kestrova::db::TableInfo> {
    std::size_t operator()(const kestrova::db::TableInfo& t) const noexcept { return t.hash(); }
};
