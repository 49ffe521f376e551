/*
 * Turns a table block into a value for the view by way of the table_model readers, and gives
 * nothing for other kinds.
 */
#include "document/formulas/table_view_model.h"

namespace kestrova::formulas {

namespace {

// "createdAt" as stored: ISO-8601 text or milliseconds since the epoch; anything else is none.
std::optional<DateTime> createdAtOf(const Block& node) {
    auto it = node.metadata.find("createdAt");
    if (it == node.metadata.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return parseIso8601(it->get_ref<const std::string&>());
    }
    if (it->is_number_integer()) {
        return DateTime::tryFromMillis(it->get<std::int64_t>());
    }
    // A fractional number ends here too, even one that holds whole milliseconds.
    return std::nullopt;
}

}  // namespace

std::optional<TableComponentViewModel> tableComponentViewModel(const Block& node) {
    if (node.kind != thought_editor::BlockKind::Table) {
        return std::nullopt;
    }
    // Width, padding, opacity and selection keep their defaults here; rows copy the cell pointers,
    // not the cells.
    TableComponentViewModel model;
    model.nodeId = node.id;
    model.createdAt = createdAtOf(node);
    model.rows = tableRowsOf(node);
    model.tableIdentity = tableIdentity(node);
    model.formulasEditable = tableSupportsFormulaSchema(node);
    return model;
}

}  // namespace kestrova::formulas
