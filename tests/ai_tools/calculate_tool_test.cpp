// The calculate handler: argument checks, variables, the expression written back, and the keys
// of the result map (rounding note, fraction, weekday).
#include <gtest/gtest.h>

#include <string>

#include "features/ai/tools/ai_calculate_tools.h"
#include "features/ai/tools/ai_calculator.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// One minute before midnight UTC, so day arithmetic that let the time of day in would show up in
// the today() rows below.
const DateTime kNow = DateTime::utcFrom(2026, 12, 17, 23, 59);

// Builds a new tool for each call, so no state passes from one call to the next and today() is
// fixed. The arguments go through by reference, which the deeply nested case below relies on: a
// copy here would recurse through the whole tree.
Json call(const Json& arguments) {
    return AiCalculateTools(kNow).calculate(arguments);
}

// The full map expected for a refusal: not ok, but recoverable, with the message under the same
// "result" key that holds the value on success.
Json failure(const std::string& message) {
    return Json{{"ok", false}, {"recoverable", true}, {"result", message}};
}

// Comparing dump() text of an ordered_json pins the order of the keys as well as their values. The
// optional keys follow the value: 10/3 is rounded and has a fraction, sqrt(2) is rounded but has
// none, and a date result adds its weekday.
TEST(CalculateTool, SuccessMapsKeepKeyOrderAndOptionalKeys) {
    EXPECT_EQ(call({{"expression", "subtotal * (1 + vat)"},
                    {"variables", {{"subtotal", 1240.5}, {"vat", 0.25}}}})
                  .dump(),
              R"j({"ok":true,"expression":"1240.5 * (1 + 0.25)","result":"1550.625"})j");
    EXPECT_EQ(call({{"expression", "10/3"}}).dump(),
              R"j({"ok":true,"expression":"10/3","result":"3.33333333333",)j"
              R"j("rounded_to":"12 significant digits","fraction":"10/3"})j");
    EXPECT_EQ(call({{"expression", "sqrt(2)"}}).dump(),
              R"j({"ok":true,"expression":"sqrt(2)","result":"1.41421356237",)j"
              R"j("rounded_to":"12 significant digits"})j");
    EXPECT_EQ(call({{"expression", "add_days('2026-12-24', 7)"}}).dump(),
              R"j({"ok":true,"expression":"add_days('2026-12-24', 7)","result":"2026-12-31",)j"
              R"j("weekday":"Thursday"})j");
    // Indexing a missing key of a non-const JSON object yields null, so this row shows that a
    // weekday name as result brings no weekday key of its own.
    EXPECT_EQ(call({{"expression", "weekday('2026-12-24')"}})["weekday"], nullptr);
    EXPECT_EQ(call({{"expression", "(1240.5 + 89) * 1.25 = ?"}}).dump(),
              R"j({"ok":true,"expression":"(1240.5 + 89) * 1.25","result":"1661.875"})j");
    // The expression is written back after cleaning: the multiplication sign becomes * and the
    // trailing "= ?" is gone.
    EXPECT_EQ(call({{"expression", "3 \u00D7 4 = ?"}})["expression"], "3 * 4");
    EXPECT_EQ(call({{"expression", "x"}, {"variables", {{"x", "2026-12-24"}}}}).dump(),
              R"j({"ok":true,"expression":"\"2026-12-24\"","result":"2026-12-24",)j"
              R"j("weekday":"Thursday"})j");
    // A negative value is put in parentheses when it replaces its name; without them the text
    // would read "1240.5 - -3".
    EXPECT_EQ(call({{"expression", "price - discount"},
                    {"variables", {{"price", 1240.5}, {"discount", -3}}}})["expression"],
              "1240.5 - (-3)");
    // Counted from 2026-12-17: 24 - 17 gives 7, and the first of the month gives 1 - 17 = -16.
    EXPECT_EQ(call({{"expression", "2026-12-24 - today()"}})["result"], "7");
    EXPECT_EQ(call({{"expression", "2026-12-01 - today()"}})["result"], "-16");
}

// Rounded means that the printed text is not the exact value. 10 ** 40 prints as 1e+40 and loses
// nothing, while 2 ** 100 has 31 digits and is cut to 12. A fraction needs more than rounding: 2
// ** 100 is whole, 2 ** 0.5 is irrational, and 1/3 * 10 ** 20 gets none although 1/3 does.
TEST(CalculateTool, RoundedFlagAndFractionFollowTheExactValue) {
    struct Case {
        const char* expression;
        bool rounded;
        const char* fraction;  // nullptr: none
    };
    const Case cases[] = {
        {"1/3", true, "1/3"},           {"-1/3", true, "-1/3"},
        {"0.1 + 0.2", false, nullptr},  {"10 ** 40", false, nullptr},
        {"2 ** 100", true, nullptr},    {"1/2 ** 31", true, "1/2147483648"},
        {"2 ** 0.5", true, nullptr},    {"0.5 * sqrt(1.0)", false, nullptr},
        {"mean(1, 2, 2)", true, "5/3"}, {"1/3 * 10 ** 20", true, nullptr},
    };
    for (const Case& c : cases) {
        const AiCalculation r = AiCalculator::evaluate(c.expression, kNow);
        EXPECT_EQ(r.rounded, c.rounded) << c.expression;
        // A null fraction is turned into "none" on both sides, so a missing fraction compares as
        // text and a null pointer is never read as a string.
        EXPECT_EQ(r.fraction.value_or("none"), c.fraction ? c.fraction : "none") << c.expression;
    }
}

