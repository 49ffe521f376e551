/*
 * Turns the text in front of the caret into a slash query, ranks the command table against it and
 * works out where the menu goes. detectSlashTrigger yields the query that filterSlashCommands
 * matches without regard to case, wrapSlashIndex moves a highlight through a list of rows, and
 * placeSlashMenu sizes and places the menu for a number of rows. The only state kept between calls
 * is the command table, built once; everything else is computed from the arguments.
 */
#include "features/thought_editor/state/slash_menu.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/text/utf.h"

namespace kestrova::thought_editor {
namespace {

// Folds one UTF-16 unit at a time. Surrogates are passed over, so letters beyond U+FFFF keep their
// case, and a lower form that would not fit one unit is dropped in favour of the original.
std::string lowered(const std::string& text) {
    std::u16string units = text::toUtf16(text);
    for (auto& unit : units) {
        if (unit < 0xD800 || unit > 0xDFFF) {
            const UChar32 lower = u_tolower(unit);
            if (lower <= 0xFFFF) {
                unit = static_cast<char16_t>(lower);
            }
        }
    }
    return text::fromUtf16(units);
}

std::vector<SlashCommand> buildCommands() {
    std::vector<SlashCommand> out;
    for (int level = 1; level <= 6; ++level) {
        const std::string n = std::to_string(level);
        out.push_back({"h" + n,
                       "Heading " + n,
                       "Format as heading " + n,
                       {"heading", "h" + n, "title", "h"},
                       SlashAction::heading,
                       level});
    }
    out.push_back({"wikilink",
                   "Wiki link",
                   "Insert [[wiki]] link",
                   {"wiki", "wikilink", "link", "note", "[["},
                   SlashAction::wikiLink});
    out.push_back({"quote",
                   "Blockquote",
                   "Start a quoted block",
                   {"quote", "blockquote", ">"},
                   SlashAction::blockquote});
    out.push_back({"code",
                   "Code block",
                   "Insert a code block",
                   {"code", "codeblock", "```"},
                   SlashAction::codeBlock});
    out.push_back({"checkbox",
                   "Checkbox",
                   "Toggle a task checkbox",
                   {"task", "todo", "checkbox", "check"},
                   SlashAction::checkbox});
    out.push_back({"divider",
                   "Divider",
                   "Insert a horizontal rule",
                   {"divider", "hr", "---"},
                   SlashAction::divider});
    out.push_back({"table",
                   "Table",
                   "Insert an editable table",
                   {"table", "grid", "sheet", "columns", "rows"},
                   SlashAction::table});
    out.push_back({"image",
                   "Image",
                   "Insert image from device",
                   {"image", "photo", "picture", "upload", "attachment"},
                   SlashAction::image});
    out.push_back({"file",
                   "Attachment",
                   "Insert file attachment from device",
                   {"file", "attachment", "document", "pdf", "word", "paperclip"},
                   SlashAction::file});
    return out;
}

bool isWordBreak(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

}  // namespace

const std::vector<SlashCommand>& slashCommands() {
    // Immutable table shared by every editor.
    static const std::vector<SlashCommand> commands = buildCommands();
    return commands;
}

std::optional<SlashTrigger> detectSlashTrigger(const Document& document,
                                               const std::optional<DocumentSelection>& selection) {
    if (!selection || !selection->isCollapsed()) {
        return std::nullopt;
    }
    const auto block = document.byId(selection->extent.nodeId);
    if (!block || !block->isTextBlock()) {
        return std::nullopt;
    }
    const std::u16string& text = block->text.text;
    const std::size_t caret = selection->extent.offset;
    // At offset 0 there is nothing before the caret to search, and an offset past the end would
    // make the walk below read outside the text.
    if (caret == 0 || caret > text.size()) {
        return std::nullopt;
    }
    // Walks back to the first unit of the word. In "see /he" with the caret at 7, start stops at 4
    // because text[3] is a space, and the query becomes "he".
    std::size_t start = caret;
    while (start > 0 && !isWordBreak(text[start - 1])) {
        --start;
    }
    // A slash inside a word does not count: "and/or" starts with "a". With the caret at the very
    // end just after a space, start equals the size and there is no unit to test.
    if (start >= text.size() || text[start] != u'/') {
        return std::nullopt;
    }
    const std::u16string query = text.substr(start + 1, caret - start - 1);
    // A second slash ends the trigger, so typing a path such as "/usr/bin" gives none.
    if (query.find_first_of(u"/\t ") != std::u16string::npos) {
        return std::nullopt;
    }
    return SlashTrigger{block->id, start, text::fromUtf16(query)};
}

// The result points into `commands`, so that vector must outlive it and stay unchanged while the
// pointers are used.
std::vector<const SlashCommand*> filterSlashCommands(const std::string& query,
                                                     const std::vector<SlashCommand>& commands) {
    const std::string q = lowered(query);
    struct Ranked {
        const SlashCommand* command;
        int rank;
        std::size_t order;
    };
    std::vector<Ranked> ranked;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const SlashCommand& c = commands[i];
        const std::string id = lowered(c.id);
        // An empty query matches every command with rank 0, which leaves table order apart from
        // the wiki link.
        const bool idStarts = q.empty() || id.starts_with(q);
        const bool keyword = std::any_of(c.keywords.begin(), c.keywords.end(), [&](const auto& k) {
            return lowered(k).find(q) != std::string::npos;
        });
        if (!idStarts && !keyword) {
            continue;
        }
        // Rank 1 still needs a keyword match to get this far. For "he", checkbox has it inside its
        // id and gets 1, while h1 to h6 match only through "heading" and get 2, so checkbox is
        // listed before them.
        int rank = idStarts ? 0 : (id.find(q) != std::string::npos ? 1 : 2);
        // Goes first among the matches, but only after passing the match test above like the
        // others.
        if (c.id == "wikilink") {
            rank = -1;
        }
        ranked.push_back({&c, rank, i});
    }
    // The sort must be stable: h1 to h6 often tie, and only stability keeps them in table order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    std::vector<const SlashCommand*> out;
    for (const auto& r : ranked) {
        out.push_back(r.command);
    }
    return out;
}

int wrapSlashIndex(int index, int delta, int count) {
    if (count <= 0) {
        return 0;
    }
    // The remainder takes the sign of the dividend in C++, hence the second step: index 0, delta
    // -1, count 5 gives -1, then 4.
    return ((index + delta) % count + count) % count;
}

SlashMenuPlacement placeSlashMenu(double anchorX, double anchorY, const SlashMenuRoom& room,
                                  int rows) {
    SlashMenuPlacement p;
    const double bottomLimit = room.screenHeight - room.bottomInset - room.bottomPadding - 12;
    const double topLimit = room.topPadding + 12;
    const double below = std::max(0.0, bottomLimit - anchorY - 24);
    const double above = std::max(0.0, anchorY - topLimit - 24);
    // Each row takes 64, plus 16 in all and 1 between rows: one row gives 80, raised to 120; three
    // give 210; four give 275, cut to 240.
    const double wanted = std::clamp(rows * 64.0 + 16 + (rows >= 2 ? rows - 1 : 0), 120.0, 240.0);
    // Opens upward only when the room below is both too small and less than the room above; a tie
    // stays below.
    p.upward = below < wanted && below < above;
    const double usable = p.upward ? above : below;
    if (usable < 48) {
        return p;
    }
    p.shown = true;
    p.height = std::min(wanted, usable);
    p.width = std::min(room.screenWidth - 24, 280.0);
    p.top = p.upward ? std::max(topLimit, anchorY - 24 - p.height)
                     : std::min(anchorY + 24, bottomLimit - p.height);
    // The left margin is applied last and so wins over the right one. On a 360 wide screen the
    // width is 280: an anchor at 350 gives 68, an anchor at 20 gives 12.
    p.left = std::max(12.0, std::min(anchorX - p.width / 2, room.screenWidth - 12 - p.width));
    return p;
}

}  // namespace kestrova::thought_editor
