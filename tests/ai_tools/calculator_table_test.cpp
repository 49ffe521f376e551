// Expression → result or message, over the calculator's rules: cleaning, tokens, grammar,
// percentages, exact and real values, dates, functions and their messages.
#include <gtest/gtest.h>

#include <string>

#include "features/ai/tools/ai_calculator.h"

namespace kestrova::ai {
namespace {

// Thursday 2026-12-17, the clock value of every row.
const DateTime kNow = DateTime::utcFrom(2026, 12, 17, 15, 30);

// One line of a table. The text is held as bare pointers, so a message put together in a
// std::string has to stay alive until runTable returns.
struct Row {
    const char* expression;
    const char* expected;  // the result text, or the whole message when `fails`
    // Defaults to false, so a row with two fields expects a result and only failing rows carry a
    // third.
    bool fails = false;
};

// Folds both endings into one string. The "ERR " prefix keeps a message from passing as a result,
// which matters because a result can be free text: value('abc') gives abc. Other exception types
// are not caught here, so gtest reports them as a failure of the test and the rest of its table
// does not run.
std::string outcome(const char* expression) {
    try {
        return AiCalculator::evaluate(expression, kNow).result;
    } catch (const AiCalculationException& e) {
        return std::string("ERR ") + e.what();
    }
}

// Puts the same prefix on the expected text of failing rows. EXPECT_EQ lets the table go on after
// a mismatch, and the expression is printed because the rows share one source line in the report.
void runTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const std::string expected = row.fails ? std::string("ERR ") + row.expected : row.expected;
        EXPECT_EQ(outcome(row.expression), expected) << "expression: " << row.expression;
    }
}

// Short mark for the third field of a failing row: F sets fails to true.
constexpr bool F = true;
const char* const kImplicit2Paren =
    "Write * between \"2\" and \"(\": the calculator does not multiply implicitly.";
// The message quotes the operator and the percentage from the input, so this constant fits only
// rows that add 15%; the row with a minus spells out its own text.
const char* const kPercentPlus =
    "A percentage after \"+\" is ambiguous. To change a value by a percentage write x * (1 + "
    "15%); to + the number itself write 0.15.";
const char* const kEmpty = "The expression is empty.";
const char* const kEndsEarly = "The expression ends where a number should be.";
// The 12.5 is fixed wording and not taken from the input: "$12" and "12 €" give the same message.
const char* const kCurrency = "Leave currency out of the expression: write 12.5, not $12.5.";
const char* const kEquals = "Give one expression to compute, without \"=\", \"<\", or \">\".";
const char* const kTooLarge = "A value in this calculation is too large to compute.";
// Holds for odd roots too: (-8) ** (1/3) is refused, while cbrt(-8) gives -2.
const char* const kNegPower = "A negative number to a fractional power is not a real number.";
const char* const kNotFinite = "The result is not a finite number.";
// Also the answer to 0 ** -1, which is 1/0.
const char* const kDiv0 = "Division by zero.";
const char* const kDateWhole = "a date needs a whole number.";
// Starts with a space because it is appended to a finished sentence. It follows the rows with too
// many arguments, where a decimal comma may have split a number, as in sqrt(1,5); pow(2) and
// gcd(4), which have too few, go without it.
const char* const kCommaHint =
    " If a comma is a thousands separator or a decimal comma, write the number without it, with "
    "a dot for decimals.";

