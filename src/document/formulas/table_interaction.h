#pragma once
// The interactive table's geometry and navigation rules, without drawing: where the table's
// band sits on the editor's content column, which cell a move reaches, how a selection is
// kept inside a reshaped table. The GTK table view asks these so they are tested as tables.

#include <optional>
#include <string>
#include <string_view>

#include "document/formulas/table_model.h"

namespace kestrova::formulas {

// Gutters around the grid: row and column handles left and above, add strips right and below.
inline constexpr double kTableHandleGutter = 28;
inline constexpr double kTableAddStripGutter = 18;
inline constexpr double kTableContentColumn = 640;

struct TableBand {
    double leftInset = 0;
    double width = 0;
    friend bool operator==(const TableBand&, const TableBand&) = default;
};
// The band for an available width: centred on the 640 px column with its gutters outside it.
TableBand tableBand(double availableWidth);

enum class TableMoveDirection { left, right, up, down };

// The neighbour of a cell; left and right wrap to the row above or below when asked, up and
// down never do. None outside the table or at its edge.
std::optional<TableCellAddress> neighbourCell(TableCellAddress cell, TableMoveDirection direction,
                                              bool wrap, int rowCount, int columnCount);

// Every coordinate clamped into the table; none for a table without cells.
std::optional<TableCellRange> clampRange(const TableCellRange& range, int rowCount,
                                         int columnCount);

bool rangeContains(const TableCellRange& range, TableCellAddress cell);
bool rangeIsWholeRows(const TableCellRange& range, int columnCount);
bool rangeIsWholeColumns(const TableCellRange& range, int rowCount);

// The selection after a keyboard move: extended keeps the anchor; none when nothing moves.
std::optional<TableCellRange> movedSelection(const TableCellRange& selection,
                                             TableMoveDirection direction, bool extend, bool wrap,
                                             int rowCount, int columnCount);

// The cell style menu, in order: label and style name.
struct TableCellStyleChoice {
    const char* label;
    const char* blockType;
};
inline constexpr TableCellStyleChoice kTableCellStyleChoices[] = {
    {"Body", "paragraph"},    {"Header", "tableHeader"}, {"Heading 1", "header1"},
    {"Heading 2", "header2"}, {"Heading 3", "header3"},  {"Quote", "blockquote"},
    {"Code", "code"},
};
// The toolbar's short label of a cell style ("H2" for "header2").
std::string tableCellStyleLabel(std::string_view blockType);

// A dropped handle drag moves only when the target lies outside the dragged block's two ends.
bool handleDropMoves(int minIndex, int maxIndex, int target);

// The insertion index under a pointer coordinate: the first item whose middle lies past it,
// else the count. `middles` are the items' middles in order.
template <typename Range>
int dropIndexAt(double coordinate, const Range& middles) {
    int index = 0;
    for (double middle : middles) {
        if (middle > coordinate) {
            return index;
        }
        ++index;
    }
    return index;
}

}  // namespace kestrova::formulas
