// The keyword half of a search: the primary title and full-text search for the focused query,
// then, only when that finds nothing, the fuzzy title fallback and the relaxed any-word search.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/ai/retrieval/services/keyword_query.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {
namespace {

// One hit per entry key (first appearance), scored by the mean keyword score of its group.
HitList mergeByEntryKey(const HitList& hits) {
    HitList out;
    std::unordered_map<std::string, std::size_t> index;
    std::vector<std::pair<double, int>> sums;
    for (const auto& hit : hits) {
        auto [it, inserted] = index.try_emplace(hit.entryKey, out.size());
        if (inserted) {
            out.push_back(hit);
            sums.emplace_back(0.0, 0);
        }
        if (hit.keywordScore) {
            sums[it->second].first += *hit.keywordScore;
            sums[it->second].second += 1;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double mean = sums[i].second > 0 ? sums[i].first / sums[i].second : 0.0;
        out[i].score = mean;
        out[i].keywordScore = mean;
        out[i].fuzzyScore.reset();
        out[i].semanticScore.reset();
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.keywordScore.value_or(0) > b.keywordScore.value_or(0);
    });
    return out;
}

// The fuzzy title similarity from which a title counts as meant (the same bar the AI note
// library sets for a title match).
constexpr double kStrongFuzzyTitle = 0.72;
// The least a title must look like the query to be offered at all. Real typos of a title score
// about 0.8 and up; at 0.4 unrelated titles came back ("custrad" gave "Your notes stay yours",
// 0.43), so the bar is higher than that.
constexpr double kFuzzyTitleFloor = 0.6;

std::string firstUnits(std::string_view text, std::size_t units) {
    return text::utf16Length(text) > units ? text::utf16Substring(text, 0, units)
                                           : std::string(text);
}

}  // namespace

// Snippets of the hits a stage keeps. The keyword searches and the fuzzy fallback use the
// query variant and the focused query, whose search keywords are the same, so one pass serves
// all of them; building them here instead of per candidate keeps the cost to the kept hits.
static void addSnippets(HitList& hits, std::string_view query) {
    const std::string variant = queryVariant(query);
    for (auto& hit : hits) {
        if (hit.snippet.empty() && !hit.content.empty()) {
            hit.snippet = buildSearchSnippet(hit.content, variant);
        }
    }
}

Task<HitList> AiHybridRetrievalService::keywordStage(std::string query, SearchVisibility flags,
                                                     std::size_t n) {
    HitList hits = co_await keywordStageHits(query, flags, n);
    addSnippets(hits, query);
    co_return hits;
}

Task<HitList> AiHybridRetrievalService::keywordStageHits(std::string query, SearchVisibility flags,
                                                         std::size_t n) {
    HitList primary = co_await primaryKeywordSearch(query, flags, n);
    HitList fuzzy;
    if (primary.empty()) {
        fuzzy = co_await typoCorrectedSearch(query, flags, n);
        std::string focused = focusedSearchQuery(query);
        HitList titles = co_await fuzzyTitleFallback(focused.empty() ? query : focused, flags, n);
        std::unordered_set<std::string> seen;
        for (const auto& hit : fuzzy) {
            seen.insert(hit.entryKey);
        }
        for (auto& hit : titles) {
            // Beside notes that hold the meant word, a title that only looks a little like the
            // query is noise.
            if (!fuzzy.empty() && hit.fuzzyScore.value_or(0) < kStrongFuzzyTitle) {
                continue;
            }
            if (seen.insert(hit.entryKey).second) {
                fuzzy.push_back(std::move(hit));
            }
        }
    }
    HitList combined = fuseKeywordAndFuzzy(fuzzy, primary, n, query);
    if (!primary.empty()) {
        co_return combined;
    }
    HitList relaxed = co_await relaxedKeywordSearch(query, flags, n);
    std::unordered_set<std::string> seen;
    for (const auto& hit : combined) {
        seen.insert(hit.entryKey);
    }
    for (auto& hit : relaxed) {
        if (seen.insert(hit.entryKey).second) {
            combined.push_back(std::move(hit));
        }
    }
    if (combined.size() > n) {
        combined.resize(n);
    }
    co_return combined;
}

