#include "document/markdown_blocks.h"
#include "document/markdown_inline.h"

namespace kestrova::thought_editor {

namespace {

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

std::string spaces(int levels) {
    return std::string(static_cast<std::size_t>(levels) * 2, ' ');
}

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
            out += " " + inlineMarkdown(c->text, {.escapePipes = true}) + " |";
        }
    };
    if (b.rows.empty()) {
        return out;
    }
    row(b.rows[0]);
    out += "\n|";
    for (std::size_t c = 0; c < b.rows[0].size(); ++c) {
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
        alt += c == '[' ? "&#91;" : c == ']' ? "&#93;" : c == '\\' ? "\\\\" : std::string(1, c);
    }
    std::string out = "![" + alt + "](" + b.url;
    auto w = b.metadata.find("width");
    auto h = b.metadata.find("height");
    const bool hasW = w != b.metadata.end() && w->is_number_integer();
    const bool hasH = h != b.metadata.end() && h->is_number_integer();
    if (hasW || hasH) {
        out += " =" + (hasW ? std::to_string(w->get<long long>()) : std::string()) + "x" +
               (hasH ? std::to_string(h->get<long long>()) : std::string());
    }
    return out + ")";
}

}  // namespace

std::string writeMarkdownBlocks(const std::vector<BlockPtr>& blocks, MarkdownWriteOptions options) {
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = *blocks[i];
        const Block* next = i + 1 < blocks.size() ? blocks[i + 1].get() : nullptr;
        std::string piece;
        switch (b.kind) {
            case BlockKind::Paragraph: {
                const std::string type = b.blockType();
                const std::string text = inlineMarkdown(b.text);
                if (type == "code") {
                    piece = "```\n" + b.text.toUtf8() + "\n```";
                } else if (type == "blockquote") {
                    piece = "> " + text;
                } else if (type.size() == 7 && type.starts_with("header") && type[6] >= '1' &&
                           type[6] <= '6') {
                    piece = alignmentLine(b) + std::string(type[6] - '0', '#') + " " + text;
                } else {
                    piece = alignmentLine(b) + text;
                }
                if (next) {
                    piece += "\n";
                }
                break;
            }
            case BlockKind::Task:
                piece = spaces(b.indent) +
                        (b.isTaskCancelled() ? "- [-] "
                         : b.completed       ? "- [x] "
                                             : "- [ ] ") +
                        inlineMarkdown(b.text);
                if (next && next->kind != BlockKind::Task) {
                    piece += "\n";
                }
                break;
            case BlockKind::ListItem:
                piece = spaces(b.indent + (options.selectionIndent ? 0 : 1)) +
                        (b.ordered ? "1. " : "* ") + inlineMarkdown(b.text);
                if (next && !(next->kind == BlockKind::ListItem && next->ordered == b.ordered)) {
                    piece += "\n";
                }
                break;
            case BlockKind::Image:
                piece = imageMarkdown(b);
                break;
            case BlockKind::HorizontalRule:
                piece = "---";
                break;
            case BlockKind::Table:
                piece = tableMarkdown(b);
                break;
            default:
                continue;
        }
        if (!first) {
            out += "\n";
        }
        first = false;
        out += piece;
    }
    return out;
}

}  // namespace kestrova::thought_editor
