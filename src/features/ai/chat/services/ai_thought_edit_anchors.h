// Where an AI edit proposal lands in a note: the plain text of an anchor line, the candidate
// lines of a body, and the search that finds the one line an anchor names (exact, then
// case-insensitive, then containment). Also the rules that keep formula cells of AI-written
// tables as formulas when the markdown becomes editor blocks.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "features/ai/harness/tables/ai_markdown_tables.h"

namespace kestrova::ai {

struct AiThoughtEditAnchorCandidate {
    std::string nodeId;
    std::string text;
};

struct AiThoughtEditAnchorFound {
    std::string nodeId;
    friend bool operator==(const AiThoughtEditAnchorFound&,
                           const AiThoughtEditAnchorFound&) = default;
};
struct AiThoughtEditAnchorAmbiguous {
    friend bool operator==(const AiThoughtEditAnchorAmbiguous&,
                           const AiThoughtEditAnchorAmbiguous&) = default;
};
struct AiThoughtEditAnchorMissing {
    friend bool operator==(const AiThoughtEditAnchorMissing&,
                           const AiThoughtEditAnchorMissing&) = default;
};
using AiThoughtEditAnchorResult =
    std::variant<AiThoughtEditAnchorFound, AiThoughtEditAnchorAmbiguous,
                 AiThoughtEditAnchorMissing>;

// A line without heading, quote, list and task markers, link targets and emphasis marks.
std::string plainAnchorText(std::string_view line);
// One candidate per non-blank line, "line-<index>" counting blank lines too.
std::vector<AiThoughtEditAnchorCandidate> lineAnchorCandidates(std::string_view body);
AiThoughtEditAnchorResult findThoughtEditAnchor(
    std::string_view anchor, const std::vector<AiThoughtEditAnchorCandidate>& candidates);

// Table lines of AI markdown with formula cells ("=…", optionally bold) escaped, so markdown
// parsing keeps "*" and friends as the formula's own characters.
std::string escapeFormulaCells(std::string_view markdown);
std::string formulaCellText(std::string_view cell);

}  // namespace kestrova::ai
