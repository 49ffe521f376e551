// Which tables a write touched, and how: the unit of change notification for watched queries.
// A delete on a referenced table also counts as a write on the tables that declare a reference
// to it (cascade: a delete there, repeated through its own dependents; set null: an update).
#pragma once

#include <string>
#include <vector>

namespace kestrova::db {

// `unknown` is a write announced without a kind; it propagates like a delete.
enum class UpdateKind { insert, update, remove, unknown };

struct TableUpdate {
    std::string table{};
    UpdateKind kind = UpdateKind::unknown;
    friend bool operator==(const TableUpdate&, const TableUpdate&) = default;
};

// A declared reference: `table`.`column` refers to `target` with a delete rule.
struct TableReference {
    std::string table{};
    std::string target{};
    bool cascade = false;  // ON DELETE CASCADE
    bool setNull = false;  // ON DELETE SET NULL
};

// `updates` plus everything they announce along `references`, each (table, kind) once, in the
// order found.
std::vector<TableUpdate> propagateUpdates(const std::vector<TableUpdate>& updates,
                                          const std::vector<TableReference>& references);

}  // namespace kestrova::db
