/*
 * Trims before measuring, so outer whitespace never counts, then cuts at 1200 UTF-16 units; with
 * the ellipsis a cut text has 1201.
 */
#include "features/ai/harness/common/ai_title_prompt.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

std::string clipForTitlePrompt(std::string_view text) {
    const std::string trimmed(text::jsTrim(text));
    if (text::utf16Length(trimmed) <= 1200)
        return trimmed;
    return text::utf16Substring(trimmed, 0, 1200) + "…";
}

}  // namespace kestrova::ai
