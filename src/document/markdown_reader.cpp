/*
 * Turns note markdown into a list of blocks by walking its lines with one index, i, which each
 * branch moves past the lines it has used. Patterns classify a line, startsBlock tells a running
 * block where to stop, and parseInlineMarkdown handles styled text once the block marker is gone.
 * Two values outlive a round of the main loop: an alignment line waits for the block after it, and
 * the blank lines owed by the previous block decide whether a gap holds empty paragraphs. The
 * order of the tests matters, because some lines match more than one pattern.
 */
#include <optional>

#include "core/text/regex.h"
#include "document/markdown_blocks.h"
#include "document/markdown_inline.h"

namespace kestrova::thought_editor {

namespace {

using text::Regex;

// One pattern both opens and closes a code block; group 1 is the rest of the line, read as the
// language on the opening one. Like the other patterns here, it is built on first use and then
// shared.
const Regex& reFence() {
    static const Regex r("^ {0,3}```(.*)$");
    return r;
}
// The length of group 1 is the heading level, and the lazy group 2 leaves trailing blanks out.
// "#x" and seven hashes do not match, so they stay ordinary text.
const Regex& reHeader() {
    static const Regex r("^ {0,3}(#{1,6})(?:[ \\t]+(.*?))?[ \\t]*$");
    return r;
}
// The back-reference asks for the same character three times or more: "---" and "* * *" match,
// "-*-" does not.
const Regex& reRule() {
    static const Regex r("^ {0,3}([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$");
    return r;
}
const Regex& reQuote() {
    static const Regex r("^ {0,3}> ?(.*)$");
    return r;
}
const Regex& reTask() {
    static const Regex r("^([ \\t]*)[-*+][ \\t]+\\[([ xX])\\](?:[ \\t](.*))?$");
    return r;
}
const Regex& reBullet() {
    static const Regex r("^([ \\t]*)[-*+](?:[ \\t]+(.*))?$");
    return r;
}
// The number is matched but not captured, so "1. a" and "7. a" give the same item.
const Regex& reOrdered() {
    static const Regex r("^([ \\t]*)\\d{1,9}[.)](?:[ \\t]+(.*))?$");
    return r;
}
// The image must fill the line; one inside a sentence stays paragraph text. Group 1 takes a
// backslash with the character after it, so "\]" does not end the alt text. Either size may be
// empty, as in "=640x".
const Regex& reImage() {
    static const Regex r(
        "^!\\[((?:[^\\]\\\\]|\\\\.)*)\\]\\((\\S+?)(?: =(\\d*)x(\\d*))?\\)[ \\t]*$");
    return r;
}
const Regex& reAlign() {
    static const Regex r("^(:---:|---:|-::-|:---)[ \\t]*$");
    return r;
}
const Regex& reTableSeparator() {
    static const Regex r("^ {0,3}\\|(?:[ \\t]*:?-+:?[ \\t]*\\|)+[ \\t]*$");
    return r;
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Tabs and spaces are counted separately, whatever their order: a tab is one level, two spaces are
// one, and an odd space is lost. A tab and three spaces give 1 + 3 / 2 = 2.
int indentLevel(std::string_view lead) {
    int tabs = 0;
    int sp = 0;
    for (char c : lead) {
        (c == '\t' ? tabs : sp)++;
    }
    return tabs + sp / 2;
}

// A leading pipe alone is not enough: without a separator row directly below, the line stays
// paragraph text.
bool isTableStart(const std::vector<std::string_view>& lines, std::size_t i) {
    auto t = lines[i];
    auto p = t.find_first_not_of(' ');
    return p != std::string_view::npos && p <= 3 && t[p] == '|' && i + 1 < lines.size() &&
           reTableSeparator().matches(lines[i + 1]);
}

// These are the tests of the main loop below. A block kind added there but not here would be
// swallowed as a continuation line of the paragraph or list item above it.
bool startsBlock(const std::vector<std::string_view>& lines, std::size_t i) {
    auto l = lines[i];
    return reFence().matches(l) || reHeader().matches(l) || reRule().matches(l) ||
           reQuote().matches(l) || reTask().matches(l) || reBullet().matches(l) ||
           reOrdered().matches(l) || reImage().matches(l) || reAlign().matches(l) ||
           isTableStart(lines, i);
}

// Joins continuation lines: a line ending in two spaces is a hard break (the spaces dropped),
// any other line end is kept as a line break too.
std::string joinLines(const std::vector<std::string_view>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view p = parts[i];
        if (i + 1 < parts.size()) {
            // Exactly two spaces go, so "a   " keeps one. The last part has no break after it and
            // keeps its trailing spaces.
            if (p.ends_with("  ")) {
                p.remove_suffix(2);
            }
            out.append(p);
            out += '\n';
        } else {
            out.append(p);
        }
    }
    return out;
}

// The row must contain a pipe, which both callers' lines do. The cells are views into the row: "|
// a \| b | c |" gives "a \| b" and "c", with the backslash left for the inline parser to remove.
std::vector<std::string_view> splitCells(std::string_view row) {
    auto start = row.find('|');
    auto end = row.find_last_not_of(" \t");
    std::string_view body = row.substr(start + 1, end - start);
    if (body.ends_with('|') && !(body.size() >= 2 && body[body.size() - 2] == '\\')) {
        body.remove_suffix(1);
    }
    std::vector<std::string_view> cells;
    std::size_t from = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\') {
            ++i;
        } else if (body[i] == '|') {
            cells.push_back(body.substr(from, i - from));
            from = i + 1;
        }
    }
    cells.push_back(body.substr(from));
    for (auto& c : cells) {
        auto a = c.find_first_not_of(" \t");
        auto b = c.find_last_not_of(" \t");
        c = a == std::string_view::npos ? std::string_view() : c.substr(a, b - a + 1);
    }
    return cells;
}

