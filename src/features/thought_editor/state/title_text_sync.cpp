/*
 * Tells the user's edits from program writes by comparing two strings: setText updates both,
 * fieldChanged only the current one, and takeUserChange reports a difference once.
 */
#include "features/thought_editor/state/title_text_sync.h"

#include <algorithm>

#include "core/text/utf.h"

namespace kestrova::thought_editor {

void TitleTextSync::setText(std::string text, std::optional<TextSelection> selection) {
    // Copied before the move below, which leaves the parameter unspecified.
    lastKnown_ = text;
    text_ = std::move(text);
    const long end = static_cast<long>(text::utf16Length(text_));
    selection_ = selection ? clampTextSelection(*selection, end) : TextSelection{end, end};
}

void TitleTextSync::fieldChanged(std::string text, TextSelection selection) {
    text_ = std::move(text);
    selection_ = selection;
}

bool TitleTextSync::takeUserChange() {
    if (text_ == lastKnown_) {
        return false;
    }
    lastKnown_ = text_;
    return true;
}

TextSelection clampTextSelection(TextSelection selection, long length) {
    // One negative end discards both: with length 5, {-1, 3} gives {5, 5}, while {2, 9} gives {2,
    // 5}.
    if (selection.base < 0 || selection.extent < 0) {
        return {length, length};
    }
    return {std::min(selection.base, length), std::min(selection.extent, length)};
}

}  // namespace kestrova::thought_editor
