/*
 * Builds the edited version of a table for each table command and leaves the given node as it was.
 * A command checks its indices, copies the grid of cell pointers, replaces or shifts cells in the
 * copy and makes a new table from it. Edits that keep the shape finish with tableWithRows. Edits
 * that insert, move or delete rows or columns go through tableWithFormulasTransformed, which is
 * told how each axis changed, with the row axis first and counts and positions taken from the old
 * table.
 */
#include "document/formulas/table_commands.h"

#include <algorithm>

#include "document/block_queries.h"
#include "document/formulas/table_formula_rewrite.h"

namespace kestrova::formulas {

namespace {

// The row is tested before it is used as an index, and the column is measured against that row's
// own width.
void requireCell(const Block& table, int column, int row) {
    if (row < 0 || row >= tableRowCount(table) || column < 0 ||
        column >= static_cast<int>(table.rows[row].size())) {
        throw std::out_of_range("Cell lies outside the table");
    }
}

void requireRange(const Block& table, const TableCellRange& range) {
    if (range.minRow() < 0 || range.maxRow() >= tableRowCount(table) || range.minColumn() < 0 ||
        range.maxColumn() >= tableColumnCount(table)) {
        throw std::out_of_range("Range lies outside the table");
    }
}

// Nothing when the key is missing, is not a string or names no known alignment. The type test has
// to come first, because get_ref throws on a value of another type.
std::optional<TableCellAlignment> alignmentOf(const Block& cell) {
    auto it = cell.metadata.find("textAlign");
    if (it == cell.metadata.end() || !it->is_string()) {
        return std::nullopt;
    }
    for (auto a : {TableCellAlignment::left, TableCellAlignment::center, TableCellAlignment::right,
                   TableCellAlignment::justify}) {
        if (it->get_ref<const std::string&>() == alignmentName(a)) {
            return a;
        }
    }
    return std::nullopt;
}

// A new body cell styled after a neighbour: its cell block type (paragraph by default) and
// its alignment (left by default), so new cells always carry an alignment.
BlockPtr cellLike(const Block& templateCell) {
    TableCellOptions options;
    options.blockType =
        thought_editor::blockAttributionName(templateCell.blockType()).value_or("paragraph");
    options.textAlign = alignmentOf(templateCell).value_or(TableCellAlignment::left);
    return createTableCellNode(options);
}

// Expects a position that requireCell has accepted, as it indexes without a check. The other cells
// are carried over as the same nodes.
BlockPtr replaceCell(const Block& table, int column, int row, BlockPtr cell) {
    TableRows rows = tableRowsOf(table);
    rows[row][column] = std::move(cell);
    return tableWithRows(table, std::move(rows));
}

// Puts `moved` back into `remaining` at the insertion point `target` (old order); the place.
int insertionPlace(int target, int first, int last, int remaining) {
    // Taking the block out shifts every later place down by its size. Moving rows 1 to 2 of five
    // to target 5 leaves three rows, and 5 - 2 = 3 puts them at the end. A target before the block
    // needs no shift, and one beyond either end is clamped.
    const int count = last - first + 1;
    return std::clamp(target > last + 1 ? target - count : target, 0, remaining);
}

}  // namespace

// Compares the characters alone, so a change of styling keeps the cell's formula. New characters
// drop it, unless the cell already had a formula and the new text starts with "=", in which case
// that text becomes the formula. Typing "=A1" into a cell without a formula thus stores plain
// text; tableWithCellFormula is the way to make it one.
BlockPtr tableWithCellText(const Block& table, const std::string& blockType, int column, int row,
                           const AttributedText& text) {
    requireCell(table, column, row);
    const Block& cell = *table.rows[row][column];
    const bool changed = text.text != cell.text.text;
    Metadata metadata = changed ? tableCellMetadataWithoutFormula(cell) : cell.metadata;
    metadata["blockType"] = blockType;
    if (changed && tableCellFormulaOf(cell) && text.text.starts_with(u"=")) {
        metadata[kCellFormulaKey] = text.toUtf8();
    }
    return replaceCell(table, column, row, cellWith(cell, text, std::move(metadata)));
}

// Refuses a table whose schema does not support formulas before it looks at the position. The cell
// keeps the text as given, while the metadata takes the source from the created formula.
BlockPtr tableWithCellFormula(const Block& table, int column, int row, const AttributedText& text) {
    if (!tableSupportsFormulaSchema(table)) {
        throw TableSchemaUnsupported(kFormulaSchemaUnsupportedMessage);
    }
    requireCell(table, column, row);
    const Block& cell = *table.rows[row][column];
    const auto formula = TableCellFormula::create(text.toUtf8());
    Metadata metadata = tableCellMetadataWithoutFormula(cell);
    metadata[kCellFormulaKey] = formula.source;
    return replaceCell(table, column, row, cellWith(cell, text, std::move(metadata)));
}

// The text stays as it is, so the cell goes on showing what it held, now as plain content.
BlockPtr tableWithoutCellFormula(const Block& table, int column, int row) {
    requireCell(table, column, row);
    const Block& cell = *table.rows[row][column];
    return replaceCell(table, column, row,
                       cellWith(cell, cell.text, tableCellMetadataWithoutFormula(cell)));
}

BlockPtr tableWithRowInserted(const Block& table, int index) {
    const int rowCount = tableRowCount(table);
    const int columnCount = tableColumnCount(table);
    // The index is a gap between rows, so rowCount itself is allowed and appends. A table without
    // rows is refused because there is no row to copy the style from.
    if (rowCount == 0 || index < 0 || index > rowCount) {
        throw std::out_of_range("Row index lies outside the table");
    }
    // Row 0 is the header, so the first body row serves as the model when there is one.
    const auto& templateRow = table.rows[rowCount >= 2 ? 1 : 0];
    std::vector<BlockPtr> row;
    for (const auto& cell : templateRow) {
        row.push_back(cellLike(*cell));
    }
    TableRows rows = tableRowsOf(table);
    rows.insert(rows.begin() + index, std::move(row));
    return tableWithFormulasTransformed(table, std::move(rows),
                                        {FormulaAxisTransform::insertion(rowCount, index),
                                         FormulaAxisTransform::identity(columnCount)});
}

BlockPtr tableWithColumnInserted(const Block& table, int index) {
    const int rowCount = tableRowCount(table);
    const int columnCount = tableColumnCount(table);
    if (columnCount == 0 || index < 0 || index > columnCount) {
        throw std::out_of_range("Column index lies outside the table");
    }
    // The model is the column left of the gap. At index 0 there is none, and the clamp from -1 to
    // 0 picks the column that is about to move right.
    const int templateColumn = std::clamp(index - 1, 0, columnCount - 1);
    TableRows rows = tableRowsOf(table);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The new cell is made before the insertion, while templateColumn still counts in the old
        // order. The header text counts from one: index 2 gives "Column 3".
        BlockPtr cell = r == 0 ? createTableCellNode(TableCellOptions::header(
                                     "Column " + std::to_string(index + 1)))
                               : cellLike(*rows[r][templateColumn]);
        rows[r].insert(rows[r].begin() + index, std::move(cell));
    }
    return tableWithFormulasTransformed(table, std::move(rows),
                                        {FormulaAxisTransform::identity(rowCount),
                                         FormulaAxisTransform::insertion(columnCount, index)});
}

