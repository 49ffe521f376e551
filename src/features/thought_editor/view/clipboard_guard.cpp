/*
 * Builds the clipboard forms of a selection or a whole note, and the list of formats to offer.
 * clipboardContentFor leaves pictures empty, so they must be filled in before clipboardTargetsFor
 * is called, or their types are not listed.
 */
#include "features/thought_editor/view/clipboard_guard.h"

#include "core/text/whitespace.h"
#include "document/conversions.h"
#include "document/editor_clipboard.h"

namespace kestrova::thought_editor::view {

std::optional<ClipboardContent> clipboardContentFor(const Document& document,
                                                    const DocumentSelection& selection,
                                                    bool contentHidden) {
    // Hidden content is tested first, so no text, HTML or image id is produced for it.
    if (contentHidden || selection.isCollapsed() || !document.normalize(selection)) {
        return std::nullopt;
    }
    ClipboardContent content;
    content.text = markdownForSelection(document, selection);
    content.imageAssetIds = imageAssetIdsInRange(document, selection);
    const bool hasImages = !content.imageAssetIds.empty();
    // A selection of pictures may have blank text and must still be copied, hence the second
    // condition.
    if (text::trim(content.text).empty() && !hasImages) {
        return std::nullopt;
    }
    content.html = clipboardHtmlForRange(document, selection);
    content.imagesOnly = hasImages && rangeConsistsOfImageBlocks(document, selection);
    return content;
}

std::vector<std::string> clipboardTargetsFor(const ClipboardContent& content) {
    std::vector<std::string> targets;
    // The picture types keep the order they have in the content.
    for (const auto& picture : content.pictures) {
        targets.push_back(picture.mimeType);
    }
    targets.emplace_back(kEditorFragmentFormat);
    if (!content.imagesOnly) {
        for (const char* target :
             {"text/html", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
            targets.emplace_back(target);
        }
    }
    return targets;
}

std::optional<std::string> noteClipboardText(const std::string& title,
                                             const std::string& markdown) {
    const std::string head(text::trim(title));
    // Only the end is trimmed, because leading spaces can carry meaning in markdown, such as an
    // indented code block.
    const std::string body(text::trimRight(markdown));
    if (head.empty() && body.empty()) {
        return std::nullopt;
    }
    if (head.empty() || body.empty()) {
        return head.empty() ? body : head;
    }
    return head + "\n\n" + body;
}

}  // namespace kestrova::thought_editor::view
