// The application's code highlighting: one process-wide highlighter (GtkSourceView grammars and
// the span cache shared by every code block), created on first use. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "features/thought_editor/code/logic/code_highlighter.h"

namespace kestrova::thought_editor::code {

// Process-wide by design: the span cache serves every open editor.
CodeSyntaxHighlighter& sharedCodeHighlighter();

// Spans of a code block's text (UTF-8 in, UTF-16 offsets out, end exclusive); `language` is a
// listed id, "plain" or anything else (no spans).
std::vector<HighlightSpan> highlight(const std::string& code, const std::string& language);

}  // namespace kestrova::thought_editor::code