// The target is a gap in the old row order, and the returned range tells where the moved rows now
// lie, so a selection can follow them. Rows 1 to 2 of five moved to target 5 come back as rows 3
// to 4. A target outside the table is clamped, while a range outside it throws.
TableMoveResult tableWithRowsMoved(const BlockPtr& table, const TableCellRange& range, int target) {
    requireRange(*table, range);
    const int first = range.minRow();
    const int last = range.maxRow();
    const int count = last - first + 1;
    // A gap at either edge of the block or inside it changes nothing, so the same node comes back
    // and no formula is rewritten.
    if (first <= target && target <= last + 1) {
        return {table, range};
    }
    const int rowCount = tableRowCount(*table);
    TableRows rows = tableRowsOf(*table);
    // The rows are copied out first, since erasing them ends their place in the grid.
    TableRows moved(rows.begin() + first, rows.begin() + last + 1);
    rows.erase(rows.begin() + first, rows.begin() + last + 1);
    const int place = insertionPlace(target, first, last, static_cast<int>(rows.size()));
    rows.insert(rows.begin() + place, moved.begin(), moved.end());
    // The transform gets the target in the old order, not `place`, which already allows for the
    // removed rows.
    auto node = tableWithFormulasTransformed(
        *table, std::move(rows),
        {FormulaAxisTransform::move(rowCount, count, first, std::clamp(target, 0, rowCount)),
         FormulaAxisTransform::identity(tableColumnCount(*table))});
    return {node, {place, range.minColumn(), place + count - 1, range.maxColumn()}};
}

