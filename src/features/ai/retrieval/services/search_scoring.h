// Scoring of the hybrid note search: title matching, token coverage, snippets, fuzzy title
// similarity, and the two fusions (keyword with fuzzy by reciprocal rank; keyword with semantic
// by normalised parts). Pure functions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/ai/retrieval/models/ai_retrieval_hit.h"

namespace kestrova::retrieval {

// 1.0 equal run, 0.95 at the title's start, 0.8 inside it, 0 otherwise.
double titleMatchScore(std::string_view query, std::string_view title);
double queryTokenCoverage(std::string_view query, std::string_view title);
double titleTokenCoverage(std::string_view query, std::string_view title);

// The text when at most 220 characters, else a 220-character window around the query's
// keywords with "..." marks.
std::string buildSearchSnippet(std::string_view text, std::string_view query);

double fuzzyTitleSimilarity(std::string_view query, std::string_view candidate);

// Typos a word of this many characters may carry and still be read as another word: none under
// 4 characters (too many short words lie one edit apart), 1 up to 6, 2 from 7.
int allowedTypos(std::size_t characters);
// Edits between two words (insert, delete, replace, or swap two neighbours), counted in code
// points; none when more than `limit`.
std::optional<int> typoDistance(std::u32string_view a, std::u32string_view b, int limit);
// The candidate `word` is a typo of: the closest within allowedTypos, then the one in more
// notes, then the first; none when `word` is a candidate itself or none is close enough.
std::optional<std::string> closestWord(
    std::string_view word, const std::vector<std::pair<std::string, std::int64_t>>& candidates);
double bestEditSimilarity(std::string_view q, std::string_view c, std::string_view qs,
                          std::string_view cs);
double characterBigramOverlap(std::string_view a, std::string_view b);

std::string normalizeSearchText(std::string_view text);
// The trimmed text, or nullopt when absent or blank.
std::optional<std::string> nonEmptyOrNull(const std::optional<std::string>& text);

std::vector<AiRetrievalHit> fuseKeywordAndFuzzy(const std::vector<AiRetrievalHit>& fuzzy,
                                                const std::vector<AiRetrievalHit>& keyword,
                                                std::size_t n, std::string_view query);

std::vector<AiRetrievalHit> fuseHybrid(const std::vector<AiRetrievalHit>& keyword,
                                       std::size_t limit, std::string_view query,
                                       const std::vector<AiRetrievalHit>& semantic);

struct HybridParts {
    double keywordPart = 0.0;
    double semanticPart = 0.0;
};

std::map<std::string, HybridParts> computeHybridParts(
    const std::vector<std::pair<std::string, double>>& keywordValues,
    const std::vector<std::pair<std::string, double>>& semanticPairs);

}  // namespace kestrova::retrieval
