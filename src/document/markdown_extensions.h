// The program's additions around the plain markdown reader and writer: TeX math protected from
// the reader, wiki links and internal note links, AI citation labels on import, and links that
// only repeat an e-mail address.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

inline constexpr std::string_view kInternalLinkPrefix = "kestrova://thought/";
inline constexpr std::string_view kCitationScheme = "kestro-citation";

// "$tex$" or "$$tex$$".
std::string mathMarkdown(const MathPlaceholder& placeholder);

struct ProtectedMath {
    std::string text;
    std::vector<MathPlaceholder> placeholders;
};
// Replaces every math span (outside code, escapes and table rows) by U+E000 n U+E001.
ProtectedMath protectMathInMarkdown(std::string_view text);
// Puts the math back into the blocks: as placeholders, or as its markdown inside code blocks.
void restoreMathPlaceholders(Document& document, const std::vector<MathPlaceholder>& placeholders);

// "[[label|target]]" → "[label](kestrova://thought/<target>)", outside code.
std::string wikiLinksToMarkdownLinks(std::string_view text);
// "[label](kestrova://thought/<target>)" → "[[label|target]]" (images stay).
std::string internalLinksToWikiLinks(std::string_view text);
// Imported AI text: note links and "[thought:<key>]" citations become wiki links, outside code.
std::string labelCitations(std::string_view text);

// Removes links whose mailto address only repeats the linked text.
void normalizeEmailLinks(Document& document);

// The target of a "kestrova://thought/..." address (path segments decoded), or nullopt.
std::optional<std::string> internalLinkTarget(std::string_view url);
// Citation n: the link "kestro-citation:n".
Attribution citationLinkAttribution(int n);

}  // namespace kestrova::thought_editor
