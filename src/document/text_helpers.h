// Small text helpers of the editor: dropping links that only repeat the e-mail address they
// cover (a note read from markdown), and counting the lines of a text (the error log summary).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "document/attributed_text.h"

namespace kestrova::thought_editor {

// A copy without every "mailto:" link whose decoded address equals, ignoring case, the text it
// covers (no "?" part, no broken percent escape); none when nothing is removed.
std::optional<AttributedText> withoutMailtoSelfLinks(const AttributedText& text);

// Lines split at "\n", "\r\n" and "\r"; a final line break starts no line; "" has 0.
std::size_t countLines(std::string_view text);

}  // namespace kestrova::thought_editor