// Expects isTableStart to hold at i, so the separator row exists, and leaves i on the first line
// after the table.
BlockPtr readTable(const std::vector<std::string_view>& lines, std::size_t& i) {
    auto header = splitCells(lines[i]);
    auto markers = splitCells(lines[i + 1]);
    std::vector<std::vector<std::string_view>> raw{header};
    i += 2;
    while (i < lines.size() && !isBlank(lines[i]) &&
           lines[i].find_first_not_of(' ') != std::string_view::npos &&
           lines[i][lines[i].find_first_not_of(' ')] == '|') {
        raw.push_back(splitCells(lines[i]));
        ++i;
    }
    // The longest row sets the width and shorter rows are filled with empty cells: a header of two
    // cells above a row of three gives three columns.
    std::size_t width = 0;
    for (const auto& r : raw) {
        width = std::max(width, r.size());
    }
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::Table;
    for (std::size_t r = 0; r < raw.size(); ++r) {
        std::vector<BlockPtr> row;
        for (std::size_t c = 0; c < width; ++c) {
            auto cell = std::make_shared<Block>();
            cell->id = newNodeId();
            cell->text = c < raw[r].size() ? parseInlineMarkdown(raw[r][c]) : AttributedText();
            cell->metadata["blockType"] = r == 0 ? "tableHeader" : "paragraph";
            // Column alignment is stored on body cells only, which is where the writer looks for
            // it (in the second row). Left is the default and is not stored.
            if (r > 0 && c < markers.size()) {
                const auto m = markers[c];
                const bool left = m.starts_with(':');
                const bool right = m.ends_with(':');
                if (left && right) {
                    cell->metadata["textAlign"] = "center";
                } else if (right) {
                    cell->metadata["textAlign"] = "right";
                }
            }
            row.push_back(std::move(cell));
        }
        b->rows.push_back(std::move(row));
    }
    return b;
}

}  // namespace

