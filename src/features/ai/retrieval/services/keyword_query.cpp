/*
 * Turns typed text into FTS5 match strings: queryVariant settles the words, ftsMatchQuery quotes
 * them, and ftsTitleMatchQuery confines the result to the title column.
 */
#include "features/ai/retrieval/services/keyword_query.h"

#include <algorithm>

#include "core/text/search_text.h"
#include "core/text/utf.h"

namespace kestrova::retrieval {

std::string focusedSearchQuery(std::string_view text) {
    std::string out;
    for (const auto& keyword : search::searchKeywords(text)) {
        if (search::isQueryFillerWord(keyword)) {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += keyword;
    }
    return out;
}

std::string queryVariant(std::string_view query) {
    // A query of filler words alone focuses to nothing, so its own text stands in and stays
    // searchable.
    std::string focused = focusedSearchQuery(query);
    return focused.empty() ? search::collapseWhitespace(query) : focused;
}

std::string ftsMatchQuery(std::string_view variant, bool orForm) {
    std::string out;
    for (const auto& keyword : search::searchKeywords(variant)) {
        if (!out.empty()) {
            out += orForm ? " OR " : " ";
        }
        out += '"';
        out += keyword;
        out += '"';
        // A star on a single letter would match each word that begins with it.
        if (text::utf16Length(keyword) > 1) {
            out += '*';
        }
    }
    return out;
}

std::string ftsTitleMatchQuery(std::string_view variant) {
    const std::string match = ftsMatchQuery(variant, false);
    return match.empty() ? std::string() : "title: (" + match + ")";
}

std::size_t keywordCandidateCount(std::size_t n) {
    // n = 5 gives 32, 20 gives 80, 60 gives 100 and 150 gives 150.
    return std::max(n, std::clamp<std::size_t>(4 * n, 32, 100));
}

}  // namespace kestrova::retrieval