TEST(CalculateTool, RefusedArgumentsAreRecoverableFailures) {
    const Json give = failure("Give the expression to compute.");
    EXPECT_EQ(call({{"expression", "  "}}), give);
    EXPECT_EQ(call({{"expression", 12}}), give);
    EXPECT_EQ(call(Json::object()), give);
    EXPECT_EQ(call({{"expression", "1+1"}, {"variables", Json::array({1})}}),
              failure("variables is an object of names and numbers, like {\"price\": 1240.5}."));
    // A null variables value counts as no variables, unlike the array above, which is refused.
    EXPECT_EQ(call({{"expression", "1+1"}, {"variables", nullptr}})["result"], "2");
    EXPECT_EQ(call({{"expression", "12 kg"}}),
              failure("Unknown \"kg\" after 12. Leave units and currency out of the expression."));
    // Once kg is a known variable, the same text is no longer a stray unit but a missing operator,
    // so the message changes.
    EXPECT_EQ(call({{"expression", "12 kg"}, {"variables", {{"kg", 2}}}})["result"],
              "Write * between \"12\" and \"kg\": the calculator does not multiply implicitly.");
}

// Names are trimmed before use, so "x" and " x" are the same variable and the later value, 2,
// wins. Built-in names are reserved in any case ("PI", "Today"), yet "Price" and "price" stay two
// variables. Text values may carry thousands commas or underscores, but not a space with a decimal
// comma. 123456789012345678 + 1 must keep its last digit, which a double could not hold.
TEST(CalculateTool, VariableNamesAndValues) {
    struct Case {
        Json variables;
        const char* expression;
        std::string expected;
    };
    const std::string mustBeNumber =
        "\" must be a number, like 1240.5, or a date, like \"2026-12-24\". Leave units and "
        "currency out.";
    const Case cases[] = {
        {{{" price ", 2}}, "price * 2", "4"},
        {{{"PI", 2}}, "1", "Variable name \"PI\" is taken by a built-in. Choose another name."},
        {{{"Today", 2}},
         "1",
         "Variable name \"Today\" is taken by a built-in. Choose another name."},
        {{{"avg", 2}}, "1", "Variable name \"avg\" is taken by a built-in. Choose another name."},
        {{{"1st", 2}},
         "1",
         "Variable name \"1st\" must be one word of letters, digits, and _, like unit_price."},
        {{{"unit price", 2}},
         "1",
         "Variable name \"unit price\" must be one word of letters, digits, and _, like "
         "unit_price."},
        {{{"pris_øre", 3}}, "pris_øre * 2", "6"},
        {{{"x", "1,240.50"}}, "x", "1240.5"},
        {{{"x", "1 240,5"}}, "x", "Variable \"x" + mustBeNumber},
        {{{"x", " 1_000 "}}, "x + 1", "1001"},
        {{{"x", "-2.5e3"}}, "x", "-2500"},
        {{{"x", "12 kr"}}, "x", "Variable \"x" + mustBeNumber},
        {{{"x", true}}, "x", "Variable \"x" + mustBeNumber},
        {{{"x", nullptr}}, "x", "Variable \"x" + mustBeNumber},
        {{{"x", Json::array()}}, "x", "Variable \"x" + mustBeNumber},
        {{{"x", "2026-02-30"}},
         "x",
         "\"2026-02-30\" is not a date. Write dates as \"YYYY-MM-DD\", like \"2026-12-24\"."},
        {{{"x", 0.1}, {"y", 0.2}}, "x + y", "0.3"},
        {{{"x", 123456789012345678}}, "x + 1", "123456789012345679"},
        {{{"x", 1}, {" x", 2}}, "x", "2"},
        {{{"Price", 1}, {"price", 2}}, "Price - price", "-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call({{"expression", c.expression}, {"variables", c.variables}})["result"],
                  c.expected)
            << c.variables.dump();
    }
    // NaN has a JSON number type, unlike the refused strings, arrays and null above, and gets a
    // message of its own.
    EXPECT_EQ(call({{"expression", "x"}, {"variables", {{"x", std::nan("")}}}})["result"],
              "Variable \"x\" is not a number.");
}

