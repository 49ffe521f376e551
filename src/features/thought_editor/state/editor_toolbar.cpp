/*
 * Derives the header and toolbar state from plain values passed in, and keeps none between calls.
 * The buttons' active flags come from a scan of the selected characters, which stops at the first
 * one carrying the style and is run once for each inline style. Nothing here changes the document.
 */
#include "features/thought_editor/state/editor_toolbar.h"

#include <algorithm>

namespace kestrova::thought_editor {
namespace {

// Whether any selected character of a text block carries `style`.
bool anyCarries(const Document& document, const DocumentSelection& selection,
                const Attribution& style) {
    auto start = selection.base;
    auto end = selection.extent;
    auto a = document.indexOf(start.nodeId);
    auto b = document.indexOf(end.nodeId);
    if (!a || !b) {
        return false;
    }
    // A selection dragged backwards has its extent before its base. Positions and indices are
    // swapped together, since the loop below pairs `a` with `start` and `b` with `end`.
    if (*b < *a || (*a == *b && end.offset < start.offset)) {
        std::swap(start, end);
        std::swap(a, b);
    }
    for (std::size_t i = *a; i <= *b; ++i) {
        const Block& block = *document.at(i);
        if (!block.isTextBlock()) {
            continue;
        }
        const std::size_t from = i == *a ? start.offset : 0;
        // The end offset is exclusive and is cut to the text's length. With base 3 in block 0 and
        // extent 2 in block 2, this reads block 0 from 3, all of block 1, and characters 0 and 1
        // of block 2.
        const std::size_t to =
            std::min(i == *b ? end.offset : block.text.length(), block.text.length());
        for (std::size_t at = from; at < to; ++at) {
            if (block.text.hasAttributionAt(style, at)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string breadcrumbLabel(const std::optional<std::string>& folderName) {
    return folderName && !folderName->empty() ? *folderName : "Home";
}

double breadcrumbOpacity(double scrollOffset) {
    // Offset 12 gives 0.5, and 24 or more gives 0; a negative offset stays at 1.
    return std::clamp(1 - scrollOffset / 24, 0.0, 1.0);
}

bool breadcrumbTakesTaps(double opacity) {
    return opacity > 0.05;
}

bool showsSelectionToolbar(const Document& document,
                           const std::optional<DocumentSelection>& selection) {
    if (!selection || selection->isCollapsed()) {
        return false;
    }
    // Only a selection within one node is looked up; one that spans nodes shows the toolbar even
    // if it starts or ends in a table.
    if (selection->base.nodeId == selection->extent.nodeId) {
        const auto block = document.byId(selection->base.nodeId);
        return block && block->kind != BlockKind::Table;
    }
    return true;
}

std::vector<SelectionToolbarButton> selectionToolbarButtons(const Document& document,
                                                            const DocumentSelection& selection) {
    using A = SelectionToolbarAction;
    return {
        {A::bold, "Bold", anyCarries(document, selection, Attribution::bold())},
        {A::italic, "Italic", anyCarries(document, selection, Attribution::italics())},
        {A::strikethrough, "Strikethrough",
         anyCarries(document, selection, Attribution::strikethrough())},
        {A::bulletedList, "Bulleted list", false, true},
        {A::numberedList, "Numbered list"},
        {A::task, "Task"},
        {A::blockquote, "Blockquote"},
        {A::codeBlock, "Code block"},
        {A::link, "Link", false, true},
    };
}

}  // namespace kestrova::thought_editor
