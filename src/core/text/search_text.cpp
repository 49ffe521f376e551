/*
 * Turns text into lower-cased letter-and-digit tokens and gives similarity scores for queries,
 * titles and short texts. The token functions lower-case first and then run a shared compiled
 * pattern, and searchKeywords filters that result through the stop-word list. The edit and bigram
 * functions compare whole graphemes, while fuzzyMatchScore works on UTF-16 code units. The
 * white-space functions copy ill-formed bytes through unchanged.
 */
#include "core/text/search_text.h"

#include <algorithm>
#include <array>

#include "core/text/case.h"
#include "core/text/graphemes.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::search {
namespace {

constexpr std::array<std::string_view, 33> kStopWords = {
    "a",   "an",    "and",  "are",   "as",    "at",   "be",   "but", "by",  "for",  "if",
    "in",  "into",  "is",   "it",    "no",    "not",  "of",   "on",  "or",  "such", "that",
    "the", "their", "then", "there", "these", "they", "this", "to",  "was", "will", "with"};

constexpr std::array<std::string_view, 18> kFillerWords = {
    "anything", "about", "could",  "find",   "give", "know", "look", "me",    "my",
    "note",     "notes", "please", "search", "show", "tell", "what", "where", "would"};

// Never destroyed: worker jobs tokenise with these, and one still running while the process
// exits would otherwise match against a pattern the exit handlers already freed.
const text::Regex& tokenPattern() {
    // Built on the first call; C++ runs the initialisation of a local static once even when
    // several threads arrive together.
    static const text::Regex& pattern = *new text::Regex("[\\p{L}\\p{N}]+");
    return pattern;
}

const text::Regex& wordCharacter() {
    static const text::Regex& pattern = *new text::Regex("[\\p{L}\\p{N}]");
    return pattern;
}

}  // namespace

// The comparison is exact and the list is lower-case, so "The" is not found; callers pass tokens
// that are already lower-cased.
bool isStopWord(std::string_view token) {
    return std::find(kStopWords.begin(), kStopWords.end(), token) != kStopWords.end();
}

bool isQueryFillerWord(std::string_view keyword) {
    return std::find(kFillerWords.begin(), kFillerWords.end(), keyword) != kFillerWords.end();
}

std::vector<std::string> hybridSearchTokens(std::string_view text) {
    const std::string lower = text::toLower(text);
    std::vector<std::string> out;
    for (const auto& m : tokenPattern().findAll(lower)) {
        if (!m.group().empty()) {
            out.emplace_back(m.group());
        }
    }
    return out;
}

std::vector<std::string> searchKeywords(std::string_view text) {
    std::vector<std::string> out = hybridSearchTokens(text);
    std::erase_if(out, [](const std::string& t) { return isStopWord(t); });
    return out;
}

// The pattern has no "+", so each letter or digit is one match: "a1 b" gives 3. Combining marks
// are neither letters nor digits and add nothing.
std::size_t wordCharacterCount(std::string_view query) {
    return wordCharacter().findAll(query).size();
}

bool qualifiesForMeaningSearch(std::string_view query) {
    return wordCharacterCount(query) > 2;
}

std::size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty()) {
        return b.size();
    }
    if (b.empty()) {
        return a.size();
    }
    // Two rows stand in for the full table: prev[j] is the distance between the first i - 1 items
    // of a and the first j items of b. It starts as 0, 1, 2 and so on, the cost of building b from
    // nothing.
    std::vector<std::size_t> prev(b.size() + 1);
    std::vector<std::size_t> cur(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        prev[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of inserting b's item, deleting a's item, or pairing the two, which is
            // free when they are equal.
            cur[j] = std::min({cur[j - 1] + 1, prev[j] + 1, prev[j - 1] + cost});
        }
        std::swap(prev, cur);
    }
    // The swap at the end of each round leaves the finished row in prev, not in cur.
    return prev[b.size()];
}

double editSimilarity(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) {
        return 0.0;
    }
    if (a == b) {
        return 1.0;
    }
    const auto ga = graphemes(a);
    const auto gb = graphemes(b);
    const double longest = static_cast<double>(std::max(ga.size(), gb.size()));
    // For "kitten" and "sitting" the distance is 3 and the longer length 7, giving 1 - 3/7, about
    // 0.57.
    const double value = 1.0 - static_cast<double>(editDistance(ga, gb)) / longest;
    return std::clamp(value, 0.0, 1.0);
}

std::optional<int> fuzzyMatchScore(std::string_view query, std::string_view text) {
    if (query.empty()) {
        return 0;
    }
    const std::u16string q = text::toUtf16(text::toLower(query));
    const std::u16string t = text::toUtf16(text::toLower(text));
    std::size_t from = 0;
    // With -2 a first hit at index 0 does not count as following a previous hit; -1 would give it
    // the bonus for adjacent characters.
    long previous = -2;
    int score = 0;
    for (const char16_t unit : q) {
        // Taking the earliest occurrence is enough to decide whether the query is a subsequence,
        // because it leaves the most text for the units that follow.
        const std::size_t k = t.find(unit, from);
        if (k == std::u16string::npos) {
            return std::nullopt;
        }
        // Query "ab" on text "ab": "a" earns 1 + 6 at the start, "b" earns 5 for adjacency, and
        // the length bonus below adds 198 / 20 = 9, so the score is 21.
        score += static_cast<long>(k) == previous + 1 ? 5 : 1;
        if (k == 0) {
            score += 6;
        } else {
            const char16_t before = t[k - 1];
            if (before == u' ' || before == u'-' || before == u'.' || before == u'/' ||
                before == u'_') {
                score += 6;
            }
        }
        from = k + 1;
        previous = static_cast<long>(k);
    }
    const std::size_t length = text::utf16Length(text);
    // Shorter texts gain up to 10 points, and 200 units or more gain none. The min keeps the
    // unsigned subtraction from wrapping.
    score += static_cast<int>((200 - std::min<std::size_t>(length, 200)) / 20);
    return score;
}

std::string collapseWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const auto cp : text::CodePoints(text)) {
        if (cp.valid && text::isJsWhitespace(cp.codePoint)) {
            // A space is only owed once something has been written, and it is paid by the next
            // kept character. So leading and trailing runs vanish: "  a  b " becomes "a b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out += ' ';
            pendingSpace = false;
        }
        out.append(text.substr(cp.offset, cp.size));
    }
    return out;
}

std::string removeWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const auto cp : text::CodePoints(text)) {
        if (!(cp.valid && text::isJsWhitespace(cp.codePoint))) {
            out.append(text.substr(cp.offset, cp.size));
        }
    }
    return out;
}

std::set<std::string> characterBigrams(std::string_view text) {
    const auto chars = graphemes(collapseWhitespace(text));
    std::set<std::string> out;
    if (chars.size() == 1) {
        out.insert(chars.front());
        return out;
    }
    // Writing i + 1 < size instead of i < size - 1 keeps an empty list from wrapping around. The
    // set drops repeated pairs: "abab" gives "ab" and "ba".
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        out.insert(chars[i] + chars[i + 1]);
    }
    return out;
}

}  // namespace kestrova::search
