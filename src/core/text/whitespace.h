// White space as the app's two trimming rules see it.
//
// ECMAScript white space and line terminators (what JavaScript's trim and the "\s" of its
// regular expressions use): TAB, VT, FF, SP, NBSP, U+FEFF, every Zs character, LF, CR, U+2028
// and U+2029. The app's own `trim` (the one most text handling uses) removes the same set plus
// U+0085 NEXT LINE: the Unicode White_Space property and the byte order mark.
#pragma once

#include <string_view>

namespace kestrova::text {

bool isJsWhitespace(char32_t c);
// isJsWhitespace plus U+0085.
bool isWhitespace(char32_t c);

// Trimmed views into the argument (which must outlive the result). Ill-formed bytes are never
// white space, so they stay.
std::string_view jsTrim(std::string_view text);
std::string_view jsTrimLeft(std::string_view text);
std::string_view jsTrimRight(std::string_view text);

std::string_view trim(std::string_view text);
std::string_view trimLeft(std::string_view text);
std::string_view trimRight(std::string_view text);

}  // namespace kestrova::text
