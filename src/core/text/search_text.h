// The text functions every search shares: tokens and keywords with their stop words, the request
// words a query sheds before a title fallback, the letter-or-digit count that decides whether a
// query is long enough for a meaning search, edit similarity over user-perceived characters, the
// in-order fuzzy score of titles and commands, and character bigrams. Pure; no state.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::search {

inline constexpr std::size_t kSnippetWindow = 220;

bool isStopWord(std::string_view token);
bool isQueryFillerWord(std::string_view keyword);

// Every run of Unicode letters and digits of the lower-cased text, in order, repeats kept.
std::vector<std::string> hybridSearchTokens(std::string_view text);
// The same without stop words.
std::vector<std::string> searchKeywords(std::string_view text);

// Letters and digits of the query (any script).
std::size_t wordCharacterCount(std::string_view query);
// Three or more letters or digits.
bool qualifiesForMeaningSearch(std::string_view query);

// Levenshtein distance with unit costs over two character lists.
std::size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b);
// 0 when either is empty, 1 when equal, else 1 - distance / longer length over graphemes.
double editSimilarity(std::string_view a, std::string_view b);

// In-order subsequence score over UTF-16 code units, case-insensitive; nullopt when the query
// does not match. An empty query scores 0.
std::optional<int> fuzzyMatchScore(std::string_view query, std::string_view text);

inline bool isInSnippetWindow(std::size_t start, std::size_t position) {
    return start <= position && position < start + kSnippetWindow;
}

// Every white-space run replaced by one space, then trimmed.
std::string collapseWhitespace(std::string_view text);
// The text with every white-space run removed.
std::string removeWhitespace(std::string_view text);

// Adjacent grapheme pairs of the collapsed text; one grapheme gives itself; none gives none.
std::set<std::string> characterBigrams(std::string_view text);

}  // namespace kestrova::search
