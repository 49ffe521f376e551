// libFuzzer target over the table formula parser, evaluator, reference rewriting and the
// inline calculator. The input's first line is a formula placed in a small table whose other
// cells hold the following lines; the same text is also given to the calculator as a line with
// the other lines as the lines above it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/formulas/formula_reference_transform.h"
#include "document/formulas/inline_calculator_engine.h"
#include "document/formulas/table_formula_engine.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= input.size() && lines.size() < 6) {
        const std::size_t newline = input.find('\n', at);
        const std::size_t end = newline == std::string_view::npos ? input.size() : newline;
        lines.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    lines.resize(6);

    // A 2x3 table: every line is a cell, formula cells where the text starts with "=".
    formulas::TableFormulaGrid grid(2);
    for (int i = 0; i < 6; ++i) {
        formulas::TableFormulaCell cell{"c" + std::to_string(i), lines[i], std::nullopt};
        if (!lines[i].empty() && lines[i][0] == '=') {
            cell.formula = formulas::TableCellFormula{lines[i]};
        }
        grid[i / 3].push_back(cell);
    }
    formulas::TableFormulaEngine engine(grid, "fuzz");
    for (const auto& [id, value] : engine.values()) {
        (void)value.displayText();
    }
    auto swapped = grid[0][0];
    swapped.text = lines[1];
    swapped.formula = lines[1].empty() || lines[1][0] != '='
                          ? std::nullopt
                          : std::optional(formulas::TableCellFormula{lines[1]});
    engine.applyCellUpdates({swapped}, engine.revision());

    const formulas::FormulaReferenceTransformer transformer;
    using Axis = formulas::FormulaAxisTransform;
    const formulas::FormulaTableTransform changes[] = {
        {Axis::insertion(2, 1), Axis::identity(3)},
        {Axis::deletion(2, 1, 0), Axis::identity(3)},
        {Axis::identity(2), Axis::move(3, 2, 0, 3)},
    };
    for (const auto& change : changes) {
        try {
            (void)transformer.transformForTable(lines[0], change);
        } catch (const formulas::FormulaReferenceTransformException&) {
            // a refusal is a valid answer
        }
    }

    const std::vector<std::string> earlier(lines.begin() + 1, lines.end());
    (void)calculator::InlineCalculatorEngine::evaluate(earlier, lines[0], {});
    (void)calculator::InlineCalculatorEngine::evaluateExpression(
        lines[0], {{"x", 2}}, calculator::InlineCalculatorAngleMode::radians);
    return 0;
}
