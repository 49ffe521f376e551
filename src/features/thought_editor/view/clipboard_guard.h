// What the view puts on the clipboard for a selection: markdown-ish plain text and the app's
// HTML form (also under the app's own fragment format), or nothing at all while the note's hidden
// text is locked, so a copy or cut of a locked sensitive note never leaks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor::view {

// One picture as the clipboard offers it: a MIME type and the bytes in that format.
struct ClipboardPicture {
    std::string mimeType;
    std::vector<std::uint8_t> bytes;
};

struct ClipboardContent {
    std::string text;
    std::string html;
    // The copied range is pictures only: the fragment format alone carries it (with the same
    // HTML), so another application never gets an empty text for it.
    bool imagesOnly = false;
    // The managed pictures of the range in order; the first one's bytes go on the clipboard.
    std::vector<std::string> imageAssetIds;
    // The first picture's forms (PNG first for types other programs rarely read), offered
    // ahead of the other targets so other programs and other notes can take the picture.
    std::vector<ClipboardPicture> pictures;
};

// Nothing for a collapsed or unknown selection, a selection of only white space without
// pictures, or while `contentHidden`.
std::optional<ClipboardContent> clipboardContentFor(const Document& document,
                                                    const DocumentSelection& selection,
                                                    bool contentHidden);

// The clipboard targets offered for the content: the picture's forms first, then the app's
// own fragment, then (unless the range is pictures only) HTML and text.
std::vector<std::string> clipboardTargetsFor(const ClipboardContent& content);

// The whole note as one text: the trimmed title and the body's markdown without trailing white
// space, the non-empty ones joined by a blank line; none when both are empty.
std::optional<std::string> noteClipboardText(const std::string& title, const std::string& markdown);

}  // namespace kestrova::thought_editor::view