// Spaces join digits only when they group thousands: "1 240" is 1240, while "12 34" is two numbers
// in a row. A comma separates arguments, so max(1,234.5) compares 1 with 234.5. Powers group from
// the right, 2 ** 3 ** 2 = 2 ** 9 = 512, and bind tighter than a leading minus, so -2 ** 2 is -4;
// the factorial does too, so -3! is -6.
TEST(CalculatorTable, CleaningTokensAndGrammar) {
    // Named locals rather than temporaries inside a helper: the rows keep only the c_str()
    // pointers, which must stay valid through the whole runTable call.
    const std::string sqrtTwo =
        std::string("sqrt takes one number; it got 2 arguments.") + kCommaHint;
    const std::string todayOne =
        std::string("today takes no arguments; it got 1 argument.") + kCommaHint;
    // Errors surface in reading order: "1/0 + )" reports the division by zero and not the stray
    // parenthesis after it. "2e" has no exponent digits, so e is read as a name and the
    // multiplication sign is missing. A trailing "=" or "= ?" is dropped, but "x = 5" is refused.
    // An invalid byte is shown as U+FFFD in the message. The name now works without parentheses
    // only; now() is an unknown function.
    runTable({
        {"1 + 2", "3"},
        {"2(3)", kImplicit2Paren, F},
        {"2 pi", "Write * between \"2\" and \"pi\": the calculator does not multiply implicitly.",
         F},
        {"(1)(2)", "Write * between \")\" and \"(\": the calculator does not multiply implicitly.",
         F},
        {"12 kg", "Unknown \"kg\" after 12. Leave units and currency out of the expression.", F},
        {"1 240", "1240"},
        {"1 240 000", "1240000"},
        {"1\u00A0240", "1240"},
        {"1\u202F240", "1240"},
        {"1 240.5",
         "Two numbers in a row: \"1 240.5\". Put an operator between them, and no spaces inside a "
         "number.",
         F},
        {"12 34",
         "Two numbers in a row: \"12 34\". Put an operator between them, and no spaces inside a "
         "number.",
         F},
        {"1 2",
         "Two numbers in a row: \"1 2\". Put an operator between them, and no spaces inside a "
         "number.",
         F},
        {"1,234.5",
         "A comma separates function arguments. Write numbers without thousands separators and "
         "with a dot for decimals: 1234.5, not 1,234.5 or 1234,5.",
         F},
        {"(1,5)",
         "A comma inside parentheses: write numbers without thousands separators and with a dot "
         "for decimals, like 1234.5.",
         F},
        {"max(1,234.5)", "234.5"},
        {"max(1; 3)", "3"},
        {"[2 + 3] * 2", "10"},
        {"\u221A16", "4"},
        {"\u221A(9)", "3"},
        {"\u221A 2.25", "1.5"},
        {"3 \u00D7 4", "12"},
        {"3 \u00B7 4", "12"},
        {"10 \u00F7 4", "2.5"},
        {"7 \u2212 2", "5"},
        {"7 \u2013 2", "5"},
        {"math.sqrt(16)", "4"},
        {"np.sqrt(16)", "4"},
        {"2\u03C0",
         "Write * between \"2\" and \"pi\": the calculator does not multiply implicitly.", F},
        {"\u201Cabc\u201D", "abc"},
        {"(2+3) = ?", "5"},
        {"2+3=", "5"},
        {"= ?", kEmpty, F},
        {"", kEmpty, F},
        {"   ", kEmpty, F},
        {"x = 5", kEquals, F},
        {"2 < 3", kEquals, F},
        {"$12", kCurrency, F},
        {"12 \u20AC", kCurrency, F},
        {"12 #", "Unexpected \"#\" in the expression.", F},
        {"12 \xFF", "Unexpected \"\uFFFD\" in the expression.", F},
        {"4 \u2030", "Unexpected \"\u2030\" in the expression.", F},
        {"'abc'", "abc"},
        {"\"abc\"", "abc"},
        {"'abc", "Unexpected \"'\" in the expression.", F},
        {"2 ** 3 ** 2", "512"},
        {"-2 ** 2", "-4"},
        {"2 ** -1", "0.5"},
        {"2 ^ 3", "8"},
        {"-3!", "-6"},
        {"5!", "120"},
        {"2 * -3", "-6"},
        {"--3", "3"},
        {"+-+3", "-3"},
        {"1e5", "100000"},
        {"2e", "Write * between \"2\" and \"e\": the calculator does not multiply implicitly.", F},
        {"1_000 + 1", "1001"},
        {"1. + .5", "1.5"},
        {"(1", "Missing \")\".", F},
        {"max(1, 2", "Missing \")\" after the arguments of max.", F},
        {"1)", "There is a \")\" without a matching \"(\".", F},
        {"1 +", kEndsEarly, F},
        {"* 2", "Unexpected \"*\" where a number should be.", F},
        {"(,)", "Unexpected \",\" where a number should be.", F},
        {"sqrt", "Write sqrt with parentheses: sqrt(x).", F},
        {"foo",
         "Unknown name \"foo\". Give its value in variables, or leave units and currency out of "
         "the expression.",
         F},
        {"today", "2026-12-17"},
        {"TODAY", "2026-12-17"},
        {"now", "2026-12-17"},
        {"today()", "2026-12-17"},
        {"now()",
         "Unknown function \"now\". Available: value, abs, round, floor, ceil, trunc, sqrt, cbrt, "
         "pow, exp, log, log10, log2, sin, cos, tan, asin, acos, atan, radians, degrees, min, max, "
         "sum, mean, median, factorial, comb, perm, gcd, lcm, today, date, days_between, "
         "days_until, add_days, add_weeks, add_months, add_years, weekday.",
         F},
        {"1/0 + )", kDiv0, F},
        {"3 2026-12-24",
         "Two numbers in a row: \"3 2026\". Put an operator between them, and no spaces inside a "
         "number.",
         F},
        {"sqrt(1,5)", sqrtTwo.c_str(), F},
        {"pow(2)", "pow takes a base and an exponent; it got 1 argument.", F},
        {"today(1)", todayOne.c_str(), F},
        {"((((((((((1))))))))))", "1"},
    });
}

