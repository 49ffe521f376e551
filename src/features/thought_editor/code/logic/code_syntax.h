// Highlight spans of a code block and their colours. A span names one class of the common
// highlighting scheme ("keyword", "string", "meta-keyword", ...) over a range of the block's
// text in UTF-16 units, the unit of every offset in the document model: [start, end).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::thought_editor::code {

struct HighlightSpan {
    std::size_t start = 0;  // UTF-16 offset, inclusive
    std::size_t end = 0;    // UTF-16 offset, exclusive
    std::string className;
    friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};

struct CodeSyntaxStyle {
    design::Argb color = 0;
    bool italic = false;  // comments and quotes
    friend bool operator==(const CodeSyntaxStyle&, const CodeSyntaxStyle&) = default;
};

// The colour of a class in the dark or light table; a class not in the table takes the colour of
// the part before its first "-"; none when neither is listed (the base colour stays).
std::optional<CodeSyntaxStyle> codeSyntaxStyle(std::string_view className,
                                               design::Brightness brightness);

// A coloured stretch of a code block: a span whose class has a colour in the theme's table.
struct CodeSyntaxRun {
    std::size_t start = 0;  // UTF-16, inclusive
    std::size_t end = 0;    // UTF-16, exclusive
    CodeSyntaxStyle style;
    friend bool operator==(const CodeSyntaxRun&, const CodeSyntaxRun&) = default;
};

// The runs to colour for spans over a text of `length` units: spans outside the text and
// classes without a colour leave the base style.
std::vector<CodeSyntaxRun> codeSyntaxRuns(const std::vector<HighlightSpan>& spans,
                                          std::size_t length, design::Brightness brightness);

// Spans made to fit a text of `length` UTF-16 units: empty and out-of-range spans dropped, the
// rest sorted by start and clipped so none overlaps the one before.
std::vector<HighlightSpan> sanitizeSpans(std::vector<HighlightSpan> spans, std::size_t length);

// How strongly the spans of `language`'s grammar say `text` (UTF-16) is written in it.
// Keyword-like words count; punctuation does not (permissive grammars colour it as keywords),
// nor do classes a grammar gives to any word (CSS selectors, capitalised names taken for types)
// or to markup it merely embeds (HTML inside Markdown and PHP); error marks count against it.
int codeRelevance(const std::vector<HighlightSpan>& spans, std::u16string_view text,
                  std::string_view language = {});

}  // namespace kestrova::thought_editor::code
