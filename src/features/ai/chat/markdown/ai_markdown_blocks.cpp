/*
 * Cleans a reply's markdown and cuts it into blocks. The input of parseAiMarkdownBlocks is text
 * that cleanAiMarkdown has been over; display formulas are taken out first, and parseSegment sorts
 * the text between them into tables and paragraphs line by line. splitAiInlineMath runs the same
 * math pattern over one paragraph or cell. The helpers pass views into the caller's text, while
 * the finished blocks own their strings.
 */
#include "features/ai/chat/markdown/ai_markdown_blocks.h"

#include <algorithm>

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "utils/email_addresses.h"

namespace kestrova::ai {

namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

const RegexOptions kEcma{.syntax = RegexSyntax::EcmaScript};

const Regex& unresolvedSourceMarkers() {
    // The first form is a complete marker: "Yes [source:3]." becomes "Yes.". The second is any
    // beginning of one at the end, from a lone "[" to "[source:3", so a marker does not flicker
    // into view while it streams in.
    static const Regex re(R"(\s?\[source:\d+\]|\s?\[(?:s|so|sou|sour|sourc|source(?::\d*)?)?$)",
                          kEcma);
    return re;
}

// Group 1: code fences (an unclosed one runs to the end), code spans and "\$", never math.
// Groups 2 and 4 are display formulas, 3 and 5 inline ones.
const Regex& mathTokens() {
    // Alternatives are tried left to right, so code is consumed before a dollar inside it can open
    // a formula, and "$$" is tried before "$". A single-dollar formula stays on one line with no
    // blank just inside either dollar: "$x+1$" matches, "$5 and $6" does not.
    static const Regex re(
        R"((```[\s\S]*?(?:```|$)|`[^`\n]*`|\\\$)|\$\$([\s\S]+?)\$\$|\\\(([\s\S]+?)\\\)|\\\[([\s\S]+?)\\\]|\$([^\s$\n](?:[^$\n]*?[^\s$\n])?)\$(?!\d))",
        kEcma);
    return re;
}

const Regex& tableSeparator() {
    // The repeated group needs a pipe after its dashes and one more column must follow, so
    // "---|---" passes while a plain rule "---" and "|---|" do not.
    static const Regex re(R"(^\|?(\s*:?-{3,}:?\s*\|)+\s*:?-{3,}:?\s*\|?$)", kEcma);
    return re;
}

std::string trimmedRight(std::string_view s) {
    return std::string(text::trimRight(s));
}

// Gives at least one line: empty text gives one empty line, and "a\n" gives "a" and "". The views
// are valid only as long as the segment's text.
std::vector<std::string_view> splitLines(std::string_view segment) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = segment.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(segment.substr(start));
            return lines;
        }
        lines.push_back(segment.substr(start, nl - start));
        start = nl + 1;
    }
}

bool opensTableRow(std::string_view line) {
    return line.find('|') != std::string_view::npos && text::trim(line).starts_with('|');
}

AiMarkdownTable tableOf(const std::vector<std::string_view>& lines) {
    std::vector<std::vector<std::string>> rows;
    for (std::string_view line : lines) {
        const std::string_view t = text::trim(line);
        // Separator lines are dropped wherever they stand, so a body row made only of dashes
        // disappears as well.
        if (t.empty() || isAiMarkdownTableSeparator(t)) {
            continue;
        }
        rows.push_back(splitAiMarkdownTableCells(t));
    }
    AiMarkdownTable table;
    if (!rows.empty()) {
        table.header = std::move(rows.front());
        table.body.assign(std::make_move_iterator(rows.begin() + 1),
                          std::make_move_iterator(rows.end()));
    }
    return table;
}

void parseSegment(std::string_view segment, std::vector<AiMarkdownBlock>& out) {
    const auto lines = splitLines(segment);
    std::vector<std::string_view> collected;
    // Ends the paragraph being collected. Nothing collected adds no block, so several blank lines
    // in a row leave no empty paragraphs. Only the right end is trimmed; indentation on the left
    // stays.
    const auto flush = [&] {
        if (collected.empty()) {
            return;
        }
        std::string joined;
        for (std::size_t i = 0; i < collected.size(); ++i) {
            if (i > 0) {
                joined += '\n';
            }
            joined += collected[i];
        }
        collected.clear();
        out.emplace_back(AiMarkdownParagraph{trimmedRight(joined)});
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // The line after decides: while a reply streams, "| a | b |" is paragraph text until its
        // dash line has arrived.
        if (opensTableRow(line) && i + 1 < lines.size() &&
            isAiMarkdownTableSeparator(text::trim(lines[i + 1]))) {
            // The text above the table has to come out before it, or the blocks would change
            // order.
            flush();
            std::vector<std::string_view> tableLines{line, lines[i + 1]};
            std::size_t j = i + 2;
            while (j < lines.size() && opensTableRow(lines[j])) {
                tableLines.push_back(lines[j]);
                ++j;
            }
            out.emplace_back(tableOf(tableLines));
            i = j - 1;
            continue;
        }
        if (text::trim(line).empty()) {
            flush();
        } else {
            collected.push_back(line);
        }
    }
    flush();
}

