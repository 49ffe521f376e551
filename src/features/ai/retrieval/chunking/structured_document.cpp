/*
 * Cuts a note into typed blocks in one forward pass, over lines for markdown and over paragraph
 * gaps for plain text. The markdown path first splits the source into line views; then a
 * dispatcher tries the patterns in a fixed order at the current line, takes as many lines as the
 * block needs and returns the index of the next one. The headings met so far form a shared stack,
 * copied into each stored block as its trail. The line views point into the caller's source, which
 * must outlive the scan, while the blocks own their text.
 */
#include "features/ai/retrieval/chunking/structured_document.h"

#include <algorithm>
#include <optional>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::retrieval {
namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// The eight line patterns follow ECMAScript semantics: "." stops at a carriage return.
Regex pattern(const char* source) {
    return Regex(source, RegexOptions{.syntax = RegexSyntax::EcmaScript});
}

struct Patterns {
    const Regex fence = pattern(R"(^\s*(```+|~~~+)\s*(\S*)\s*$)");
    const Regex heading = pattern(R"(^(#{1,6})\s+(.*)$)");
    const Regex rule = pattern(R"(^\s*([-*_])(\s*\1){2,}\s*$)");
    const Regex tableRow = pattern(R"(^\s*\|.*\|\s*$)");
    const Regex quote = pattern(R"(^\s*>\s?(.*)$)");
    // Task, bullet and ordered all keep the indent in group 1 and the item text in group 3; step
    // relies on this when it calls listItem.
    const Regex task = pattern(R"(^(\s*)[-*+]\s+\[([ xX])\]\s*(.*)$)");
    const Regex bullet = pattern(R"(^(\s*)([-*+])\s+(.*)$)");
    const Regex ordered = pattern(R"(^(\s*)(\d+)[.)]\s+(.*)$)");
};

// Compiled once and shared by every scan, for the life of the process, and never destroyed:
// an index job can still be on the database worker when the process exits.
const Patterns& patterns() {
    static const Patterns& shared = *new Patterns();
    return shared;
}

struct Line {
    std::string_view text;
    std::size_t start = 0;  // UTF-16
    std::size_t end = 0;    // UTF-16, past the line feed
};

// Each range includes its own line feed, so ranges join without gaps: "a\nb" gives "a" at 0 to 2
// and "b" at 2 to 3. A final line feed adds no empty line after it.
std::vector<Line> cutLines(std::string_view source) {
    std::vector<Line> lines;
    text::Utf16Cursor cursor(source);
    std::size_t from = 0;
    while (from < source.size()) {
        const std::size_t feed = source.find('\n', from);
        const std::size_t stop = feed == std::string_view::npos ? source.size() : feed;
        const std::size_t next = feed == std::string_view::npos ? source.size() : feed + 1;
        lines.push_back(
            {source.substr(from, stop - from), cursor.toUtf16(from), cursor.toUtf16(next)});
        from = next;
    }
    return lines;
}

// Tells a paragraph or list item where to stop. It has to test the same patterns as step: one left
// out here would let the text above swallow such a line.
bool startsBlock(std::string_view line) {
    const Patterns& p = patterns();
    return p.heading.contains(line) || p.fence.contains(line) || p.rule.contains(line) ||
           p.tableRow.contains(line) || p.quote.contains(line) || p.task.contains(line) ||
           p.bullet.contains(line) || p.ordered.contains(line);
}

bool isBlank(std::string_view line) {
    return text::trim(line).empty();
}

// A tab counts as two columns, so a tab and a space give 3.
std::size_t indentWidth(std::string_view line) {
    std::size_t width = 0;
    for (const char c : line) {
        if (c == ' ') {
            width += 1;
        } else if (c == '\t') {
            width += 2;
        } else {
            break;
        }
    }
    return width;
}

class MarkdownScanner {
  public:
    explicit MarkdownScanner(std::string_view source) : lines_(cutLines(source)) {}

    std::vector<DocumentBlock> scan() {
        std::size_t i = 0;
        while (i < lines_.size()) {
            i = step(i);
        }
        return std::move(blocks_);
    }

  private:
    // Empty text is dropped, as for a quote made of bare ">" lines, but an empty fence still gives
    // a block. The trail is the stack as it stands at the call.
    void add(BlockKind kind, std::string text, std::size_t start, std::size_t end) {
        if (text.empty() && kind != BlockKind::codeBlock && kind != BlockKind::rule) {
            return;
        }
        blocks_.push_back({kind, std::move(text), stack_, start, end});
    }

