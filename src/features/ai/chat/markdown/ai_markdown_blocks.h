// The assistant's markdown cut into what the reply view draws: paragraphs, pipe tables and
// display formulas, with inline formulas split out of paragraph and cell text. Code fences, code
// spans and "\$" are never math, a closing "$" followed by a digit ends no formula (so prices
// stay text), and display math inside a table row stays in its cell.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::ai {

struct AiMarkdownParagraph {
    std::string text;
    bool operator==(const AiMarkdownParagraph&) const = default;
};

struct AiMarkdownTable {
    std::vector<std::string> header;  // empty when the table has no row
    std::vector<std::vector<std::string>> body;
    bool operator==(const AiMarkdownTable&) const = default;
    // The header when it is not empty, then the body, each padded with empty cells to the
    // widest row.
    std::vector<std::vector<std::string>> paddedRows() const;
};

struct AiMarkdownMath {
    std::string tex;
    bool operator==(const AiMarkdownMath&) const = default;
};

using AiMarkdownBlock = std::variant<AiMarkdownParagraph, AiMarkdownTable, AiMarkdownMath>;

// Evidence markers that never became citations disappear (with one blank before them), as does
// an unfinished marker at the very end of a streaming reply; e-mail links shrink to their
// address; trailing white space goes.
std::string cleanAiMarkdown(std::string_view text);
// The text without control characters (tab and line feed stay; CR LF and a lone CR become LF).
std::string withoutControlCharacters(std::string_view text);
// Markdown links and autolinks that only repeat an address become the bare address.
std::string unwrapEmailLinks(std::string_view text);

std::vector<AiMarkdownBlock> parseAiMarkdownBlocks(std::string_view cleaned);

// At least two columns of three or more dashes, with optional colons and outer pipes.
bool isAiMarkdownTableSeparator(std::string_view trimmedLine);
// The cells of one table line; "\|" and the "|" of a wiki link stay inside their cell.
std::vector<std::string> splitAiMarkdownTableCells(std::string_view line);

// One piece of paragraph or cell text: plain markdown, or a formula to lay out.
struct AiInlinePiece {
    enum class Kind { text, math };
    Kind kind = Kind::text;
    std::string text;      // the markdown, or the trimmed TeX source
    bool display = false;  // "$$…$$" and "\[…\]" lay out in display style
    bool operator==(const AiInlinePiece&) const = default;
};
std::vector<AiInlinePiece> splitAiInlineMath(std::string_view text);

}  // namespace kestrova::ai