// Display math written in a table row stays inline in its cell.
bool inTableRow(std::string_view text, std::size_t matchStart) {
    // Looks for the line feed before the match; a match at offset 0 has nothing before it and so
    // is never in a row. For "| a | $$x$$" the part tested is "| a | ", which starts with a pipe.
    const std::size_t nl = text.rfind('\n', matchStart == 0 ? 0 : matchStart - 1);
    const std::size_t lineStart = (nl == std::string_view::npos || matchStart == 0) ? 0 : nl + 1;
    return text::trimLeft(text.substr(lineStart, matchStart - lineStart)).starts_with('|');
}

}  // namespace

std::vector<std::vector<std::string>> AiMarkdownTable::paddedRows() const {
    std::vector<std::vector<std::string>> rows;
    if (!header.empty()) {
        rows.push_back(header);
    }
    rows.insert(rows.end(), body.begin(), body.end());
    std::size_t columns = 0;
    for (const auto& row : rows) {
        columns = std::max(columns, row.size());
    }
    for (auto& row : rows) {
        row.resize(columns);
    }
    return rows;
}

std::string unwrapEmailLinks(std::string_view text) {
    return utils::flattenEmailLinks(text);
}

std::string withoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            // A line break of another system: CR LF or a lone CR.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            out += '\n';
        } else if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
            continue;
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // Dropping 0xC2 alone would leave a lone continuation byte, which is not valid UTF-8.
            ++i;  // U+0080 to U+009F
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string cleanAiMarkdown(std::string_view text) {
    // A NUL ends the text Pango is given (the bubble went blank) and other controls show as
    // boxes: neither is something a reader can see.
    const std::string readable = withoutControlCharacters(text);
    // Controls go first, so one inside a marker cannot keep the pattern from matching. Trimming
    // comes last because a removed marker can leave blanks at the end.
    const std::string stripped = unresolvedSourceMarkers().replaceAll(readable, "");
    return trimmedRight(unwrapEmailLinks(stripped));
}

bool isAiMarkdownTableSeparator(std::string_view trimmedLine) {
    return tableSeparator().matches(trimmedLine);
}

std::vector<std::string> splitAiMarkdownTableCells(std::string_view line) {
    std::string_view s = text::trim(line);
    if (s.starts_with('|')) {
        s.remove_prefix(1);
    }
    // An escaped closing pipe is content: in "a | b\|" it stays in the last cell.
    if (s.ends_with('|') && !(s.size() >= 2 && s[s.size() - 2] == '\\')) {
        s.remove_suffix(1);
    }
    std::vector<std::string> cells;
    std::string cell;
    bool inWikiLink = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A link opens only if "]]" follows later in the line, so a stray "[[" cannot swallow the
        // pipes after it. "| [[12|Plan]] | x |" gives "[[12|Plan]]" and "x".
        if (!inWikiLink && s.compare(i, 2, "[[") == 0 &&
            s.find("]]", i + 2) != std::string_view::npos) {
            inWikiLink = true;
            cell += "[[";
            ++i;
            continue;
        }
        if (inWikiLink && s.compare(i, 2, "]]") == 0) {
            inWikiLink = false;
            cell += "]]";
            ++i;
            continue;
        }
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '|') {
            cell += "\\|";
            ++i;
            continue;
        }
        if (s[i] == '|' && !inWikiLink) {
            cells.emplace_back(text::trim(cell));
            cell.clear();
            continue;
        }
        cell += s[i];
    }
    // The last cell has no pipe after it to store it, so it is added here; an empty line therefore
    // gives one empty cell.
    cells.emplace_back(text::trim(cell));
    return cells;
}

std::vector<AiMarkdownBlock> parseAiMarkdownBlocks(std::string_view cleaned) {
    std::vector<AiMarkdownBlock> blocks;
    std::size_t from = 0;
    for (const auto& m : mathTokens().findAll(cleaned)) {
        // Code and inline formulas give 0. Skipping them leaves from where it is, so they stay in
        // the text passed to parseSegment.
        const std::size_t group = m.matched(2) ? 2 : m.matched(4) ? 4 : 0;
        if (group == 0 || inTableRow(cleaned, m.start())) {
            continue;
        }
        // A display formula splits the paragraph around it: "a $$x$$ b" gives "a", the formula and
        // " b". An empty or blank stretch adds no block.
        parseSegment(cleaned.substr(from, m.start() - from), blocks);
        blocks.emplace_back(AiMarkdownMath{std::string(m.group(group))});
        from = m.end();
    }
    parseSegment(cleaned.substr(from), blocks);
    return blocks;
}

std::vector<AiInlinePiece> splitAiInlineMath(std::string_view text) {
    std::vector<AiInlinePiece> pieces;
    std::size_t from = 0;
    for (const auto& m : mathTokens().findAll(text)) {
        // Code and "\$" are passed over without moving from, so they become part of the next text
        // piece.
        if (m.matched(1)) {
            continue;
        }
        if (m.start() > from) {
            pieces.push_back(
                {AiInlinePiece::Kind::text, std::string(text.substr(from, m.start() - from))});
        }
        // With group 1 ruled out, one of groups 2 to 5 has matched, and the loop stops on it.
        std::size_t group = 2;
        while (group <= 5 && !m.matched(group)) {
            ++group;
        }
        pieces.push_back({AiInlinePiece::Kind::math, std::string(text::trim(m.group(group))),
                          group == 2 || group == 4});
        from = m.end();
    }
    // Empty input still gives one empty text piece, so the result is never an empty list.
    if (from < text.size() || pieces.empty()) {
        pieces.push_back({AiInlinePiece::Kind::text, std::string(text.substr(from))});
    }
    return pieces;
}

}  // namespace kestrova::ai
