// Values, coercions, operators and the built-in functions, evaluated through small tables.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_test_support.h"

namespace kestrova::formulas {
namespace {

using testing::makeGrid;

// Evaluates `formula` in cell D1 of a one-row table whose A1..C1 hold the given texts.
FormulaValue eval(const std::string& formula, const std::string& a1 = "",
                  const std::string& b1 = "", const std::string& c1 = "") {
    // The grid is one row of four cells, which is why Z1 and A2 count as outside the table. An
    // input text that starts with an equals sign becomes a formula cell itself, which is how
    // errors are fed into A1.
    const TableFormulaEngine engine(makeGrid({{a1, b1, c1, formula}}), "t");
    return engine.valueFor("D1");
}

// One formula with its three input cells and the result it must show. An empty input makes an
// empty cell.
struct Case {
    const char* formula;
    const char* a1;
    const char* b1;
    const char* c1;
    const char* shown;    // the display text
    const char* message;  // the error message when an error is expected
};

// Comparisons rank numbers below text and text below booleans, and text ignores case. An empty
// cell equals both 0 and FALSE, and adds as 0. Arithmetic accepts text that is a number once
// trimmed, so " 2 " plus 1 is 3, while "2 apples" is an error.
TEST(FormulaValues, OperatorsFunctionsAndCoercions) {
    // Aggregates treat references and direct arguments differently. SUM(A1:C1) skips the cell
    // texts two and TRUE and gives 1, while SUM(1,"2",TRUE) converts its arguments and gives 4. A
    // unary plus makes A1 an ordinary value, so SUM(+A1) fails on text that SUM(A1) ignores. IF
    // does not let an error in the branch not taken through. ROUND(2.675,2) must give 2.68
    // although the nearest double lies just under 2.675, so rounding has to work on the decimal
    // form.
    const Case cases[] = {
        {"=1/0", "", "", "", "#DIV/0!", "Division by zero"},
        {"=0/0", "", "", "", "#DIV/0!", "Division by zero"},
        {"=2^1024", "", "", "", "#NUM!", "Nonfinite result"},
        {"=(-8)^(1/3)", "", "", "", "#NUM!", "Nonfinite result"},
        {"=A1=B1", "a", "A", "", "TRUE", ""},
        {"=A1>B1", "b", "A", "", "TRUE", ""},
        {"=1<A1", "x", "", "", "TRUE", ""},
        {"=A1<TRUE", "x", "", "", "TRUE", ""},
        {"=A1=0", "", "", "", "TRUE", ""},
        {"=A1=FALSE", "", "", "", "TRUE", ""},
        {"=A1+1", " 2 ", "", "", "3", ""},
        {"=A1+1", "2 apples", "", "", "#VALUE!", "Expected a number"},
        {"=A1+1", "", "", "", "1", ""},
        {"=A1", "", "", "", "", ""},
        {"=SUM(A1:C1)", "1", "two", "TRUE", "1", ""},
        {"=SUM(A1:C1)", " 2 ", "", "", "2", ""},
        {"=SUM(1,\"2\",TRUE)", "", "", "", "4", ""},
        {"=SUM(\"x\")", "", "", "", "#VALUE!", "Expected a number"},
        {"=COUNT(A1:C1,\"x\",5)", "1", "a", "", "2", ""},
        {"=COUNTA(A1:C1)", "1", "a", "", "2", ""},
        {"=COUNTA(A1)", "=1/0", "", "", "#DIV/0!", "Division by zero"},
        {"=AVERAGE(A1:B1)", "a", "b", "", "#DIV/0!", "AVERAGE has no numeric values"},
        {"=AVG(1,2)", "", "", "", "1.5", ""},
        {"=MIN(A1:B1)", "a", "b", "", "0", ""},
        {"=MAX(A1:C1)", "-3", "7", "x", "7", ""},
        {"=IF(1,7)", "", "", "", "7", ""},
        {"=IF(0,7)", "", "", "", "FALSE", ""},
        {"=IF(A1,1,2)", "maybe", "", "", "#VALUE!", "Expected a boolean condition"},
        {"=IF(A1,1,2)", "true", "", "", "1", ""},
        {"=IF(TRUE,1,1/0)", "", "", "", "1", ""},
        {"=IF(1)", "", "", "", "#VALUE!", "Wrong argument count for IF"},
        {"=ABS(1,2)", "", "", "", "#VALUE!", "Wrong argument count for ABS"},
        {"=FOO(1)", "", "", "", "#NAME?", "Unknown function FOO"},
        {"=foo", "", "", "", "#NAME?", "Unknown name FOO"},
        {"=ROUND(2.675,2)", "", "", "", "2.68", ""},
        {"=ROUND(-2.5,0)", "", "", "", "-3", ""},
        {"=ROUNDUP(1.01,1)", "", "", "", "1.1", ""},
        {"=ROUNDDOWN(-1.99,0)", "", "", "", "-1", ""},
        {"=ROUND(1234,-2)", "", "", "", "1200", ""},
        {"=ROUND(0.0001,2)", "", "", "", "0", ""},
        {"=ROUND(1.5,0.5)", "", "", "", "#NUM!",
         "ROUND digits must be an integer from -308 to 308"},
        {"=ROUND(1,309)", "", "", "", "#NUM!", "ROUND digits must be an integer from -308 to 308"},
        {"=SUM(A1)", "x", "", "", "0", ""},
        {"=SUM(+A1)", "x", "", "", "#VALUE!", "Expected a number"},
        {"=+TRUE", "", "", "", "1", ""},
        {"=SUM((A1,B1:C1))", "1", "2", "3", "6", ""},
        {"=SUM(A1:B1)+A1:B1", "1", "2", "", "#VALUE!", "A range cannot be used as a scalar"},
        {"=A1:B1", "1", "2", "", "#VALUE!", "A range cannot be used as a scalar"},
        {"=#DIV/0!", "", "", "", "#DIV/0!", "Explicit #DIV/0!"},
        {"=Z1", "", "", "", "#REF!", "Cell is outside this table"},
        {"=SUM(A1:A2)", "", "", "", "#REF!", "Range is outside this table"},
        {"=A1*2", "=1/0", "", "", "#DIV/0!", "Division by zero"},
        {"=1<2", "", "", "", "TRUE", ""},
        {"=\"x\"", "", "", "", "x", ""},
    };
    for (const Case& c : cases) {
        const FormulaValue v = eval(c.formula, c.a1, c.b1, c.c1);
        EXPECT_EQ(v.displayText(), c.shown)
            << c.formula << " with " << c.a1 << "|" << c.b1 << "|" << c.c1;
        // An empty message marks a row that expects an ordinary value. The assertion stops before
        // asError is called on something that is not an error.
        if (*c.message) {
            ASSERT_TRUE(v.isError()) << c.formula;
            EXPECT_EQ(v.asError().message, c.message) << c.formula;
        }
    }
}

TEST(FormulaValues, ErrorPositionsPointAtTheCulprit) {
    // Positions are zero-based and count the equals sign, so Z1 in =1+Z1 starts at 3. A division
    // by zero carries no position.
    EXPECT_EQ(eval("=1+Z1").asError().position, 3);
    EXPECT_EQ(eval("=1+FOO(2)").asError().position, 3);
    EXPECT_FALSE(eval("=1/0").asError().position.has_value());
    EXPECT_FALSE(eval("=1/0").asError().incomplete);
}

TEST(FormulaValues, EvaluationDepthLimit) {
    // Builds a sum of n ones. Each further +1 nests the expression one level deeper, so n sets the
    // depth.
    auto ones = [](int n) {
        std::string s = "=1";
        for (int i = 1; i < n; ++i) {
            s += "+1";
        }
        return s;
    };
    // Both sides of the limit are pinned: 128 ones still add up, and one more gives a limit error
    // instead of a number.
    EXPECT_EQ(eval(ones(128)).displayText(), "128");
    const FormulaValue over = eval(ones(129));
    ASSERT_TRUE(over.isError());
    EXPECT_EQ(over.asError().code, FormulaErrorCode::limit);
    EXPECT_EQ(over.asError().message, "Calculation limit exceeded");
}

TEST(FormulaValues, RangeCellLimitAndWorkBudget) {
    // A2:A100002 spans 100001 cells, and the loop below adds exactly that many rows, so the range
    // lies inside the table and only its size can be refused.
    TableFormulaGrid grid = makeGrid({{"=SUM(A2:A100002)"}});
    for (int r = 1; r <= 100001; ++r) {
        // These ids are not A1 addresses; the formula reaches the rows by their position in the
        // grid.
        grid.push_back({testing::makeCell("r" + std::to_string(r), "1")});
    }
    const TableFormulaEngine big(grid, "t");
    EXPECT_EQ(big.valueFor("A1").asError().message, "Calculation limit exceeded");
    // The same number of cells in a one-row table reports the bounds error, so bounds take
    // precedence over size.
    EXPECT_EQ(eval("=SUM(A1:A100001)").asError().message, "Range is outside this table");

    // Each range cell costs a step: two full 100000-cell sums exceed the shared budget.
    grid[0][0] = testing::makeCell("A1", "=SUM(A2:A100000)+SUM(A2:A100000)");
    // Each range now covers 99,999 cells, fewer than the one refused above. It is the two
    // together, 199,998 cells in one formula, that run out of steps.
    const TableFormulaEngine spent(grid, "t");
    EXPECT_EQ(spent.valueFor("A1").asError().code, FormulaErrorCode::limit);
}

TEST(FormulaValues, CellTextAndNumberDisplay) {
    // Blank text counts as empty, and spaces around a number are ignored, but text that is not a
    // number keeps its spaces.
    EXPECT_TRUE(FormulaValue::fromCellText("  ").isEmpty());
    EXPECT_EQ(FormulaValue::fromCellText(" 12 ").asNumber(), 12);
    for (const char* numeric : {"+3", "-.5", "1.", "2E3"}) {
        EXPECT_TRUE(FormulaValue::fromCellText(numeric).isNumber()) << numeric;
    }
    // Separators, percent and currency signs, hex and unfinished numbers stay text. So does 1e400,
    // which is too large for a double.
    for (const char* text : {"1,000", "12%", "$5", "0x10", "1e400", "1e", "."}) {
        EXPECT_TRUE(FormulaValue::fromCellText(text).isText()) << text;
    }
    EXPECT_EQ(FormulaValue::fromCellText(" a ").asText(), " a ");

    // Numbers show at most 15 significant digits, which turns 0.30000000000000004 into 0.3.
    // Exponents start at 1e15 and below 0.000001, and negative zero loses its sign. 0x1p-22 is
    // exactly 2.384185791015625e-7, a tie at the sixteenth digit, so it ends in 563.
    const std::pair<double, const char*> shown[] = {
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.5, "2.5"},
        {100, "100"},
        {1e21, "1e+21"},
        {1.23456789012345678e17, "1.23456789012346e+17"},
        {0.000001, "0.000001"},
        {0.0000001, "1e-7"},
        {-0.0, "0"},
        {-1.5, "-1.5"},
        {123456789012345, "123456789012345"},
        {1e15, "1e+15"},
        // exact ties at the 15th digit round up, with the carry moving the exponent
        {0x1p-22, "2.38418579101563e-7"},
        {1000000000000005, "1.00000000000001e+15"},
        {999999999999999.5, "1e+15"},
        {-1000000000000005, "-1.00000000000001e+15"},
    };
    for (const auto& [x, text] : shown) {
        EXPECT_EQ(formatFormulaNumber(x), text) << x;
    }
    // Rounding gives zero here, and its sign bit is checked because -0.0 == 0.0 would hide a
    // negative zero.
    EXPECT_EQ(std::signbit(roundDecimal(-0.001, 1, FormulaRounding::halfAwayFromZero)), false);
}

}  // namespace
}  // namespace kestrova::formulas
