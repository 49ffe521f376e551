// Which tables a write touched, and how: the unit of change notification for watched queries.
// An update may also name the rows and the columns it wrote, so a watcher of other rows or other
// columns is left alone; a write that names neither may have changed any row and any column.
// A delete on a referenced table also counts as a write on the tables that declare a reference
// to it (cascade: a delete there, repeated through its own dependents; set null: an update).
// A write may also be signed by its writer (`Session::signWrites`), so the writer's own watch,
// which already knows what it wrote, need not read it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::db {

// `unknown` is a write announced without a kind; it propagates like a delete.
enum class UpdateKind { insert, update, remove, unknown };

struct TableUpdate {
    std::string table{};
    UpdateKind kind = UpdateKind::unknown;
    // The rows written, by row id, ascending; empty: any row.
    std::vector<std::int64_t> rowIds{};
    // The columns written, ascending; empty: any column.
    std::vector<std::string> columns{};
    // Who signed the write (`newWriterId`); 0: unsigned.
    std::uint64_t writer = 0;
    friend bool operator==(const TableUpdate&, const TableUpdate&) = default;
};

// A writer id no other caller in this process gets (never 0).
std::uint64_t newWriterId();

// Whether `update` may have changed one of `columns` (none given: every column counts).
bool writesAnyOf(const TableUpdate& update, const std::vector<std::string>& columns);

// A declared reference: `table`.`column` refers to `target` with a delete rule.
struct TableReference {
    std::string table{};
    std::string target{};
    bool cascade = false;  // ON DELETE CASCADE
    bool setNull = false;  // ON DELETE SET NULL
};

// `updates` plus everything they announce along `references`, each (table, kind) once, in the
// order found. Updates of one table, kind and writer merge: their rows and columns join, and one
// that names no rows (or no columns) makes the merged update name none. What a delete announces
// along a reference carries the delete's writer.
std::vector<TableUpdate> propagateUpdates(const std::vector<TableUpdate>& updates,
                                          const std::vector<TableReference>& references);

}  // namespace kestrova::db