// The % sign is modulo when a number or parenthesis follows and a percentage otherwise. So 50 % 8
// is 2, but 7 % -3 is 7% minus 3, 0.07 - 3 = -2.93, and 7 % (-3) is a modulo that takes the sign
// of the divisor, -2. Adding a bare percentage to 200 is refused as ambiguous, while 1 + 15% * 2
// is accepted and gives 1.3. Parentheses settle the meaning: 200 + (15%) is 200.15.
TEST(CalculatorTable, Percentages) {
    runTable({
        {"50 % 8", "2"},
        {"50%", "0.5"},
        {"50% * 8", "4"},
        {"50%%", "0.005"},
        {"7 % -3", "-2.93"},
        {"7 % (-3)", "-2"},
        {"200 + 15%", kPercentPlus, F},
        {"200 - 15%",
         "A percentage after \"-\" is ambiguous. To change a value by a percentage write x * (1 - "
         "15%); to - the number itself write 0.15.",
         F},
        {"200 * (1 + 15%)", "230"},
        {"200 * 15%", "30"},
        {"1 - 20%", "0.8"},
        {"100 + 15% * 2", kPercentPlus, F},
        {"100 + 2 * 15%", "100.3"},
        {"1 + 15% * 2", "1.3"},
        {"15% + 1", "1.15"},
        {"200 + (15%)", "200.15"},
        {"1 + -15%", "0.85"},
        {"200 + 15%!", "factorial needs a whole number.", F},
        {"200 + max(15%)", "200.15"},
    });
}

