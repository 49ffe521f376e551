/*
 * Writes blocks as the markdown that the reader turns back into blocks. writeMarkdownBlocks asks
 * markdownPieceOf for the text of each block, puts a line break between pieces, and lets
 * markdownBlankLineAfter add a blank line where two neighbours need one. Those blank lines are the
 * ones the reader counts when it looks for empty paragraphs, so the two sides must change
 * together.
 */
#include "document/markdown_blocks.h"

#include <optional>

#include "document/markdown_inline.h"

namespace kestrova::thought_editor {

namespace {

// The line comes before the block and brings its own line break. Left, unknown or non-string
// values write nothing, which the reader takes as the default.
std::string alignmentLine(const Block& b) {
    auto it = b.metadata.find("textAlign");
    if (it == b.metadata.end() || !it->is_string()) {
        return {};
    }
    const auto& v = it->get_ref<const std::string&>();
    if (v == "center") {
        return ":---:\n";
    }
    if (v == "right") {
        return "---:\n";
    }
    if (v == "justify") {
        return "-::-\n";
    }
    return {};
}

// The level must not be negative: the cast to an unsigned size would turn it into a huge length.
std::string spaces(int levels) {
    return std::string(static_cast<std::size_t>(levels) * 2, ' ');
}

// The reader looks only at the colons on either end, so the number of dashes is free. Other
// alignments fall back to the plain marker.
std::string cellMarker(const BlockPtr& cell) {
    auto it = cell->metadata.find("textAlign");
    if (it != cell->metadata.end() && it->is_string()) {
        if (*it == "center") {
            return ":--:";
        }
        if (*it == "right") {
            return "--:";
        }
    }
    return "---";
}

std::string tableMarkdown(const Block& b) {
    std::string out;
    auto row = [&](const std::vector<BlockPtr>& cells) {
        out += "|";
        for (const auto& c : cells) {
            // The reader splits cells at unescaped pipes, so a pipe in the text has to be escaped.
            out += " " + inlineMarkdown(c->text, {.escapePipes = true}) + " |";
        }
    };
    if (b.rows.empty()) {
        return out;
    }
    row(b.rows[0]);
    out += "\n|";
    for (std::size_t c = 0; c < b.rows[0].size(); ++c) {
        // Markdown has one marker per column, so the first body row speaks for the whole column. A
        // table with only a header gets plain markers.
        const bool hasSecond = b.rows.size() > 1 && c < b.rows[1].size();
        out += " " + (hasSecond ? cellMarker(b.rows[1][c]) : std::string("---")) + " |";
    }
    for (std::size_t r = 1; r < b.rows.size(); ++r) {
        out += "\n";
        row(b.rows[r]);
    }
    return out;
}

std::string imageMarkdown(const Block& b) {
    std::string alt;
    for (char c : b.altText) {
        // A bare "]" would end the alt text in the reader's image pattern: "a[1]" becomes
        // "a&#91;1&#93;".
        alt += c == '[' ? "&#91;" : c == ']' ? "&#93;" : c == '\\' ? "\\\\" : std::string(1, c);
    }
    std::string out = "![" + alt + "](" + b.url;
    auto w = b.metadata.find("width");
    auto h = b.metadata.find("height");
    const bool hasW = w != b.metadata.end() && w->is_number_integer();
    const bool hasH = h != b.metadata.end() && h->is_number_integer();
    // One size is enough: width 640 without a height gives " =640x".
    if (hasW || hasH) {
        out += " =" + (hasW ? std::to_string(w->get<long long>()) : std::string()) + "x" +
               (hasH ? std::to_string(h->get<long long>()) : std::string());
    }
    return out + ")";
}

}  // namespace

std::optional<std::string> markdownPieceOf(const Block& b, MarkdownWriteOptions options) {
    switch (b.kind) {
        case BlockKind::Paragraph: {
            const std::string type = b.blockType();
            if (type == "code") {
                // Code is written unescaped because the reader takes the lines between the fences
                // literally.
                return "```\n" + b.text.toUtf8() + "\n```";
            }
            const std::string text = inlineMarkdown(b.text);
            if (type == "blockquote") {
                return "> " + text;
            }
            // Only "header1" to "header6" pass, so the digit can serve directly as the number of
            // hashes; "header7" is written as a plain paragraph.
            if (type.size() == 7 && type.starts_with("header") && type[6] >= '1' &&
                type[6] <= '6') {
                return alignmentLine(b) + std::string(type[6] - '0', '#') + " " + text;
            }
            return alignmentLine(b) + text;
        }
        case BlockKind::Task:
            return spaces(b.indent) +
                   (b.isTaskCancelled() ? "- [-] "
                    : b.completed       ? "- [x] "
                                        : "- [ ] ") +
                   inlineMarkdown(b.text);
        case BlockKind::ListItem:
            // The extra level is the one the reader subtracts: indent 1 is written with four
            // spaces and read as 4 / 2 - 1 = 1.
            return spaces(b.indent + (options.selectionIndent ? 0 : 1)) +
                   (b.ordered ? "1. " : "* ") + inlineMarkdown(b.text);
        case BlockKind::Image:
            return imageMarkdown(b);
        case BlockKind::HorizontalRule:
            return "---";
        case BlockKind::Table:
            return tableMarkdown(b);
        default:
            // No value means that the block is left out entirely, without even a line break.
            return std::nullopt;
    }
}

bool markdownBlankLineAfter(const Block& b, const Block* next) {
    if (next == nullptr) {
        return false;
    }
    switch (b.kind) {
        case BlockKind::Paragraph:
            return true;
        case BlockKind::Task:
            // Neighbouring tasks, like list items of the same sort, stay on adjacent lines.
            return next->kind != BlockKind::Task;
        case BlockKind::ListItem:
            return !(next->kind == BlockKind::ListItem && next->ordered == b.ordered);
        // Other readers take a line right after a table as one of its rows, and one after a
        // picture as the picture's paragraph (a "---" under it even as a heading's rule).
        case BlockKind::Table:
        case BlockKind::Image:
            return true;
        default:
            return false;
    }
}

std::string writeMarkdownBlocks(const std::vector<BlockPtr>& blocks, MarkdownWriteOptions options) {
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = *blocks[i];
        std::optional<std::string> piece = markdownPieceOf(b, options);
        if (!piece) {
            continue;
        }
        // Tests a flag instead of i, since blocks before this one may have been left out.
        if (!first) {
            out += "\n";
        }
        first = false;
        out += *piece;
        if (markdownBlankLineAfter(b, i + 1 < blocks.size() ? blocks[i + 1].get() : nullptr)) {
            out += "\n";
        }
    }
    return out;
}

}  // namespace kestrova::thought_editor
