// How an interactive table cell is shown when it is not being edited: its text (a formula's
// result carrying the styles that cover the whole cell), the runs of that text styled for the
// cell's block type, the tooltip and the link mark. Plain values; the table widget only turns
// them into Pango attributes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "features/thought_editor/logic/style/editor_stylesheet.h"
#include "features/thought_editor/logic/style/editor_text_style.h"

namespace kestrova::formulas {
class TableCalculationSession;
}

namespace kestrova::thought_editor {

// The cell's text style for a block type: the body text, changed for headers, quotes and code.
EditorTextStyle tableCellTextStyle(const EditorStylesheet& sheet, std::string_view blockType);

struct TableCellStyledRun {
    std::size_t begin = 0;  // UTF-8 bytes of TableCellLook::text
    std::size_t end = 0;
    ResolvedInlineStyle style;
};

struct TableCellLink {
    std::string url;
    bool noteLink = false;  // a link to another note (drawn with the wiki-link glyph)
};

struct TableCellLook {
    std::string blockType;  // the cell's style, with the header default for row 0
    EditorTextStyle base;
    std::string text;  // UTF-8
    std::vector<TableCellStyledRun> runs;
    std::string tooltip;                // empty: none
    std::optional<TableCellLink> link;  // never for a formula cell
    bool formula = false;
};

// `session` may be null or not know the cell: a formula cell then shows its stored text.
TableCellLook tableCellLook(const EditorStylesheet& sheet, const Block& cell, int row,
                            const formulas::TableCalculationSession* session);

}  // namespace kestrova::thought_editor
