#pragma once
// The calculator's tokens over UTF-8 text, shared by the expression evaluator and the line
// scanner: a line is tokenized once and each candidate expression is a range of its tokens, so
// trying every candidate of a long line costs no copies and no second pass over the text.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "document/formulas/inline_calculator_engine.h"

namespace kestrova::calculator {

// Deeper nesting than any hand-typed line needs; keeps a pasted wall of parentheses from
// exhausting the stack while the caret moves.
inline constexpr int kMaxCalculatorNesting = 200;

enum class CalcTokenType {
    number,
    identifier,
    plus,
    minus,
    star,
    slash,
    caret,
    percent,
    lParen,
    rParen,
    comma,
    invalid,  // a character the language has no use for ("=", "?", a lone ".", ...)
};

struct CalcToken {
    CalcTokenType type;
    std::uint32_t begin;  // byte offsets in the tokenized text
    std::uint32_t end;
};

// Every token of `text`; white space separates tokens and is dropped. Never throws.
std::vector<CalcToken> tokenizeCalculatorText(std::string_view text);

// Shared by every evaluation of one line: each parse takes from it as many steps as tokens it
// looked at, and once it is spent no further parse starts, so a hostile line stays linear.
struct CalcWorkBudget {
    std::int64_t steps;
    bool spent() const noexcept { return steps <= 0; }
};

// The value of `tokens` (taken from `text`) when they parse whole to a finite number.
std::optional<double> evaluateCalculatorTokens(std::string_view text,
                                               std::span<const CalcToken> tokens,
                                               const CalculatorVariables& variables,
                                               InlineCalculatorAngleMode angleMode,
                                               CalcWorkBudget& budget);

}  // namespace kestrova::calculator
