#pragma once
// The changes the program makes to a table as a whole block, as pure functions from a table to
// a new table with the same node id and metadata. Changes of shape rewrite the table's formulas
// and throw FormulaReferenceTransformException (changing nothing) when one cannot follow.

#include <stdexcept>
#include <string>

#include "document/formulas/table_model.h"

namespace kestrova::formulas {

// Making a formula in a table written by a newer program.
class TableSchemaUnsupported : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

inline constexpr const char* kFormulaSchemaUnsupportedMessage =
    "Formula conversion requires a supported table schema";

struct TableMoveResult {
    BlockPtr node;  // the very same node when nothing moved
    TableCellRange range;
};

enum class TableSelectionDeletionKind { clearedCells, deletedRows, deletedColumns, deletedTable };

struct TableSelectionDeletionResult {
    BlockPtr node;  // for a deleted table, the table as it was
    TableSelectionDeletionKind kind = TableSelectionDeletionKind::clearedCells;
};

// The cell's text and block type replaced. Editing a formula cell's source keeps it a formula
// cell; a text starting with "=" written into a text cell stays text.
BlockPtr tableWithCellText(const Block& table, const std::string& blockType, int column, int row,
                           const AttributedText& text);
// The cell made a formula cell of the text (which must begin with "=").
BlockPtr tableWithCellFormula(const Block& table, int column, int row, const AttributedText& text);
// The cell's formula dropped; its text stays.
BlockPtr tableWithoutCellFormula(const Block& table, int column, int row);
BlockPtr tableWithRowInserted(const Block& table, int index);
BlockPtr tableWithColumnInserted(const Block& table, int index);
// `target` is an insertion point counted in the order before the move.
TableMoveResult tableWithRowsMoved(const BlockPtr& table, const TableCellRange& range, int target);
TableMoveResult tableWithColumnsMoved(const BlockPtr& table, const TableCellRange& range,
                                      int target);
TableSelectionDeletionResult tableWithSelectionDeleted(const BlockPtr& table,
                                                       const TableCellRange& range);
BlockPtr tableWithClearedCells(const Block& table, const TableCellRange& range);
// Cells outside the table are skipped; left alignment removes "textAlign".
BlockPtr tableWithCellAlignment(const Block& table, TableCellAlignment alignment, int firstRow,
                                int lastRow, int firstColumn, int lastColumn);

}  // namespace kestrova::formulas
