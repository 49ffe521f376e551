// What the view puts on the clipboard for a selection: markdown-ish plain text and the app's
// HTML form, or nothing at all while the note's hidden text is locked, so a copy or cut of a
// locked sensitive note never leaks it.
#pragma once

#include <optional>
#include <string>

#include "features/thought_editor/logic/document.h"

namespace kestrova::thought_editor::view {

struct ClipboardContent {
    std::string text;
    std::string html;
};

// Nothing for a collapsed or unknown selection, or while `contentHidden`.
std::optional<ClipboardContent> clipboardContentFor(const Document& document,
                                                    const DocumentSelection& selection,
                                                    bool contentHidden);

}  // namespace kestrova::thought_editor::view
