// What a paste reads, decided from the targets the clipboard's owner offers before anything is
// asked for: some owners (screenshot tools, xclip) answer every request with their bytes, so a
// format that is not offered is never requested, and a picture is never read as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::thought_editor::view {

enum class PasteSource {
    fragment,  // the app's own blocks
    html,      // HTML carrying the app's document marker
    files,     // a picture or a copied file, through the media host
    text,      // plain text, with markdown unless asked for the plain lines
};

// In the order they are tried: our fragment, our HTML, pictures and files (ahead of any text the
// owner also offers), then text. `plainOnly` (Ctrl+Shift+V) reads the text alone; `takesFiles`
// says whether a media host is there to take pictures and files.
std::vector<PasteSource> pasteSourcesFor(const std::vector<std::string>& targets, bool plainOnly,
                                         bool takesFiles);

// Text that is not binary: valid UTF-8 without a NUL.
bool isPastableText(std::string_view text);

}  // namespace kestrova::thought_editor::view