// Mirrors tableWithRowsMoved on the other axis, with the cells of every row shifted alike. Moving
// column 0 of three to target 3 gives place 2.
TableMoveResult tableWithColumnsMoved(const BlockPtr& table, const TableCellRange& range,
                                      int target) {
    requireRange(*table, range);
    const int first = range.minColumn();
    const int last = range.maxColumn();
    const int count = last - first + 1;
    if (first <= target && target <= last + 1) {
        return {table, range};
    }
    const int columnCount = tableColumnCount(*table);
    TableRows rows = tableRowsOf(*table);
    // Set anew in each row from what remains of it. The range check guarantees at least one row,
    // so the returned range rests on a computed place.
    int place = 0;
    for (auto& row : rows) {
        std::vector<BlockPtr> moved(row.begin() + first, row.begin() + last + 1);
        row.erase(row.begin() + first, row.begin() + last + 1);
        place = insertionPlace(target, first, last, static_cast<int>(row.size()));
        row.insert(row.begin() + place, moved.begin(), moved.end());
    }
    auto node = tableWithFormulasTransformed(
        *table, std::move(rows),
        {FormulaAxisTransform::identity(tableRowCount(*table)),
         FormulaAxisTransform::move(columnCount, count, first,
                                    std::clamp(target, 0, columnCount))});
    return {node, {range.minRow(), place, range.maxRow(), place + count - 1}};
}

// Deletes rows when the range spans the full width, deletes columns when it spans the full height,
// and otherwise clears the cells. A range over the whole table is cleared too, so the table is
// never left without rows or columns. In a table of one column and several rows a single cell
// already spans the width, so its row is deleted.
TableSelectionDeletionResult tableWithSelectionDeleted(const BlockPtr& table,
                                                       const TableCellRange& range) {
    requireRange(*table, range);
    const int rowCount = tableRowCount(*table);
    const int columnCount = tableColumnCount(*table);
    const bool allRows = range.minRow() == 0 && range.maxRow() == rowCount - 1;
    const bool allColumns = range.minColumn() == 0 && range.maxColumn() == columnCount - 1;
    TableRows rows = tableRowsOf(*table);
    if (allColumns && !allRows) {
        rows.erase(rows.begin() + range.minRow(), rows.begin() + range.maxRow() + 1);
        return {tableWithFormulasTransformed(
                    *table, std::move(rows),
                    {FormulaAxisTransform::deletion(rowCount, range.rowCount(), range.minRow()),
                     FormulaAxisTransform::identity(columnCount)}),
                TableSelectionDeletionKind::deletedRows};
    }
    if (allRows && !allColumns) {
        for (auto& row : rows) {
            row.erase(row.begin() + range.minColumn(), row.begin() + range.maxColumn() + 1);
        }
        return {tableWithFormulasTransformed(
                    *table, std::move(rows),
                    {FormulaAxisTransform::identity(rowCount),
                     FormulaAxisTransform::deletion(columnCount, range.columnCount(),
                                                    range.minColumn())}),
                TableSelectionDeletionKind::deletedColumns};
    }
    return {tableWithClearedCells(*table, range), TableSelectionDeletionKind::clearedCells};
}

// The formula goes together with the text, while the remaining metadata, such as the alignment,
// stays. The shape does not change, so formulas in other cells need no rewriting.
BlockPtr tableWithClearedCells(const Block& table, const TableCellRange& range) {
    requireRange(table, range);
    TableRows rows = tableRowsOf(table);
    for (int r = range.minRow(); r <= range.maxRow(); ++r) {
        for (int c = range.minColumn(); c <= range.maxColumn(); ++c) {
            const Block& cell = *rows[r][c];
            rows[r][c] = cellWith(cell, AttributedText(), tableCellMetadataWithoutFormula(cell));
        }
    }
    return tableWithRows(table, std::move(rows));
}

// Cuts the range down to the cells that exist instead of throwing, so bounds below zero or past
// the end are accepted and a range wholly outside changes no cell. Text and formula are carried
// over.
BlockPtr tableWithCellAlignment(const Block& table, TableCellAlignment alignment, int firstRow,
                                int lastRow, int firstColumn, int lastColumn) {
    TableRows rows = tableRowsOf(table);
    const int rowCount = static_cast<int>(rows.size());
    for (int r = std::max(firstRow, 0); r <= lastRow && r < rowCount; ++r) {
        const int width = static_cast<int>(rows[r].size());
        for (int c = std::max(firstColumn, 0); c <= lastColumn && c < width; ++c) {
            const Block& cell = *rows[r][c];
            Metadata metadata = cell.metadata;
            // Left is stored as the absence of the key, which cellLike reads back as left.
            if (alignment == TableCellAlignment::left) {
                metadata.erase("textAlign");
            } else {
                metadata["textAlign"] = std::string(alignmentName(alignment));
            }
            rows[r][c] = cellWith(cell, cell.text, std::move(metadata));
        }
    }
    return tableWithRows(table, std::move(rows));
}

}  // namespace kestrova::formulas
