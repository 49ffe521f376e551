// Reading a mistyped word as the index word it was meant to be: a restricted edit distance
// (neighbour swaps count once, as the commonest typo) under a length-based limit.
#include <algorithm>
#include <vector>

#include "core/text/utf.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {
namespace {

std::u32string codePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = text::decodeUtf8At(text, at);
        out.push_back(decoded.codePoint);
        at += decoded.size;
    }
    return out;
}

}  // namespace

int allowedTypos(std::size_t characters) {
    return characters < 4 ? 0 : characters < 7 ? 1 : 2;
}

std::optional<int> typoDistance(std::u32string_view a, std::u32string_view b, int limit) {
    const auto n = a.size();
    const auto m = b.size();
    if (static_cast<int>(n > m ? n - m : m - n) > limit) {
        return std::nullopt;
    }
    // Three rows: the one before last is needed for a swap.
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    for (std::size_t j = 0; j <= m; ++j) {
        previous[j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        int rowBest = current[0];
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int value = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                value = std::min(value, before[j - 2] + 1);
            }
            current[j] = value;
            rowBest = std::min(rowBest, value);
        }
        if (rowBest > limit) {
            return std::nullopt;
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m] <= limit ? std::optional(previous[m]) : std::nullopt;
}

std::optional<std::string> closestWord(
    std::string_view word, const std::vector<std::pair<std::string, std::int64_t>>& candidates) {
    const std::u32string w = codePoints(word);
    const int limit = allowedTypos(w.size());
    if (limit == 0) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    int bestDistance = limit + 1;
    std::int64_t bestNotes = 0;
    for (const auto& [candidate, notes] : candidates) {
        if (candidate == word) {
            return std::nullopt;  // a word of the index is no typo
        }
        const auto d = typoDistance(w, codePoints(candidate), limit);
        if (d && (*d < bestDistance || (*d == bestDistance && notes > bestNotes))) {
            best = candidate;
            bestDistance = *d;
            bestNotes = notes;
        }
    }
    return best;
}

}  // namespace kestrova::retrieval
