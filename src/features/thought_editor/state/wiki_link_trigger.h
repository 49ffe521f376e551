// The inline wiki-link trigger: an unclosed "[[" before the caret in one editable text, with the
// text typed after it as the query. The panel that lists notes for it is the view's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kestrova::thought_editor {

struct WikiLinkTrigger {
    std::size_t start = 0;  // UTF-16 offset of the first "["
    std::string query;
    friend bool operator==(const WikiLinkTrigger&, const WikiLinkTrigger&) = default;
};

// None for an expanded selection, an open composition, a caret before offset 2 or past the end,
// no "[[" before it, or a query holding "]]" or a line break or starting with white space.
std::optional<WikiLinkTrigger> findWikiLinkTrigger(const std::u16string& text, long selectionBase,
                                                   long selectionExtent, bool composing);

}  // namespace kestrova::thought_editor
