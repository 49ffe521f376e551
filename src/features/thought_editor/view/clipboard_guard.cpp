#include "features/thought_editor/view/clipboard_guard.h"

#include "features/thought_editor/logic/conversions.h"
#include "features/thought_editor/logic/editor_clipboard.h"

namespace kestrova::thought_editor::view {

std::optional<ClipboardContent> clipboardContentFor(const Document& document,
                                                    const DocumentSelection& selection,
                                                    bool contentHidden) {
    if (contentHidden || selection.isCollapsed() || !document.normalize(selection)) {
        return std::nullopt;
    }
    ClipboardContent content;
    content.text = markdownForSelection(document, selection);
    content.html = clipboardHtmlForRange(document, selection);
    return content;
}

}  // namespace kestrova::thought_editor::view
