// The inline calculator: expression values, number formats, and line answers with variables,
// equations, units and currencies.
#include <gtest/gtest.h>

#include <cmath>

#include "document/formulas/inline_calculator_engine.h"

namespace kestrova::calculator {
namespace {

using Mode = InlineCalculatorAngleMode;

// Checks the calculator from the inside out: single expressions first, then the text of numbers,
// then whole lines with the lines above them, and last the helpers that split and look up their
// parts. Most checks run a table of inputs through one static engine function and name the failing
// input in the message. This helper serves the expression tests and defaults to degrees and no
// variables, so a table needs just the text. An empty optional means no value, which the tests
// keep apart from a value of zero.
std::optional<double> calc(const std::string& text, Mode mode = Mode::degrees,
                           CalculatorVariables vars = {}) {
    return InlineCalculatorEngine::evaluateExpression(text, vars, mode);
}

TEST(InlineCalculatorExpression, Values) {
    // Unary minus binds tighter than a power, so "-2^2" is (-2)^2 = 4, and powers group from the
    // right, so "2^3^2" is 2^9 = 512. A percent sign divides what stands before it by 100 and can
    // repeat: "50%%" is 0.5 / 100 = 0.005.
    const std::pair<const char*, double> cases[] = {
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"7/2", 3.5},
        {"-2^2", 4},
        {"2^3^2", 512},
        {"2^-1", 0.5},
        {"2*-3", -6},
        {"2pi", 6.283185307179586},
        {"2\xCF\x80", 6.283185307179586},
        {"3(4+5)", 27},
        {"2 sqrt(16)", 8},
        {"(1+2)(3+4)", 21},
        {"50%", 0.5},
        {"200*10%", 20},
        {"-50%", -0.5},
        {"50%%", 0.005},
        {"sin(90)", 1},
        {"asin(1)", 90},
        {"ln(e)", 1},
        {"cbrt(-27)", -3},
        {"max(2, 7)", 7},
        {".5", 0.5},
        {"5.", 5},
        {"PI", 3.141592653589793},
        {"Pi", 3.141592653589793},
        {"SIN(0)", 0},
        {"Sqrt(9)", 3},
        {"3 \xC3\x97 4 \xC3\xB7 2", 6},
        {"round(-2.5)", -3},
        {"pow(2,10)", 1024},
        {"log(1000)", 2.9999999999999996},
        {"log10(1000)", 2.9999999999999996},
    };
    for (const auto& [text, expected] : cases) {
        const auto v = calc(text);
        // An assertion rather than an expectation, because the next line dereferences the
        // optional.
        ASSERT_TRUE(v.has_value()) << text;
        // EXPECT_DOUBLE_EQ allows four units in the last place, so an exact 3 would also pass for
        // log(1000).
        EXPECT_DOUBLE_EQ(*v, expected) << text;
    }
    // In degrees this would be the sine of about 1.57 degrees, roughly 0.027, so the result shows
    // that the mode is used.
    EXPECT_DOUBLE_EQ(*calc("sin(pi/2)", Mode::radians), 1);
    EXPECT_DOUBLE_EQ(*calc("3x", Mode::degrees, {{"x", 2}}), 6);
    // The variable is stored as "x" and read as "X": names ignore case.
    EXPECT_DOUBLE_EQ(*calc("X^2", Mode::degrees, {{"x", 2}}), 4);
    // Zero and minus zero compare equal, so the sign bit is read instead. A plain comparison would
    // return the first argument in both calls, which is the wrong zero each time.
    EXPECT_TRUE(std::signbit(*calc("min(0, -0)")));
    EXPECT_FALSE(std::signbit(*calc("max(-0, 0)")));
}

TEST(InlineCalculatorExpression, NoValue) {
    // A number directly after another value is refused ("2 3", "(2)3"), although "2pi" and
    // "3(4+5)" multiply. There is no exponent notation, so "1e5" has no value. Results that are
    // infinite or undefined, such as 1/0 and sqrt(-1), give no value either.
    for (const char* text :
         {"(2)3", "2 3", "max(2)", "sqrt(1, 2)", "foo(2)", "1/0", "0/0", "sqrt(-1)", "tanh(1000)",
          "1e5", ".", "1.2.3", "pi(2)", "", "2+", "(1", "x", "2 $ 3"}) {
        EXPECT_FALSE(calc(text).has_value()) << text;
    }
    // Deep nesting is refused instead of exhausting the stack.
    EXPECT_FALSE(calc(std::string(100000, '(') + "1" + std::string(100000, ')')).has_value());
    // Signs nest without any bracket, so they need the depth limit too.
    EXPECT_FALSE(calc(std::string(100000, '-') + "1").has_value());
    // Fifty levels must still work, which keeps the limit from being set too low.
    EXPECT_TRUE(calc(std::string(50, '(') + "1" + std::string(50, ')')).has_value());
}

TEST(InlineCalculatorFormat, Numbers) {
    // Plain notation runs from 0.000001 to just under 10000000000, with at most ten decimals.
    // Outside that range there are six decimals and an exponent without padding, "e-7" and not
    // "e-07". 1.0/2048 is exactly 0.00048828125, a tie at the tenth decimal, and goes up to ...13
    // where rounding half to even would give ...12. Rounding 9.9999999e20 carries into the
    // exponent and gives 1.000000e+21.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.0 / 3, "0.3333333333"},
        {0.1 + 0.2, "0.3"},
        {2.5, "2.5"},
        {1234, "1234"},
        {-0.000001, "-0.000001"},
        {9999999999, "9999999999"},
        {10000000000, "1.000000e+10"},
        {0.000001, "0.000001"},
        {0.00000099, "9.900000e-7"},
        {1.2345678e10, "1.234568e+10"},
        {0.0000005, "5.000000e-7"},
        {1.0 / 2048, "0.0004882813"},
        {2.9999999999999996, "3"},
        {9.9999999e20, "1.000000e+21"},
    };
    for (const auto& [x, text] : cases) {
        EXPECT_EQ(formatCalculatorNumber(x), text) << x;
    }
    EXPECT_EQ(formatConvertedAmount(1.5e30), "1.5e+30");
    EXPECT_EQ(formatConvertedAmount(1e30), "1e+30");
    EXPECT_EQ(formatConvertedAmount(2.5), "2.5");
    EXPECT_EQ(formatConvertedAmount(3.0), "3");
    // With an explicit number of decimals the zeros stay, unlike 3.0 above.
    EXPECT_EQ(formatConvertedAmount(12, 3), "12.000");
    // An amount that rounds to zero loses its minus sign.
    EXPECT_EQ(formatConvertedAmount(-0.001), "0");
    EXPECT_EQ(trimTrailingZeros("3.10"), "3.1");
    EXPECT_EQ(trimTrailingZeros("5.00"), "5");
    // Zeros go only after a decimal point, and the point goes with them; the zeros of the whole
    // number stay, as in "100" below.
    EXPECT_EQ(trimTrailingZeros("1000000000.0000000000"), "1000000000");
    EXPECT_EQ(trimTrailingZeros("100"), "100");
}

