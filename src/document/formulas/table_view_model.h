#pragma once
// What the table component is built from: the node's rows and identity, whether formulas can
// be edited in it, and the common fields every block view carries (layout sets the width and
// padding, the editor the selection). Values only; copies share the immutable cells.

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/date_time.h"
#include "document/formulas/table_model.h"

namespace kestrova::formulas {

struct TableEdgeInsets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    friend bool operator==(const TableEdgeInsets&, const TableEdgeInsets&) = default;
};

struct TableComponentViewModel {
    std::string nodeId;
    std::optional<DateTime> createdAt;
    std::optional<double> maxWidth;
    TableEdgeInsets padding;
    double opacity = 1.0;
    std::optional<thought_editor::DocumentSelection> selection;
    std::uint32_t selectionColor = 0;  // ARGB; transparent until the editor selects
    TableRows rows;
    std::string tableIdentity;
    bool formulasEditable = true;
};

// The view model of a table block; nothing for any other block.
std::optional<TableComponentViewModel> tableComponentViewModel(const Block& node);

}  // namespace kestrova::formulas
