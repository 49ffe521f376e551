// Long and hostile lines in the inline calculator: each gets its answer (or none) without a
// crash, and the answer near the caret is still found after 40 KB of prose.
#include <gtest/gtest.h>

#include <string>

#include "document/formulas/inline_calculator_engine.h"

namespace kestrova::calculator {
namespace {

// Cycles through 14 words until the size is reached, so the text can run over by a word. With
// parentheses, one opens at every fifth word and closes three words later; the text may stop
// inside an open pair.
std::string prose(std::size_t bytes, bool parentheses) {
    const char* const words[] = {"the",   "quick", "brown", "fox,", "jumps", "over", "lazy",
                                 "dogs.", "It",    "was",   "2",    "cats;", "and",  "x"};
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        if (parentheses && i % 5 == 0) {
            text += "(";
        }
        text += words[i % 14];
        if (parentheses && i % 5 == 3) {
            text += ")";
        }
        text += " ";
    }
    return text;
}

// Adds whole pieces, so the result can be longer than asked. The piece must not be empty, or the
// loop would never end.
std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

TEST(InlineCalculatorHostile, LongLinesAnswerWhatIsNearTheCaret) {
    struct Row {
        const char* name;
        std::string line;
        const char* key;  // "" for no answer
    };
    // The key holds the kind of answer, the expression found and its value, so it also shows where
    // the expression was taken to begin. After 40 KB of "1 " only the last number belongs to the
    // conversion. The size counts bytes: 32000 of "SUM(" are 8,000 nested calls.
    const Row rows[] = {
        {"40 KB of prose", prose(40960, false), ""},
        {"40 KB of prose with parentheses", prose(40960, true), ""},
        {"prose, then a sum", prose(40960, false) + "total 2 + 3", "expr:2 + 3->5"},
        {"prose, then a conversion", prose(40960, true) + "I ran 5 km in mi",
         "unit:5 km in mi->3.11 mi"},
        {"prose, then an equation", prose(40960, false) + "so 2*y + 1 = 7", "eq:2*y + 1=7->y = 3"},
        {"SUM( 8,000 deep", repeated("SUM(", 32000), ""},
        {"20,000 open parentheses", std::string(20000, '(') + "1", ""},
        {"20,000 minus signs", std::string(20000, '-') + "1", ""},
        {"a wall of powers", repeated("2^", 40000) + "2", ""},
        {"e e e ...", repeated("e ", 40960), ""},
        {"a long sum that never ends", repeated("1+", 40960) + " y", ""},
        {"one unknown, 20,000 times", repeated("x ", 40960) + "= 5", ""},
        {"nested unknowns", repeated("(x+", 40960) + "1 = 5", ""},
        {"numbers before a conversion", repeated("1 ", 40960) + "km in mi",
         "unit:1 km in mi->0.62 mi"},
        {"assignments everywhere", repeated("a =", 40960) + " 1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = InlineCalculatorEngine::evaluate({}, row.line, {});
        if (!*row.key) {
            // The key is read only when the check fails, which is when an answer exists, so the
            // empty optional is not dereferenced.
            EXPECT_FALSE(answer.has_value()) << answer->key;
        } else {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->key, row.key);
        }
    }
}

TEST(InlineCalculatorHostile, DeepExpressionsHaveNoValue) {
    // These go straight to the expression evaluator, without the search for an expression in a
    // line. The first text is balanced and would be worth 1, but its depth alone must give no
    // value, and without exhausting the stack.
    for (const std::string& text : {std::string(100000, '(') + "1" + std::string(100000, ')'),
                                    repeated("sqrt(", 50000), std::string(100000, '-') + "1"}) {
        EXPECT_FALSE(InlineCalculatorEngine::evaluateExpression(
            text, {}, InlineCalculatorAngleMode::degrees));
    }
}

}  // namespace
}  // namespace kestrova::calculator