    // The result is always greater than i, which is what ends the loop in scan. The order of the
    // tests matters: "- - -" and "- [x] done" also match the bullet pattern, so rule and task must
    // come before it.
    std::size_t step(std::size_t i) {
        const Patterns& p = patterns();
        const Line& line = lines_[i];
        if (isBlank(line.text)) {
            return i + 1;
        }
        if (auto m = p.fence.search(line.text)) {
            const std::string marker(m->group(1));
            std::vector<std::string_view> body;
            for (std::size_t j = i + 1; j < lines_.size(); ++j) {
                if (auto close = p.fence.search(lines_[j].text)) {
                    const std::string_view closing = close->group(1);
                    // A closing fence repeats the opening character at least as many times and has
                    // no word after it, so "```" inside a "````" block stays in the body.
                    if (closing[0] == marker[0] && closing.size() >= marker.size() &&
                        close->group(2).empty()) {
                        add(BlockKind::codeBlock, join(body, "\n"), line.start, lines_[j].end);
                        return j + 1;
                    }
                }
                body.push_back(lines_[j].text);
            }
            // A fence that is never closed takes every remaining line as code.
            add(BlockKind::codeBlock, join(body, "\n"), line.start, lines_.back().end);
            return lines_.size();
        }
        if (auto m = p.heading.search(line.text)) {
            const std::size_t level = m->group(1).size();
            std::string title(text::trim(m->group(2)));
            // Drops headings at this level or deeper. With the stack at [A, B], a level 2 heading
            // C cuts it to [A], is stored with the trail [A], and leaves [A, C] for the blocks
            // below. Storing comes before pushing so that a heading is not in its own trail.
            stack_.resize(std::min(level - 1, stack_.size()));
            add(BlockKind::heading, title, line.start, line.end);
            stack_.push_back(std::move(title));
            return i + 1;
        }
        if (p.rule.contains(line.text)) {
            add(BlockKind::rule, std::string(text::trim(line.text)), line.start, line.end);
            return i + 1;
        }
        if (p.tableRow.contains(line.text)) {
            return run(i, p.tableRow, BlockKind::tableRow, false);
        }
        if (p.quote.contains(line.text)) {
            return run(i, p.quote, BlockKind::quote, true);
        }
        if (auto m = p.task.search(line.text)) {
            return listItem(i, BlockKind::task, m->group(3), text::utf16Length(m->group(1)));
        }
        auto m = p.bullet.search(line.text);
        if (!m) {
            m = p.ordered.search(line.text);
        }
        if (m) {
            return listItem(i, BlockKind::listItem, m->group(3), text::utf16Length(m->group(1)));
        }
        std::vector<std::string_view> parts{text::trim(line.text)};
        std::size_t j = i + 1;
        while (j < lines_.size() && !isBlank(lines_[j].text) && !startsBlock(lines_[j].text)) {
            parts.push_back(text::trim(lines_[j].text));
            ++j;
        }
        add(BlockKind::paragraph, std::string(text::trim(join(parts, "\n"))), line.start,
            lines_[j - 1].end);
        return j;
    }

    // Consecutive lines of one pattern; quotes keep group 1 of each line.
    std::size_t run(std::size_t i, const Regex& re, BlockKind kind, bool groupOne) {
        std::vector<std::string> parts;
        std::size_t j = i;
        while (j < lines_.size()) {
            auto m = re.search(lines_[j].text);
            if (!m) {
                break;
            }
            // A bare ">" inside a quote adds an empty part, so the paragraph break within the
            // quote survives as a blank line.
            parts.emplace_back(text::trim(groupOne ? m->group(1) : lines_[j].text));
            ++j;
        }
        // Views are taken only once parts has stopped growing, since growth can move the strings
        // they point to.
        std::vector<std::string_view> views(parts.begin(), parts.end());
        add(kind, std::string(text::trim(join(views, "\n"))), lines_[i].start, lines_[j - 1].end);
        return j;
    }

    // Continuation lines must be indented deeper than the marker: after "- a", the line "  more"
    // gives "a more", while an unindented "more" starts a paragraph. A nested item matches
    // startsBlock and so becomes a block of its own.
    std::size_t listItem(std::size_t i, BlockKind kind, std::string_view itemText,
                         std::size_t markerIndent) {
        std::vector<std::string_view> parts{text::trim(itemText)};
        std::size_t j = i + 1;
        while (j < lines_.size() && !isBlank(lines_[j].text) && !startsBlock(lines_[j].text) &&
               indentWidth(lines_[j].text) > markerIndent) {
            parts.push_back(text::trim(lines_[j].text));
            ++j;
        }
        // The outer trim removes the leading space left when the marker line has no text but a
        // continuation does.
        add(kind, std::string(text::trim(join(parts, " "))), lines_[i].start, lines_[j - 1].end);
        return j;
    }

    static std::string join(const std::vector<std::string_view>& parts, std::string_view sep) {
        std::string out;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k > 0) {
                out += sep;
            }
            out += parts[k];
        }
        return out;
    }

    std::vector<Line> lines_;
    std::vector<DocumentBlock> blocks_;
    std::vector<std::string> stack_;
};

}  // namespace

StructuredDocument StructuredDocument::fromMarkdown(std::string_view source) {
    return {std::string(source), MarkdownScanner(source).scan()};
}

StructuredDocument StructuredDocument::fromPlainText(std::string_view source) {
    static const Regex& blankLine = *new Regex("\n[ \t]*\n");     // never destroyed: as above
    std::vector<std::pair<std::size_t, std::size_t>> separators;  // byte ranges
    for (const auto& m : blankLine.findAll(source)) {
        separators.emplace_back(m.start(), m.end());
    }
    // Without any blank line, each line feed separates, so every non-blank line becomes its own
    // paragraph.
    if (separators.empty()) {
        for (std::size_t at = source.find('\n'); at != std::string_view::npos;
             at = source.find('\n', at + 1)) {
            separators.emplace_back(at, at + 1);
        }
    }
    StructuredDocument doc{std::string(source), {}};
    text::Utf16Cursor cursor(source);
    std::size_t from = 0;
    auto addRange = [&](std::size_t a, std::size_t b) {
        // Only the text is trimmed; the range keeps the outer white space but not the separator.
        // "a\n\nb" gives 0 to 1 and 3 to 4.
        const std::string_view piece = text::trim(source.substr(a, b - a));
        if (!piece.empty()) {
            doc.blocks.push_back({BlockKind::paragraph,
                                  std::string(piece),
                                  {},
                                  cursor.toUtf16(a),
                                  cursor.toUtf16(b)});
        }
    };
    for (const auto& [a, b] : separators) {
        addRange(from, a);
        from = b;
    }
    // The text after the last separator, or the whole source when there was none.
    addRange(from, source.size());
    return doc;
}

}  // namespace kestrova::retrieval