// Fifty-one variables, v0 to v50, are refused even though the expression uses none of them. With
// v50 erased fifty remain and v49 + 1 gives 50.
TEST(CalculateTool, LimitsComeFirst) {
    Json many = Json::object();
    for (int i = 0; i < 51; ++i) {
        many["v" + std::to_string(i)] = i;
    }
    EXPECT_EQ(call({{"expression", "1"}, {"variables", many}})["result"],
              "Too many variables. Split the calculation into smaller ones.");
    many.erase("v50");
    EXPECT_EQ(call({{"expression", "v49 + 1"}, {"variables", many}})["result"], "50");

    const std::string tooLong = "The expression is too long. Split it into smaller calculations.";
    std::string longest = "1";
    // Each round adds two characters, so the text is 1 + 499 * 2 = 999 long and sums 500 ones; one
    // more "+1" makes it 1001 and too long.
    for (int i = 0; i < 499; ++i) {
        longest += "+1";
    }
    EXPECT_EQ(call({{"expression", longest}})["result"], "500");           // 999 units
    EXPECT_EQ(call({{"expression", longest + "+1"}})["result"], tooLong);  // 1001 units
    // Cleaning may lengthen the text: 400 "π" become 800 letters plus 399 signs.
    std::string pis = "\u03C0";
    for (int i = 0; i < 399; ++i) {
        pis += "+\u03C0";
    }
    EXPECT_EQ(call({{"expression", pis}})["result"], tooLong);
    // A very long input is refused before any pattern looks at it.
    EXPECT_EQ(call({{"expression", std::string(200000, '(')}})["result"], tooLong);
    // White space around the expression does not count.
    EXPECT_EQ(
        call({{"expression", std::string(5000, ' ') + "2+3" + std::string(5000, '\n')}})["result"],
        "5");
}

// These inputs stay within the length limit (450 + 1 + 450 = 901 characters), so the refusal comes
// from depth alone. 150 levels still compute. A run of 999 minus signs counts as nesting too,
// while the 500-term sum in the test above does not.
TEST(CalculateTool, DeepNestingIsRefusedNotACrash) {
    const std::string nested = std::string(450, '(') + "1" + std::string(450, ')');
    EXPECT_EQ(call({{"expression", nested}})["result"],
              "The expression is nested too deeply. Split it into smaller calculations.");
    EXPECT_EQ(call({{"expression", std::string(150, '(') + "1" + std::string(150, ')')}})["result"],
              "1");
    EXPECT_EQ(call({{"expression", std::string(999, '-') + "1"}})["result"],
              "The expression is nested too deeply. Split it into smaller calculations.");
}

// Variables from a model can nest arbitrarily deep; their type is checked before anything copies
// them (the tree is built in place: any copy of it would itself recurse 20,000 deep).
TEST(CalculateTool, DeeplyNestedVariablesAreRefusedNotCopied) {
    for (const bool object : {false, true}) {
        Json arguments;
        arguments["expression"] = "x + 1";
        Json* at = &arguments["variables"]["x"];
        for (int i = 0; i < 20000; ++i) {
            *at = object ? Json::object() : Json::array();
            // Steps into the value just created, so the next round fills it in place. Don't print
            // the arguments on failure here: dump() recurses through each level as a copy does.
            at = object ? &(*at)["k"] : &at->emplace_back();
        }
        *at = 1;
        EXPECT_EQ(call(arguments)["result"],
                  "Variable \"x\" must be a number, like 1240.5, or a date, like \"2026-12-24\". "
                  "Leave units and currency out.");
    }
}

// The bytes FF and FE never occur in UTF-8, and dump() throws on invalid UTF-8 by default, so a
// result that dumps carries none of them, even where a message quotes the input. The arguments
// still hold them, hence the replace handler when they are printed.
TEST(CalculateTool, ResultsStayValidTextWhateverTheArgumentsHold) {
    const std::string bad = "\xff\xfe";
    const std::vector<Json> arguments = {
        {{"expression", "'20" + bad + "-01-01' - today()"}},
        {{"expression", "add_days('" + bad + "', 2)"}},
        {{"expression", "x + 1"}, {"variables", {{"x", "1" + bad}}}},
        {{"expression", "fo" + bad + "o(1)"}},
        {{"expression", bad + "name + 1"}},
        {{"expression", "v" + bad + " + 1"}, {"variables", {{"v" + bad, 2}}}},
        {{"expression", "'" + bad + "'"}},
    };
    for (const Json& args : arguments) {
        const Json result = call(args);
        EXPECT_NO_THROW((void)result.dump())
            << args.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    // A NUL in the expression is quoted whole, not cut off with the rest of the sentence.
    EXPECT_EQ(call({{"expression", std::string("1 \0 2", 5)}})["result"],
              std::string("Unexpected \"\0\" in the expression.", 33));
}

}  // namespace
}  // namespace kestrova::ai
