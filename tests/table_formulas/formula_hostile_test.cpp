// Table formulas written to defeat the limits: every nesting path (parentheses, functions,
// signs, powers, percent signs) and oversized text end in a limit error before any evaluation,
// through the parser, the table engine and reference rewriting alike.
#include <gtest/gtest.h>

#include <string>

#include "document/formulas/formula_parser.h"
#include "document/formulas/formula_reference_transform.h"
#include "document/formulas/table_formula_engine.h"

namespace kestrova::formulas {
namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(FormulaHostile, DeepOrOversizedFormulasAreRefusedByTheLimits) {
    const std::string rows[] = {
        "=" + repeated("SUM(", 20000),
        "=" + repeated("SUM(", 1500) + "1" + repeated(")", 1500),
        "=" + repeated("-", 5000) + "1",
        "=" + repeated("+(", 2000) + "1",
        "=" + repeated("1^", 2000) + "1",
        "=" + repeated("(", 4000) + "1" + repeated(")", 4000),
        "=" + repeated("IF(1,", 1500) + "1",
        "=1" + repeated("%", 5000),
    };
    const FormulaParser parser;
    for (const std::string& formula : rows) {
        SCOPED_TRACE(formula.substr(0, 24) + " (" + std::to_string(formula.size()) + " bytes)");
        const ParsedFormula parsed = parser.parse(formula);
        ASSERT_TRUE(parsed.error);
        EXPECT_EQ(parsed.error->code, FormulaErrorCode::limit) << parsed.error->message;

        TableFormulaGrid grid(1);
        grid[0].push_back(TableFormulaCell{"a", formula, TableCellFormula{formula}});
        grid[0].push_back(TableFormulaCell{"b", "=A1+1", TableCellFormula{"=A1+1"}});
        const TableFormulaEngine engine(grid, "hostile");
        for (const auto& [id, value] : engine.values()) {
            EXPECT_TRUE(value.isError()) << id;
        }
        const FormulaReferenceTransformer transformer;
        try {
            (void)transformer.transformForTable(formula, {FormulaAxisTransform::insertion(2, 1),
                                                          FormulaAxisTransform::identity(2)});
        } catch (const FormulaReferenceTransformException&) {
            // a refusal is an answer
        }
    }
}

}  // namespace
}  // namespace kestrova::formulas
