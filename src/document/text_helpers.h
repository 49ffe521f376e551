// Small text helpers of the editor: dropping links that only repeat the e-mail address they
// cover (a note read from markdown).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "document/attributed_text.h"

namespace kestrova::thought_editor {

// A copy without every "mailto:" link whose decoded address equals, ignoring case, the text it
// covers (no "?" part, no broken percent escape); none when nothing is removed.
std::optional<AttributedText> withoutMailtoSelfLinks(const AttributedText& text);

}  // namespace kestrova::thought_editor