// Rational values stay exact until they are printed, so 1/3 * 3 is 1 and 0.1 + 0.2 is 0.3. Whole
// numbers print in full up to 30 digits: 2 ** 99 has 30, and 2 ** 100 has 31 and turns into 12
// significant digits with an exponent. Division with // rounds down, so -7 // 2 is -4, and %
// matches it: -7 % 3 is 2, as -7 = 3 * -3 + 2.
TEST(CalculatorTable, ExactAndRealValues) {
    // Size is checked at several points. 1e7001 is refused as a literal, 1e7000 is read but too
    // large as a value, and 1e6020 is the largest power of ten here that passes. The exponent
    // limit that stops 2 ** 20001 spares the bases 1 and -1, whose powers cannot grow. Irrational
    // values have a smaller range: sqrt(2) times 10 ** 400 is not finite.
    runTable({
        {"0.1 + 0.2", "0.3"},
        {"1/3 * 3", "1"},
        {"1/3", "0.333333333333"},
        {"-1/3", "-0.333333333333"},
        {"2/3", "0.666666666667"},
        {"10 ** 40", "1e+40"},
        {"2 ** 100", "1.26765060023e+30"},
        {"2 ** 99", "633825300114114700748351602688"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"1234567890123456789012345678901", "1.23456789012e+30"},
        {"1/1024", "0.0009765625"},
        {"1/8", "0.125"},
        {"-3/4", "-0.75"},
        {"1/2 ** 31", "4.65661287308e-10"},
        {"2 ** 20001", "The power is too large to compute.", F},
        {"1 ** 1000000", "1"},
        {"(-1) ** 1000001", "-1"},
        {"0 ** -1", kDiv0, F},
        {"0 ** 0", "1"},
        {"(4/9) ** 0.5", "0.666666666667"},
        {"(-8) ** 0.5", kNegPower, F},
        {"(-2) ** 0.5", kNegPower, F},
        {"(-8) ** (1/3)", kNegPower, F},
        {"(-8) ** 3", "-512"},
        {"2 ** 0.5", "1.41421356237"},
        {"1e7001", "\"1e7001\" is too large or too small.", F},
        {"1e99999999999999999999", "\"1e99999999999999999999\" is too large or too small.", F},
        {"1e7000", kTooLarge, F},
        {"1e6020", "1e+6020"},
        {"1e-6020", "1e-6020"},
        {"1e6021", kTooLarge, F},
        {"5 // 0", kDiv0, F},
        {"5 / 0", kDiv0, F},
        {"5 / 0.0", kDiv0, F},
        {"5 % 0", "Modulo by zero.", F},
        {"7 // 2", "3"},
        {"-7 // 2", "-4"},
        {"-7 % 3", "2"},
        {"7.5 % 2", "1.5"},
        {"pi", "3.14159265359"},
        {"-sqrt(2) * 0", "0"},
        {"sqrt(2) * 10 ** 40", "1.41421356237e+40"},
        {"1/7 * 10 ** -9", "1.42857142857e-10"},
        {"12345.678 * 10 ** 10", "123456780000000"},
        {"0.000123456789012", "0.000123456789012"},
        {"2.50e-3", "0.0025"},
        {"2 ** 0.5 * 10 ** 400", kNotFinite, F},
    });
}

// 2026-12-24 is read as one date, not as the subtraction that would give 1990. Days may be added
// from either side, but 1 minus a date is refused, and a date minus a date is a count of days: 24
// - 1 = 23. Quoted text becomes a date when the operation wants one, so 'abc' + 1 fails as a date
// and 'abc' * 2 as a number. The year 0099 stays as written and is not moved into another century.
TEST(CalculatorTable, Dates) {
    runTable({
        {"2026-03-01 - 1", "2026-02-28"},
        {"2026-12-24 + 7", "2026-12-31"},
        {"7 + 2026-12-24", "2026-12-31"},
        {"2026-12-24 - 2026-12-01", "23"},
        {"2026-12-24 * 2",
         "A date cannot be used in a product. Add or subtract days, or use days_between.", F},
        {"2026-12-24 + 2026-12-25",
         "A date cannot be used in a date. Add or subtract days, or use days_between.", F},
        {"2026-12-24 + 0.5", kDateWhole, F},
        {"2026-12-24 + 3650001", "That is too many days.", F},
        {"'2026-12-24' + 1", "2026-12-25"},
        {"'abc' + 1", "\"abc\" is not a date. Write dates as \"YYYY-MM-DD\", like \"2026-12-24\".",
         F},
        {"'abc' * 2", "\"abc\" is text, not a number. Dates are written \"YYYY-MM-DD\".", F},
        {"-(2026-12-24)",
         "A date cannot be used in a negation. Add or subtract days, or use days_between.", F},
        {"1 - 2026-12-24",
         "A date cannot be used in a subtraction. Add or subtract days, or use days_between.", F},
        {"2026-02-29",
         "\"2026-02-29\" is not a date. Write dates as \"YYYY-MM-DD\", like \"2026-12-24\".", F},
        {"2026-13-01",
         "\"2026-13-01\" is not a date. Write dates as \"YYYY-MM-DD\", like \"2026-12-24\".", F},
        {"2028-02-29", "2028-02-29"},
        {"0099-01-05", "0099-01-05"},
        {"2026-12-24 - today", "7"},
        {"today - 2026-12-24", "-7"},
    });
}

