// Tokens of a cleaned calculator expression and the parser that evaluates them as it reads:
// there is no syntax tree, every rule returns its value at once.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/tools/calc_value.h"

namespace kestrova::ai::calc {

enum class TokenKind { Number, String, Date, Name, Operator, Open, Close, Comma, End };

struct Token {
    TokenKind kind;
    std::string text;
    std::size_t start;  // byte offsets into the cleaned expression
    std::size_t end;
};

// Splits a cleaned expression; the list always ends with one End token.
std::vector<Token> tokenize(std::string_view text);

// Letters and numbers in the Unicode sense, as names use them.
bool isNameStart(char32_t c);
bool isNamePart(char32_t c);
// One word of letters, digits and "_", not beginning with a digit.
bool isNameWord(std::string_view text);

Value parseExpression(const std::vector<Token>& tokens,
                      const std::map<std::string, Value, std::less<>>& variables, Date today);

}  // namespace kestrova::ai::calc