std::vector<BlockPtr> readMarkdownBlocks(std::string_view markdown) {
    std::vector<std::string_view> lines;
    // Text ending in a line break yields a last empty line, and empty text yields one empty line;
    // both count as blank.
    for (std::size_t from = 0;;) {
        auto nl = markdown.find('\n', from);
        auto line = markdown.substr(from, nl == std::string_view::npos ? nl : nl - from);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) {
            break;
        }
        from = nl + 1;
    }
    std::vector<BlockPtr> out;
    std::optional<std::string> align;
    // Blank lines owed as a separator by the previous block. Rules, images and tables owe none:
    // images and tables were once written without the line after them, and one line alone
    // holds no empty paragraph, so both forms read the same.
    int owed = 0;
    std::size_t i = 0;
    auto push = [&](BlockPtr b, int separator) {
        out.push_back(std::move(b));
        owed = separator;
    };
    // The caller must already have stored its own first line and moved i past it. Otherwise a list
    // marker would match startsBlock and end the block at once.
    auto takeContinuation = [&](std::vector<std::string_view>& parts) {
        while (i < lines.size() && !isBlank(lines[i]) && !startsBlock(lines, i)) {
            parts.push_back(lines[i++]);
        }
    };
    while (i < lines.size()) {
        const auto line = lines[i];
        if (isBlank(line)) {
            int n = 0;
            while (i < lines.size() && isBlank(lines[i])) {
                ++n;
                ++i;
            }
            // Blank lines at the end of the text produce no paragraphs.
            if (i >= lines.size()) {
                break;
            }
            // Every two blank lines beyond the separator hold one empty paragraph.
            for (int k = (n - owed) / 2; k > 0; --k) {
                out.push_back(makeParagraph(AttributedText()));
            }
            owed = 0;
            continue;
        }
        // The line makes no block and leaves owed alone. The value survives blank lines until a
        // later block uses or drops it.
        if (auto m = reAlign().fullMatch(line)) {
            const auto v = m->group(1);
            align = v == ":---:"  ? "center"
                    : v == "---:" ? "right"
                    : v == "-::-" ? "justify"
                                  : "left";
            ++i;
            continue;
        }
        // Only headings and plain paragraphs take the waiting alignment; the other branches clear
        // it so that it cannot reach a later block.
        auto applyAlign = [&](const std::shared_ptr<Block>& b) {
            if (align && *align != "left") {
                b->metadata["textAlign"] = *align;
            }
            align.reset();
        };
        if (auto m = reFence().fullMatch(line)) {
            std::string lang(m->group(1));
            ++i;
            std::vector<std::string_view> body;
            // Nothing inside is tested as a block or parsed for styles, and blank lines are kept.
            // Without a closing fence the code runs to the end of the text.
            while (i < lines.size() && !reFence().matches(lines[i])) {
                body.push_back(lines[i++]);
            }
            if (i < lines.size()) {
                ++i;
            }
            std::string code;
            for (std::size_t k = 0; k < body.size(); ++k) {
                code += (k ? "\n" : "") + std::string(body[k]);
            }
            // The cast removes const so that metadata can be added before the block joins the
            // list.
            auto b = std::const_pointer_cast<Block>(
                makeParagraph(AttributedText::fromUtf8(code), "code"));
            auto trimmed = lang.substr(0, lang.find_last_not_of(" \t") + 1);
            trimmed.erase(0, std::min(trimmed.size(), trimmed.find_first_not_of(" \t")));
            if (!trimmed.empty()) {
                b->metadata["codeLanguage"] = trimmed;
            }
            align.reset();
            push(b, 1);
            continue;
        }
        if (auto m = reHeader().fullMatch(line)) {
            auto b = std::const_pointer_cast<Block>(makeParagraph(
                parseInlineMarkdown(m->group(2)), "header" + std::to_string(m->group(1).size())));
            applyAlign(b);
            ++i;
            push(b, 1);
            continue;
        }
        // Must come before the bullet test, since "* * *" also matches as a bullet.
        if (reRule().matches(line)) {
            auto b = std::make_shared<Block>();
            b->id = newNodeId();
            b->kind = BlockKind::HorizontalRule;
            b->metadata["blockType"] = "horizontalRule";
            align.reset();
            ++i;
            push(b, 0);
            continue;
        }
        if (auto m = reImage().fullMatch(line)) {
            auto b = std::make_shared<Block>();
            b->id = newNodeId();
            b->kind = BlockKind::Image;
            b->altText = parseInlineMarkdown(m->group(1)).toUtf8();
            b->url = std::string(m->group(2));
            if (!m->group(3).empty()) {
                // Keeping nine digits at most prevents std::stoll from throwing on an overlong
                // number: "12345678901" is read as 123456789.
                b->metadata["width"] = std::stoll(std::string(m->group(3)).substr(0, 9));
            }
            if (!m->group(4).empty()) {
                b->metadata["height"] = std::stoll(std::string(m->group(4)).substr(0, 9));
            }
            align.reset();
            ++i;
            push(b, 0);
            continue;
        }
        if (isTableStart(lines, i)) {
            align.reset();
            push(readTable(lines, i), 0);
            continue;
        }
        if (reQuote().matches(line)) {
            std::vector<std::string_view> parts;
            while (i < lines.size() && !isBlank(lines[i])) {
                if (auto q = reQuote().fullMatch(lines[i])) {
                    parts.push_back(q->group(1));
                } else if (!startsBlock(lines, i)) {
                    parts.push_back(lines[i]);
                } else {
                    break;
                }
                ++i;
            }
            align.reset();
            push(makeParagraph(parseInlineMarkdown(joinLines(parts)), "blockquote"), 1);
            continue;
        }
        // Has to precede the bullet test, because "- [ ] a" is also a valid bullet. Unlike list
        // items, tasks use their indent as it stands.
        if (auto m = reTask().fullMatch(line)) {
            std::vector<std::string_view> parts{m->group(3)};
            const int level = indentLevel(m->group(1));
            const bool done = m->group(2) != " ";
            ++i;
            takeContinuation(parts);
            align.reset();
            push(makeTask(parseInlineMarkdown(joinLines(parts)), done, level), 1);
            continue;
        }
        const auto bullet = reBullet().fullMatch(line);
        const auto ordered = bullet ? std::nullopt : reOrdered().fullMatch(line);
        if (bullet || ordered) {
            const auto& m = bullet ? *bullet : *ordered;
            std::vector<std::string_view> parts{m.group(2)};
            // The writer puts list items one level deeper than their indent.
            const int level = std::max(0, indentLevel(m.group(1)) - 1);
            ++i;
            takeContinuation(parts);
            align.reset();
            push(makeListItem(parseInlineMarkdown(joinLines(parts)), ordered.has_value(), level),
                 1);
            continue;
        }
        // The first line is taken without a test, so i moves on in every round and the loop ends.
        std::vector<std::string_view> parts{line};
        ++i;
        takeContinuation(parts);
        auto b =
            std::const_pointer_cast<Block>(makeParagraph(parseInlineMarkdown(joinLines(parts))));
        applyAlign(b);
        push(b, 1);
    }
    return out;
}

}  // namespace kestrova::thought_editor
