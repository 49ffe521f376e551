// Scoring of the hybrid note search: title matching, token coverage, snippets, fuzzy title
// similarity, and the two fusions (keyword with fuzzy by reciprocal rank; keyword with semantic
// by normalised parts). Pure functions.
#pragma once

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
