/*
 * Finds the wiki link being typed at the caret by taking the last "[[" before it and testing the
 * text between the two. It keeps no state, and the result depends on the arguments alone.
 */
#include "features/thought_editor/state/wiki_link_trigger.h"

#include <unicode/uchar.h>

#include "core/text/utf.h"

namespace kestrova::thought_editor {

std::optional<WikiLinkTrigger> findWikiLinkTrigger(const std::u16string& text, long selectionBase,
                                                   long selectionExtent, bool composing) {
    if (selectionBase < 0 || selectionBase != selectionExtent || composing) {
        return std::nullopt;
    }
    const long caret = selectionExtent;
    if (caret < 2 || caret > static_cast<long>(text.size())) {
        return std::nullopt;
    }
    // The search starts at caret - 2, so both brackets lie before the caret. For "see [[No" with
    // the caret at 8, it finds 4 and the query is "No".
    const std::size_t start = text.rfind(u"[[", static_cast<std::size_t>(caret - 2));
    if (start == std::u16string::npos) {
        return std::nullopt;
    }
    const std::u16string query =
        text.substr(start + 2, static_cast<std::size_t>(caret) - start - 2);
    if (query.find(u"]]") != std::u16string::npos ||
        query.find_first_of(u"\n\r") != std::u16string::npos) {
        return std::nullopt;
    }
    // The empty test must come first, since front() on an empty string is undefined. A bare "[["
    // passes with an empty query.
    if (!query.empty() && u_isUWhiteSpace(query.front())) {
        return std::nullopt;
    }
    return WikiLinkTrigger{start, text::fromUtf16(query)};
}

}  // namespace kestrova::thought_editor
