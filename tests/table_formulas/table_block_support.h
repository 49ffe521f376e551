#pragma once
// Builds table blocks for the table tests: texts starting with "=" become formula cells, cells
// are named by their A1 address, and tables read back as a grid of texts.

#include <string>
#include <vector>

#include "document/formulas/table_model.h"
#include "formula_test_support.h"

namespace kestrova::formulas::testing {

inline BlockPtr makeTableCell(const std::string& id, const std::string& text,
                              const std::string& blockType = "paragraph") {
    auto cell = std::make_shared<Block>();
    cell->id = id;
    cell->text = AttributedText::fromUtf8(text);
    cell->metadata["blockType"] = blockType;
    if (!text.empty() && text.front() == '=') {
        cell->metadata[kCellFormulaKey] = text;
    }
    return cell;
}

// Row 0 is the header row. `prefix` keeps cell ids of several tables apart.
inline BlockPtr makeTable(const std::vector<std::vector<std::string>>& texts,
                          const std::string& nodeId = "table", const std::string& prefix = "") {
    auto table = std::make_shared<Block>();
    table->id = nodeId;
    table->kind = thought_editor::BlockKind::Table;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        auto& row = table->rows.emplace_back();
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            row.push_back(makeTableCell(prefix + cellName(r, c), texts[r][c],
                                        r == 0 ? "tableHeader" : "paragraph"));
        }
    }
    return table;
}

inline BlockPtr withIdentity(const BlockPtr& table, const std::string& identity) {
    auto copy = std::make_shared<Block>(*table);
    copy->metadata[kTableIdentityKey] = identity;
    return copy;
}

inline std::vector<std::vector<std::string>> texts(const Block& table) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : table.rows) {
        auto& r = out.emplace_back();
        for (const auto& cell : row) {
            r.push_back(cell->text.toUtf8());
        }
    }
    return out;
}

// A cell's text replaced, keeping it a formula cell exactly when the text starts with "=".
inline BlockPtr withCellText(const Block& table, int row, int column, const std::string& text) {
    auto copy = std::make_shared<Block>(table);
    const auto& old = *copy->rows[row][column];
    auto cell = makeTableCell(old.id, text, old.blockType());
    copy->rows[row][column] = cell;
    return copy;
}

}  // namespace kestrova::formulas::testing