// Rounding works on the exact decimal with halves going away from zero: 1.005 to two places is
// 1.01, where a binary double, slightly below 1.005, would give 1. Some functions finish before
// they look at each argument: lcm(4, 0, 'x') is 0 although 'x' is no number, and min('x') returns
// its single value untouched. mean of a date fails in the division, not in the sum, as
// sum('2026-12-24', 7) is a date.
TEST(CalculatorTable, Functions) {
    // Month and year steps keep the day where they can and otherwise take the last day of the
    // month: 2026-01-31 plus one month is 02-28, and 02-29 in 2024. add_weeks by 1.5 would be 10.5
    // days and is refused. days_between counts from the first date to the second, so swapping them
    // turns 23 into -23. The message built in the four-argument date row is a temporary that lives
    // until this whole call ends, so its pointer stays valid.
    runTable({
        {"Sqrt(16)", "4"},
        {"SQRT(16)", "4"},
        {"ln(e)", "1"},
        {"avg(1, 2)", "1.5"},
        {"int(-2.7)", "-2"},
        {"fact(5)", "120"},
        {"choose(5, 2)", "10"},
        {"arctan(1) * 4", "3.14159265359"},
        {"foo(1)",
         "Unknown function \"foo\". Available: value, abs, round, floor, ceil, trunc, sqrt, cbrt, "
         "pow, exp, log, log10, log2, sin, cos, tan, asin, acos, atan, radians, degrees, min, max, "
         "sum, mean, median, factorial, comb, perm, gcd, lcm, today, date, days_between, "
         "days_until, add_days, add_weeks, add_months, add_years, weekday.",
         F},
        {"min(3, 1, 2)", "1"},
        {"max(1, 5, 3)", "5"},
        {"min('x')", "x"},
        {"min('x', 1)", "\"x\" is text, not a number. Dates are written \"YYYY-MM-DD\".", F},
        {"max(1, 2.5, 5/2)", "2.5"},
        {"median(5, 1, 3)", "3"},
        {"median(4, 1, 3, 2)", "2.5"},
        {"mean(1, 2, 2)", "1.66666666667"},
        {"sum('2026-12-24', 7)", "2026-12-31"},
        {"mean('2026-12-24')",
         "A date cannot be used in a division. Add or subtract days, or use days_between.", F},
        {"factorial(1000) / factorial(999)", "1000"},
        {"factorial(1000)", "4.02387260077e+2567"},
        {"factorial(1001)", "factorial is limited to numbers up to 1000.", F},
        {"factorial(-1)", "factorial needs a number of 0 or more.", F},
        {"factorial(2.5)", "factorial needs a whole number.", F},
        {"comb(5, 7)", "0"},
        {"perm(5, 7)", "0"},
        {"perm(5, 2)", "20"},
        {"comb(100000, 50000)", "The result is too large.", F},
        {"perm(100000, 50000)", "The result is too large.", F},
        {"gcd(12, -18)", "6"},
        {"gcd(0, 0)", "0"},
        {"lcm(4, 6)", "12"},
        {"lcm(4, 0, 'x')", "0"},
        {"gcd(4.5, 2)", "gcd needs a whole number.", F},
        {"gcd(2 ** 53, 2)", "The number in gcd is too large.", F},
        {"gcd(4)", "gcd takes two or more whole numbers; it got 1 argument.", F},
        {"round(2.5)", "3"},
        {"round(-2.5)", "-3"},
        {"round(1.005, 2)", "1.01"},
        {"round(2.675, 2)", "2.68"},
        {"round(1234, -2)", "1200"},
        {"floor(-1.5)", "-2"},
        {"ceil(-1.5)", "-1"},
        {"trunc(-1.5)", "-1"},
        {"round(pi, 4)", "3.1416"},
        {"round(1, 101)", "round takes at most 100 digits.", F},
        {"round(1, 2.5)", "round needs a whole number.", F},
        {"round('2026-12-24')",
         "\"2026-12-24\" is text, not a number. Dates are written \"YYYY-MM-DD\".", F},
        {"round(2026-12-24)",
         "A date cannot be used in round. Add or subtract days, or use days_between.", F},
        {"log(0)", "log needs a number above 0.", F},
        {"log(8, 1)", "The base of log must be above 0 and not 1.", F},
        {"log(8, -2)", "The base of log must be above 0 and not 1.", F},
        {"log(8, 2)", "3"},
        {"log2(8)", "3"},
        {"log10(1000)", "3"},
        {"log(81, 3)", "4"},
        {"log2(1)", "0"},
        {"log(10, 2)", "3.32192809489"},
        {"sqrt(-4)", "sqrt of a negative number is not a real number.", F},
        {"sqrt(2.25)", "1.5"},
        {"sqrt(8)", "2.82842712475"},
        {"cbrt(27)", "3"},
        {"cbrt(-8)", "-2"},
        {"asin(2)", kNotFinite, F},
        {"exp(1000)", kNotFinite, F},
        {"abs(-0.5)", "0.5"},
        {"abs(-sqrt(4.0))", "2"},
        {"degrees(pi)", "180"},
        {"date(2026, 2, 30)", "2026-2-30 is not a date.", F},
        {"date(2026, 12, 24)", "2026-12-24"},
        {"date(2026, 12)", "date takes \"YYYY-MM-DD\", or a year, a month, and a day.", F},
        {"date(2026.5, 1, 1)", "date needs a whole number.", F},
        {"date(2026, 1, 2, 3)",
         (std::string(
              "date takes \"YYYY-MM-DD\", or a year, a month, and a day; it got 4 arguments.") +
          kCommaHint)
             .c_str(),
         F},
        {"days_between('2026-12-01', '2026-12-24')", "23"},
        {"days_between('2026-12-24', '2026-12-01')", "-23"},
        {"days_until(today())", "0"},
        {"days_until('2026-12-24')", "7"},
        {"add_weeks('2026-12-24', 1.5)", kDateWhole, F},
        {"add_weeks('2026-12-24', 1)", "2026-12-31"},
        {"add_days('2026-12-24', '2026-12-25')",
         "A date cannot be used in a date. Add or subtract days, or use days_between.", F},
        {"add_months('2026-01-31', 1)", "2026-02-28"},
        {"add_months('2024-01-31', 1)", "2024-02-29"},
        {"add_years('2024-02-29', 1)", "2025-02-28"},
        {"add_months('2026-03-31', -1)", "2026-02-28"},
        {"add_years('2026-01-01', 2 ** 53)", "The number in add_years is too large.", F},
        {"add_years('2026-01-01', 2 ** 40)", "That is too many days.", F},
        {"weekday('2026-12-24')", "Thursday"},
        {"weekday(5)", "weekday needs a date, written \"YYYY-MM-DD\".", F},
        {"value('abc')", "abc"},
        {"float('2026-12-24')", "2026-12-24"},
    });
}

}  // namespace
}  // namespace kestrova::ai
