/*
 * Reads and rebuilds table blocks whose cells are shared pointers, so a change means copying a
 * block and swapping pointers in a row list. Formula handling rests on tableCellFormulaOf, which
 * decides per cell whether the stored source still counts; formulaCellGrid turns its answers into
 * engine input. An edit can take rows from tableRowsOf, put in cells from cellWith and finish in
 * tableWithRows, which settles block types by row index.
 */
#include "document/formulas/table_model.h"

#include "core/text/whitespace.h"
#include "document/block_queries.h"
#include "document/markdown_inline.h"

namespace kestrova::formulas {

std::string_view alignmentName(TableCellAlignment alignment) {
    switch (alignment) {
        case TableCellAlignment::left:
            return "left";
        case TableCellAlignment::center:
            return "center";
        case TableCellAlignment::right:
            return "right";
        case TableCellAlignment::justify:
            return "justify";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "left";
}

std::string tableIdentity(const Block& table) {
    auto it = table.metadata.find(kTableIdentityKey);
    if (it != table.metadata.end() && it->is_string()) {
        const auto& stored = it->get_ref<const std::string&>();
        // Trimming serves the blank test alone; two identities that differ in outer spaces stay
        // different.
        if (!text::trim(stored).empty()) {
            return stored;
        }
    }
    return table.id;
}

int tablePayloadVersion(const Block& table) {
    auto p = table.metadata.find(kTablePayloadKey);
    if (p != table.metadata.end() && p->is_object()) {
        auto v = p->find("version");
        if (v != p->end() && v->is_number_integer()) {
            // Unsigned JSON integers above the signed range are still "newer".
            if (v->is_number_unsigned() && v->get<unsigned long long>() > (1ULL << 30)) {
                return 1 << 30;
            }
            const long long n = v->get<long long>();
            if (n > kTablePayloadVersion) {
                // The cap keeps the narrowing to int in range: 5 gives 5, while 5000000000 gives
                // 1073741824. Versions of 2 or less, negative ones included, fall through to the
                // default.
                return static_cast<int>(std::min<long long>(n, 1 << 30));
            }
        }
    }
    return kTablePayloadVersion;
}

bool tableSupportsFormulaSchema(const Block& table) {
    // The version is at least 2 here, so only exactly 2 passes. The literal 3 is one above
    // kTablePayloadVersion and has to move with it, or current tables would lose formula editing.
    return tablePayloadVersion(table) < 3;
}

int tableRowCount(const Block& table) {
    return static_cast<int>(table.rows.size());
}

int tableColumnCount(const Block& table) {
    // The first row speaks for the table; rows of another length are not noticed.
    return table.rows.empty() ? 0 : static_cast<int>(table.rows.front().size());
}

TableRows tableRowsOf(const Block& table) {
    return table.rows;
}

// Every pointer in `rows` must be set, since each cell is dereferenced.
BlockPtr tableWithRows(const Block& table, TableRows rows) {
    auto b = std::make_shared<Block>(table);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (auto& cell : rows[r]) {
            const std::string type = effectiveCellBlockType(*cell, static_cast<int>(r));
            if (cell->blockType() != type) {
                // The cell may be shared with the old table, so the type goes on a copy and only
                // this list's pointer changes. Cells that already carry the right type stay
                // shared.
                auto c = std::make_shared<Block>(*cell);
                c->metadata["blockType"] = type;
                cell = std::move(c);
            }
        }
    }
    b->rows = std::move(rows);
    return b;
}

std::string effectiveCellBlockType(const Block& cell, int row) {
    // Row 0 is the header row, so a cell without a type of its own can change type when its row
    // moves to or from the top.
    return thought_editor::tableCellBlockType(cell, row == 0);
}

std::optional<TableCellFormula> tableCellFormulaOf(const Block& cell) {
    auto it = cell.metadata.find(kCellFormulaKey);
    if (it == cell.metadata.end() || !it->is_string()) {
        return std::nullopt;
    }
    const auto& source = it->get_ref<const std::string&>();
    // Comparing with the text drops a formula that was typed over: a stored "=A1+1" under the text
    // "=A1+2" gives none. The stale entry stays in the metadata, only unread.
    if (source.empty() || source.front() != '=' || source != cell.text.toUtf8()) {
        return std::nullopt;
    }
    return TableCellFormula{source};
}

Metadata tableCellMetadataWithoutFormula(const Block& cell) {
    Metadata m = cell.metadata;
    m.erase(kCellFormulaKey);
    auto p = m.find(kCellPayloadKey);
    // Other payload entries survive, and a payload that is not an object is left as it was.
    if (p != m.end() && p->is_object()) {
        p->erase("formula");
        p->erase("inline");
    }
    return m;
}

BlockPtr cellWith(const Block& cell, AttributedText text, Metadata metadata) {
    auto c = std::make_shared<Block>(cell);
    c->text = std::move(text);
    // Replaces the metadata whole, so the caller passes everything to keep, "blockType" and
    // alignment included.
    c->metadata = std::move(metadata);
    return c;
}

TableFormulaGrid formulaCellGrid(const Block& table) {
    TableFormulaGrid grid;
    grid.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        auto& out = grid.emplace_back();
        out.reserve(row.size());
        for (const auto& cell : row) {
            if (auto formula = tableCellFormulaOf(*cell)) {
                // Copied first, because the push below moves the formula out.
                std::string source = formula->source;
                out.push_back({cell->id, std::move(source), std::move(formula)});
            } else {
                out.push_back({cell->id, cell->text.toUtf8(), std::nullopt});
            }
        }
    }
    return grid;
}

