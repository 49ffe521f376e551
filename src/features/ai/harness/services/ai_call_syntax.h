// Readers of the function calls models write as text: Gemma's call blocks with their own value
// syntax, JSON objects inside call tags, and XML-style function tags. Malformed input gives no
// call, never an error.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "features/ai/local/functions/ai_function_types.h"

namespace kestrova::ai {

namespace GemmaCallSyntax {
// Nesting deeper than this is a malformed call.
inline constexpr int kMaxDepth = 64;
std::vector<AiFunctionCall> parse(std::string_view body);
}  // namespace GemmaCallSyntax

namespace JsonCallSyntax {
std::vector<AiFunctionCall> parse(std::string_view body);
}

namespace XmlCallSyntax {
// `body` is the text after "<function name=" up to the closing tag.
std::optional<AiFunctionCall> parse(std::string_view body);
}  // namespace XmlCallSyntax

}  // namespace kestrova::ai
