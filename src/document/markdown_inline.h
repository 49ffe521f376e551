// Inline markdown of the note body: the styled text of one block written as markdown and read
// back. Markers: "`" code, "**" bold, "*" italics, "~" strikethrough, "¬" underline,
// "[text](url)" link. The writer escapes every character that would otherwise change meaning
// on re-reading (a backslash before it); the reader takes "\" before ASCII punctuation (or "¬")
// as a literal character, so text written before the writer escaped reads as it always did.
#pragma once

#include <string>
#include <string_view>

#include "document/attributed_text.h"

namespace kestrova::thought_editor {

struct InlineMarkdownOptions {
    // Escape "|" everywhere (table cells); elsewhere only at a line start.
    bool escapePipes = false;
};

std::string inlineMarkdown(const AttributedText& text, InlineMarkdownOptions options = {});

// Reads one block's inline markdown (line breaks inside are kept as "\n").
AttributedText parseInlineMarkdown(std::string_view markdown);

// Backslash escapes only, no styles: what a plain formula source needs.
std::string escapeMarkdownChars(std::string_view text, std::string_view chars);

}  // namespace kestrova::thought_editor