// Same shape as formulaCellGrid, uneven rows included, so one row and column pair addresses both.
std::vector<std::vector<std::string>> tableCellIdGrid(const Block& table) {
    std::vector<std::vector<std::string>> ids;
    ids.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        auto& out = ids.emplace_back();
        out.reserve(row.size());
        for (const auto& cell : row) {
            out.push_back(cell->id);
        }
    }
    return ids;
}

std::string tableCellMarkdownText(const AttributedText& text,
                                  const std::optional<TableCellFormula>& formula) {
    if (formula) {
        // The escaped set covers operators such as * and <, which markdown would otherwise take
        // for markup. Styles in `text` play no part here.
        return thought_editor::escapeMarkdownChars(formula->source, "\\*_[]`<>");
    }
    return thought_editor::inlineMarkdown(text);
}

BlockPtr createTableCellNode(const TableCellOptions& options) {
    auto cell = std::make_shared<Block>();
    cell->id = thought_editor::newNodeId();
    cell->kind = thought_editor::BlockKind::Paragraph;
    cell->text = AttributedText::fromUtf8(options.text);
    // An explicit type wins over isHeader.
    cell->metadata["blockType"] = options.blockType  ? *options.blockType
                                  : options.isHeader ? "tableHeader"
                                                     : "paragraph";
    if (options.textAlign) {
        cell->metadata["textAlign"] = std::string(alignmentName(*options.textAlign));
    }
    return cell;
}

BlockPtr createTableNode(int columns, int dataRows) {
    columns = std::max(columns, 1);
    dataRows = std::max(dataRows, 1);
    auto table = std::make_shared<Block>();
    table->id = thought_editor::newNodeId();
    table->kind = thought_editor::BlockKind::Table;
    // A reference into table->rows: the data rows added below may reallocate the vector, so it
    // must not be used after the header loop.
    auto& header = table->rows.emplace_back();
    for (int c = 0; c < columns; ++c) {
        header.push_back(
            createTableCellNode(TableCellOptions::header("Column " + std::to_string(c + 1))));
    }
    for (int r = 0; r < dataRows; ++r) {
        auto& row = table->rows.emplace_back();
        for (int c = 0; c < columns; ++c) {
            row.push_back(createTableCellNode());
        }
    }
    // Columns 3 and dataRows 2 give three rows of three cells. No metadata is set, so the identity
    // is the node id and the version the default.
    return table;
}

}  // namespace kestrova::formulas