// One line of a note with the lines above it and the expected answer; value and key are not
// compared when display is empty.
struct LineCase {
    std::vector<std::string> earlier;
    const char* line;
    const char* display;  // "" for no answer
    const char* value;
    // The kind of answer, the part of the line that was used, and the result. A line that already
    // ends in "=" has no arrow: "expr:2+3=5".
    const char* key;
};

TEST(InlineCalculatorLine, Answers) {
    // Numbers alone and bare variable names get no answer, but "pi" does. The currency rows depend
    // on the built-in rates: 50 EUR giving 54 USD means 1.08 USD per EUR, and 100 / 1.08 = 92.59.
    const LineCase cases[] = {
        {{}, "2+3", " = 5", "5", "expr:2+3->5"},
        {{}, "Total: 2 + 3", " = 5", "5", "expr:2 + 3->5"},
        {{}, "12", "", "", ""},
        {{}, "-3.5 %", "", "", ""},
        {{}, "pi", " = 3.1415926536", "3.1415926536", "expr:pi->3.1415926536"},
        {{}, "e", "", "", ""},
        {{}, "e e", "", "", ""},
        {{}, "x = 5", "", "", ""},
        {{"x = 5", "y = x * 2"}, "y + 1", " = 11", "11", "expr:y + 1->11"},
        {{"x = 5", "y = x * 2"}, "y", "", "", ""},
        {{}, "2+3 =", "5", "5", "expr:2+3=5"},
        {{}, "2+3 = ", "5", "5", "expr:2+3=5"},
        {{"x = 5"}, "x =", "", "", ""},
        {{}, "2*x + 1 = 7", " x = 3", "x = 3", "eq:2*x + 1=7->x = 3"},
        {{}, "x^2 = 16", " x = 4", "x = 4", "eq:x^2=16->x = 4"},
        {{}, "2+2 = 4", "", "", ""},
        {{"a = 5"}, "a*b = 20", " b = 4", "b = 4", "eq:a*b=20->b = 4"},
        {{}, "x + y = 3", " y = 3", "y = 3", "eq:+ y=3->y = 3"},
        {{}, "5 km in mi", " = 3.11 mi", "3.11 mi", "unit:5 km in mi->3.11 mi"},
        {{}, "10 cm to inches", " = 3.937 in", "3.937 in", "unit:10 cm to inches->3.937 in"},
        {{},
         "100 F to C",
         " = 37.78 \xC2\xB0"
         "C",
         "37.78 \xC2\xB0"
         "C",
         "unit:100 F to C->37.78 \xC2\xB0"
         "C"},
        {{}, "0 c in k", " = 273.15 K", "273.15 K", "unit:0 c in k->273.15 K"},
        {{}, "60 mph to kmh", " = 96.56 km/h", "96.56 km/h", "unit:60 mph to kmh->96.56 km/h"},
        {{},
         "1 acre in m2",
         " = 4046.86 m\xC2\xB2",
         "4046.86 m\xC2\xB2",
         "unit:1 acre in m2->4046.86 m\xC2\xB2"},
        {{}, "5 kg in m", "", "", ""},
        {{}, "100 USD in EUR", " = 92.59 EUR", "92.59 EUR", "fx:100 USD in EUR->92.59 EUR"},
        {{},
         "\xE2\x82\xAC"
         "50 to USD",
         " = 54 USD",
         "54 USD",
         "fx:\xE2\x82\xAC"
         "50 to USD->54 USD"},
        {{},
         "100 dollars in yen",
         " = 14925.37 JPY",
         "14925.37 JPY",
         "fx:100 dollars in yen->14925.37 JPY"},
        {{}, "10 pounds to kg", " = 4.54 kg", "4.54 kg", "unit:10 pounds to kg->4.54 kg"},
        {{}, "I ran 5 km in mi", " = 3.11 mi", "3.11 mi", "unit:5 km in mi->3.11 mi"},
        {{}, "", "", "", ""},
        {{}, "just some prose", "", "", ""},
        {{"r = 2"}, "pi r^2", " = 12.5663706144", "12.5663706144", "expr:pi r^2->12.5663706144"},
    };
    for (const LineCase& c : cases) {
        const auto r = InlineCalculatorEngine::evaluate(c.earlier, c.line, {});
        if (!*c.display) {
            EXPECT_FALSE(r.has_value()) << c.line << " gave " << (r ? r->displayText : "");
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.line;
        EXPECT_EQ(r->displayText, c.display) << c.line;
        EXPECT_EQ(r->valueText, c.value) << c.line;
        EXPECT_EQ(r->key, c.key) << c.line;
    }
    // The label is dropped from the expression, not just from the key.
    const auto total = InlineCalculatorEngine::evaluate({}, "Total: 2 + 3", {});
    EXPECT_EQ(total->expression, "2 + 3");
}

TEST(InlineCalculatorLine, SettingsSwitchConversionsOff) {
    InlineCalculatorSettings noUnits;
    noUnits.enableUnitConversion = false;
    EXPECT_FALSE(InlineCalculatorEngine::evaluate({}, "5 km in mi", noUnits).has_value());
    InlineCalculatorSettings noCurrency;
    noCurrency.enableCurrencyConversion = false;
    EXPECT_FALSE(InlineCalculatorEngine::evaluate({}, "100 USD in EUR", noCurrency).has_value());
    InlineCalculatorSettings radians;
    radians.angleMode = InlineCalculatorAngleMode::radians;
    EXPECT_EQ(InlineCalculatorEngine::evaluate({}, "cos(pi)", radians)->valueText, "-1");
    // Broken UTF-8 from a paste is answered as if repaired, never a crash.
    EXPECT_EQ(InlineCalculatorEngine::evaluate({"\xFF x = 1"}, "\xC3 2+2", {})->valueText, "4");
}

TEST(InlineCalculatorLine, Helpers) {
    using Split = std::optional<std::pair<std::string, std::string>>;
    EXPECT_EQ(InlineCalculatorEngine::splitAmountAndUnit("5km"), (Split{{"5", "km"}}));
    EXPECT_EQ(InlineCalculatorEngine::splitAmountAndUnit("(2+3) km"), (Split{{"(2+3)", "km"}}));
    EXPECT_EQ(InlineCalculatorEngine::splitAmountAndUnit("5 km/h"), (Split{{"5", "km/h"}}));
    // Only the last word counts as the unit, so "sq" stays with the amount.
    EXPECT_EQ(InlineCalculatorEngine::splitAmountAndUnit("5 sq ft"), (Split{{"5 sq", "ft"}}));
    EXPECT_EQ(InlineCalculatorEngine::splitAmountAndUnit("  "), Split{});
    EXPECT_EQ(InlineCalculatorEngine::normalizeUnitKey("km/h"), "kmh");
    EXPECT_EQ(InlineCalculatorEngine::normalizeUnitKey("\xC2\xB0"
                                                       "C"),
              "c");
    EXPECT_EQ(InlineCalculatorEngine::normalizeUnitKey("Sq Ft"), "sqft");
    for (const char* currency : {"usd", "Euro", "dollars", "\xE2\x82\xAC", "cad$"}) {
        EXPECT_TRUE(InlineCalculatorEngine::resolveCurrency(currency).has_value()) << currency;
    }
    EXPECT_FALSE(InlineCalculatorEngine::resolveCurrency("kg").has_value());
    // Candidates run from the whole line to its last word, so the longest part that calculates, "2
    // + 3", is met before "+ 3" and "3".
    EXPECT_EQ(InlineCalculatorEngine::candidateExpressions("Total: 2 + 3"),
              (std::vector<std::string>{"Total: 2 + 3", "2 + 3", "+ 3", "3"}));
    // Leading ideographic space before a CJK word shares its first UTF-8 byte.
    EXPECT_EQ(InlineCalculatorEngine::candidateExpressions("\xE3\x80\x80\xE3\x81\x82 1"),
              (std::vector<std::string>{"\xE3\x81\x82 1", "\xE3\x81\x82 1", "1"}));
    // "A = 4" replaces "a" because names ignore case, but b keeps 3 * 2 = 6: values are computed
    // in line order and not updated later. A line without a value, like 1/0, adds no variable.
    const auto vars =
        InlineCalculatorEngine::collectVariables({"a = 3", "b = a * 2", "bad = 1/0", "A = 4"}, {});
    EXPECT_EQ(vars, (CalculatorVariables{{"a", 4}, {"b", 6}}));
}

}  // namespace
}  // namespace kestrova::calculator
