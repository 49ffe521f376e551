// Reads Python-style literals that small models write for structured arguments: single-quoted
// strings, True/False/None, tuples, trailing commas. Nothing is evaluated; any other text is
// unreadable. Nesting deeper than kMaxDepth is unreadable too, so hostile text cannot exhaust
// the stack.
#pragma once

#include <optional>
#include <string_view>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

class AiPythonLiteral {
  public:
    static constexpr int kMaxDepth = 256;

    // The value of the whole text, or nothing when it is not one complete literal. The text
    // "None" gives nothing too.
    static std::optional<Json> parse(std::string_view text);
};

}  // namespace kestrova::ai
