/*
 * Pure functions for the table's layout and cell navigation: they keep no state and take the
 * table's size as arguments. Ranges have an anchor and a focus corner in either order, so tests on
 * them use the minimum and maximum. Moves that lead nowhere return no value instead of the old
 * position.
 */
#include "document/formulas/table_interaction.h"

#include <algorithm>
#include <cmath>

namespace kestrova::formulas {

TableBand tableBand(double availableWidth) {
    // A width that is infinite or not a number is handed back as it is, with no inset, since
    // centring cannot be computed from it.
    if (!std::isfinite(availableWidth)) {
        return {0, availableWidth};
    }
    const double w = availableWidth;
    // At 800 the side margin is 80, so the band runs from 80 - 28 = 52 to 80 + 640 + 18 = 738 and
    // is 686 wide. At 600 there is no margin and the limits make the band fill the full width.
    const double side = std::max(0.0, (w - kTableContentColumn) / 2);
    const double left = std::max(0.0, side - kTableHandleGutter);
    const double right =
        std::min(w, side + std::min(w, kTableContentColumn) + kTableAddStripGutter);
    return {left, right - left};
}

std::optional<TableCellAddress> neighbourCell(TableCellAddress cell, TableMoveDirection direction,
                                              bool wrap, int rowCount, int columnCount) {
    // A start cell outside the table has no neighbour, so the cases below check only the edge they
    // move towards.
    if (rowCount <= 0 || columnCount <= 0 || cell.row < 0 || cell.row >= rowCount ||
        cell.column < 0 || cell.column >= columnCount) {
        return std::nullopt;
    }
    switch (direction) {
        case TableMoveDirection::left:
            if (cell.column >= 1) {
                return TableCellAddress{cell.row, cell.column - 1};
            }
            // In a table of three columns, left from row 2, column 0 goes to row 1, column 2. The
            // first cell has no row above, so even wrapping ends there.
            if (wrap && cell.row > 0) {
                return TableCellAddress{cell.row - 1, columnCount - 1};
            }
            return std::nullopt;
        case TableMoveDirection::right:
            if (cell.column < columnCount - 1) {
                return TableCellAddress{cell.row, cell.column + 1};
            }
            if (wrap && cell.row < rowCount - 1) {
                return TableCellAddress{cell.row + 1, 0};
            }
            return std::nullopt;
        case TableMoveDirection::up:
            if (cell.row >= 1) {
                return TableCellAddress{cell.row - 1, cell.column};
            }
            return std::nullopt;
        case TableMoveDirection::down:
            if (cell.row < rowCount - 1) {
                return TableCellAddress{cell.row + 1, cell.column};
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TableCellRange> clampRange(const TableCellRange& range, int rowCount,
                                         int columnCount) {
    // Must come first: std::clamp is undefined when the upper bound, here the count minus one, is
    // below zero.
    if (rowCount <= 0 || columnCount <= 0) {
        return std::nullopt;
    }
    auto row = [&](int r) { return std::clamp(r, 0, rowCount - 1); };
    auto column = [&](int c) { return std::clamp(c, 0, columnCount - 1); };
    // Corners are clamped one by one, which keeps anchor and focus in their roles. With 3 rows, a
    // range over rows 5 to 7 shrinks to row 2.
    return TableCellRange{row(range.anchorRow), column(range.anchorColumn), row(range.focusRow),
                          column(range.focusColumn)};
}

bool rangeContains(const TableCellRange& range, TableCellAddress cell) {
    return cell.row >= range.minRow() && cell.row <= range.maxRow() &&
           cell.column >= range.minColumn() && cell.column <= range.maxColumn();
}

// Only the columns matter, so in a table with one column a range inside it always counts as whole
// rows.
bool rangeIsWholeRows(const TableCellRange& range, int columnCount) {
    return columnCount > 0 && range.minColumn() == 0 && range.maxColumn() == columnCount - 1;
}

bool rangeIsWholeColumns(const TableCellRange& range, int rowCount) {
    return rowCount > 0 && range.minRow() == 0 && range.maxRow() == rowCount - 1;
}

std::optional<TableCellRange> movedSelection(const TableCellRange& selection,
                                             TableMoveDirection direction, bool extend, bool wrap,
                                             int rowCount, int columnCount) {
    // The focus is what moves. From anchor (0, 0) and focus (1, 1), moving right in three columns
    // gives (0, 0) to (1, 2) when extending, otherwise just cell (1, 2).
    const auto target = neighbourCell({selection.focusRow, selection.focusColumn}, direction, wrap,
                                      rowCount, columnCount);
    if (!target) {
        return std::nullopt;
    }
    if (extend) {
        return TableCellRange{selection.anchorRow, selection.anchorColumn, target->row,
                              target->column};
    }
    return TableCellRange::cell(target->row, target->column);
}

std::string tableCellStyleLabel(std::string_view blockType) {
    if (blockType == "tableHeader") {
        return "Header";
    }
    // The length test makes reading index 6 valid and leaves one digit after "header". "header2"
    // gives "H2", while "header7" falls through to "Body", as "paragraph" does.
    if (blockType.size() == 7 && blockType.starts_with("header") && blockType[6] >= '1' &&
        blockType[6] <= '6') {
        return std::string("H") + blockType[6];
    }
    if (blockType == "blockquote") {
        return "Quote";
    }
    if (blockType == "code") {
        return "Code";
    }
    return "Body";
}

bool handleDropMoves(int minIndex, int maxIndex, int target) {
    // The target is a gap between items, counted before the move. For a dragged block 2 to 4, gaps
    // 2 and 5 touch its own ends, so dropping there changes nothing.
    return target != minIndex && target != maxIndex + 1;
}

}  // namespace kestrova::formulas
