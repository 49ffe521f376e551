// Linear scanners for the bracketed link forms of the markdown extensions: wiki links, internal
// note links and AI note links. Each finds what its backtracking pattern found (leftmost, not
// overlapping) in one pass, so text written to defeat a pattern (thousands of open brackets
// before a close) costs its length, not its length squared.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kestrova::thought_editor {

// One found link: its whole text, the text between the brackets and its target part.
struct LinkScanMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view label;
    std::string_view target;
    bool image = false;
};

using LinkScanReplacer = std::function<std::string(const LinkScanMatch&)>;

// "[[inner]]": inner is at least one character and holds no "]]" (in `label`; `target` empty).
std::string replaceWikiLinks(std::string_view text, const LinkScanReplacer& replace);
// "[label](kestrova://thought/<target>)" (optionally after "!", then `image`): a label of one or
// more characters without an unescaped "]" (a backslash escapes any character but a line end),
// a target of one or more characters up to the first ")". `target` is the whole address.
std::string replaceInternalLinks(std::string_view text, const LinkScanReplacer& replace);
// "[label](kestrova://thought/<uuid or digits>)" not after "!": the label may be empty; `target`
// is the uuid or the digits.
std::string replaceNoteIdLinks(std::string_view text, const LinkScanReplacer& replace);

}  // namespace kestrova::thought_editor