Task<HitList> AiHybridRetrievalService::primaryKeywordSearch(std::string query,
                                                             SearchVisibility flags,
                                                             std::size_t n) {
    const auto count = static_cast<int>(keywordCandidateCount(n));
    HitList hits = co_await source_->keywordSearch(flags, queryVariant(query), count, false);
    co_return mergeByEntryKey(hits);
}

Task<HitList> AiHybridRetrievalService::relaxedKeywordSearch(std::string query,
                                                             SearchVisibility flags,
                                                             std::size_t n) {
    const std::string variant = queryVariant(query);
    if (search::searchKeywords(variant).size() < 2) {
        co_return HitList{};
    }
    const auto count = static_cast<int>(keywordCandidateCount(n));
    HitList hits = co_await source_->keywordSearch(flags, variant, count, true);
    co_return mergeByEntryKey(hits);
}

Task<HitList> AiHybridRetrievalService::typoCorrectedSearch(std::string query,
                                                            SearchVisibility flags, std::size_t n) {
    const std::vector<std::string> words = search::searchKeywords(queryVariant(query));
    if (words.empty()) {
        co_return HitList{};
    }
    const auto corrections = co_await source_->typoCorrections(words);
    std::string corrected;
    std::vector<std::string> matched;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool fixed = i < corrections.size() && corrections[i].has_value();
        if (fixed) {
            matched.push_back(*corrections[i]);
        }
        corrected += (corrected.empty() ? "" : " ") + (fixed ? *corrections[i] : words[i]);
    }
    if (matched.empty()) {
        co_return HitList{};
    }
    HitList hits = co_await primaryKeywordSearch(corrected, flags, n);
    for (auto& hit : hits) {
        hit.fuzzyScore = hit.keywordScore.value_or(0);
        hit.keywordScore.reset();
        hit.score = *hit.fuzzyScore;
        hit.matchedWords = matched;
        hit.snippet = buildSearchSnippet(hit.content, corrected);
    }
    co_return hits;
}

Task<HitList> AiHybridRetrievalService::fuzzyTitleFallback(std::string query,
                                                           SearchVisibility flags, std::size_t n) {
    const std::size_t c = keywordCandidateCount(n);
    const std::size_t scan = std::clamp<std::size_t>(4 * c, 40, 400);
    auto snapshots = co_await source_->titledThoughtSnapshots(flags, static_cast<int>(scan));
    const std::string q = firstUnits(text::toLower(query), 160);
    HitList hits;
    for (auto& snap : snapshots) {
        if (snap.sourceType == AiRetrievalSourceType::aiChatMessage) {
            continue;
        }
        const std::string candidate =
            firstUnits(snap.title.value_or(""), 300) + " " + firstUnits(snap.keywords, 300);
        const double similarity = fuzzyTitleSimilarity(q, candidate);
        if (similarity < kFuzzyTitleFloor) {
            continue;
        }
        AiRetrievalHit hit;
        hit.entryKey = snap.entryKey;
        hit.sourceType = snap.sourceType;
        hit.sourceEntityId = snap.sourceEntityId;
        hit.conversationId = snap.conversationId;
        hit.role = snap.role;
        hit.title = snap.title.value_or("");
        hit.content = snap.content;
        hit.sourceCreatedAt = snap.sourceCreatedAt;
        hit.sourceUpdatedAt = snap.sourceUpdatedAt;
        hit.sourceLink = snap.sourceLink;
        hit.isInsight = snap.isInsight;
        hit.insightId = snap.insightId;
        hit.insightTitle = snap.insightTitle;
        hit.score = similarity;
        hit.fuzzyScore = similarity;
        hits.push_back(std::move(hit));
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.fuzzyScore.value_or(0) > b.fuzzyScore.value_or(0);
    });
    if (hits.size() > c) {
        hits.resize(c);
    }
    co_return hits;
}

}  // namespace kestrova::retrieval
