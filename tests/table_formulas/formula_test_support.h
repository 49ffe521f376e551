#pragma once
// Builds small tables for formula tests: cells written as text, "=" texts become formula cells.

#include <string>
#include <vector>

#include "document/formulas/table_formula_engine.h"

namespace kestrova::formulas::testing {

inline std::string cellName(std::size_t row, std::size_t column) {
    std::string letters;
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters + std::to_string(row + 1);
}

inline TableFormulaCell makeCell(const std::string& id, const std::string& text) {
    TableFormulaCell cell{id, text, std::nullopt};
    if (!text.empty() && text[0] == '=') {
        cell.formula = TableCellFormula{text};
    }
    return cell;
}

// Cells are named by their A1 address.
inline TableFormulaGrid makeGrid(const std::vector<std::vector<std::string>>& texts) {
    TableFormulaGrid grid;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        grid.emplace_back();
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            grid.back().push_back(makeCell(cellName(r, c), texts[r][c]));
        }
    }
    return grid;
}

}  // namespace kestrova::formulas::testing
