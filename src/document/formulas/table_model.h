#pragma once
// What the program keeps on a table block beyond its rows of cells: the table's identity, the
// stored payload and its version, and per cell a block type, an alignment and a formula. Also
// the cell ranges the user selects and the small constructors of tables and cells. Every
// function returns new values; blocks are never changed in place.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/formulas/table_formula_engine.h"

namespace kestrova::formulas {

using thought_editor::AttributedText;
using thought_editor::Block;
using thought_editor::BlockPtr;
using thought_editor::Metadata;

inline constexpr const char* kTableIdentityKey = "kestrova.tableIdentity";
inline constexpr const char* kTablePayloadKey = "kestrova.tablePayload";
inline constexpr const char* kCellFormulaKey = "kestrova.tableFormula";
inline constexpr const char* kCellPayloadKey = "kestrova.tableCellPayload";

// The payload version this program writes and edits in full.
inline constexpr int kTablePayloadVersion = 2;

using TableRows = std::vector<std::vector<BlockPtr>>;

// Zero-based position of one cell.
struct TableCellAddress {
    int row = 0;
    int column = 0;
    friend bool operator==(const TableCellAddress&, const TableCellAddress&) = default;
};

// A rectangle of cells as the user selected it; the focus may lie above or left of the anchor.
struct TableCellRange {
    int anchorRow = 0;
    int anchorColumn = 0;
    int focusRow = 0;
    int focusColumn = 0;

    static TableCellRange cell(int row, int column) { return {row, column, row, column}; }
    int minRow() const { return std::min(anchorRow, focusRow); }
    int maxRow() const { return std::max(anchorRow, focusRow); }
    int minColumn() const { return std::min(anchorColumn, focusColumn); }
    int maxColumn() const { return std::max(anchorColumn, focusColumn); }
    int rowCount() const { return maxRow() - minRow() + 1; }
    int columnCount() const { return maxColumn() - minColumn() + 1; }
    friend bool operator==(const TableCellRange&, const TableCellRange&) = default;
};

enum class TableCellAlignment { left, center, right, justify };
std::string_view alignmentName(TableCellAlignment alignment);

// The stored identity when it is a non-blank string (kept as stored, spaces included), else
// the node id. Calculation sessions and editing sessions key on it.
std::string tableIdentity(const Block& table);
// The payload's integer "version" when above 2, else 2.
int tablePayloadVersion(const Block& table);
// False for tables written by a newer program: their formulas are shown as text, not edited.
bool tableSupportsFormulaSchema(const Block& table);

int tableRowCount(const Block& table);
int tableColumnCount(const Block& table);
// The table's cells as fresh row lists (the cells shared), for operations to change.
TableRows tableRowsOf(const Block& table);
// The table rebuilt from rows: same node id and metadata, cells re-typed to their row's default
// when they carry none of the cell block types.
BlockPtr tableWithRows(const Block& table, TableRows rows);

// The cell's "blockType" when it is a cell block type, else the default of its row.
std::string effectiveCellBlockType(const Block& cell, int row);

// The cell's formula, only while its source equals the cell's plain text.
std::optional<TableCellFormula> tableCellFormulaOf(const Block& cell);
// The cell metadata without its formula and without the kept "formula" and "inline" entries.
Metadata tableCellMetadataWithoutFormula(const Block& cell);
// A cell copy with new text and metadata (id kept).
BlockPtr cellWith(const Block& cell, AttributedText text, Metadata metadata);

// The engine's input: one cell per table cell, formula cells with their source as text.
TableFormulaGrid formulaCellGrid(const Block& table);
std::vector<std::vector<std::string>> tableCellIdGrid(const Block& table);

// The stored "text" of a cell: the escaped source of a formula, else the inline markdown.
std::string tableCellMarkdownText(const AttributedText& text,
                                  const std::optional<TableCellFormula>& formula);

struct TableCellOptions {
    std::string text;
    bool isHeader = false;
    std::optional<std::string> blockType;
    std::optional<TableCellAlignment> textAlign;

    static TableCellOptions header(std::string text) {
        TableCellOptions o;
        o.text = std::move(text);
        o.isHeader = true;
        return o;
    }
};
// A cell with a fresh id; "blockType" is the given one, else tableHeader/paragraph.
BlockPtr createTableCellNode(const TableCellOptions& options = {});
// A new table: a header row "Column 1".. and `dataRows` empty rows (each count at least 1).
BlockPtr createTableNode(int columns, int dataRows);

}  // namespace kestrova::formulas
