/*
 * Scores titles against a query and merges ranked hit lists into one. The title measures work on
 * tokens, character pairs and edit similarity and give values from 0 to 1. fuseKeywordAndFuzzy
 * combines its two lists by position, while fuseHybrid combines score values, which
 * computeHybridParts first brings to a common scale. Both fusions keep one hit per entryKey, add a
 * title bonus, lower insights without a title match and cut the sorted result to the requested
 * size.
 */
#include "features/ai/retrieval/services/search_scoring.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/whitespace.h"

namespace kestrova::retrieval {
namespace {

bool allAsciiDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Only thoughts can earn a title match. Hits of other source types get 0 whatever their title
// says.
double titleMatchFor(const AiRetrievalHit& hit, std::string_view query) {
    return hit.sourceType == AiRetrievalSourceType::thought ? titleMatchScore(query, hit.title)
                                                            : 0.0;
}

}  // namespace

// Looks for the query's tokens side by side and in order in the title, and the first place that
// fits decides. A token may be the beginning of a title word, except for pure digits: "20" does
// not match "2024". Against "project plan", "project pl" scores 0.95 and "plan" 0.8.
double titleMatchScore(std::string_view query, std::string_view title) {
    const auto q = search::hybridSearchTokens(query);
    const auto t = search::hybridSearchTokens(title);
    if (q.empty() || t.empty() || t.size() < q.size()) {
        return 0.0;
    }
    for (std::size_t i = 0; i + q.size() <= t.size(); ++i) {
        bool matched = true;
        for (std::size_t j = 0; j < q.size() && matched; ++j) {
            matched = q[j] == t[i + j] || (!allAsciiDigits(q[j]) && startsWith(t[i + j], q[j]));
        }
        if (!matched) {
            continue;
        }
        // Only the last token has to be complete for a full score, so "proj plan" against "project
        // plan" still gives 1.0.
        if (i == 0 && q.size() == t.size() && q.back() == t.back()) {
            return 1.0;
        }
        return i == 0 ? 0.95 : 0.8;
    }
    return 0.0;
}

// The share of query tokens found in some title token, also as a part of it. A repeated query
// token counts each time; two found out of three give about 0.67.
double queryTokenCoverage(std::string_view query, std::string_view title) {
    const auto q = search::hybridSearchTokens(query);
    const auto titleTokens = search::hybridSearchTokens(title);
    const std::set<std::string> s(titleTokens.begin(), titleTokens.end());
    if (q.empty() || s.empty()) {
        return 0.0;
    }
    std::size_t covered = 0;
    for (const auto& token : q) {
        if (s.contains(token) || std::any_of(s.begin(), s.end(), [&](const std::string& t) {
                return t.find(token) != std::string::npos;
            })) {
            ++covered;
        }
    }
    return static_cast<double>(covered) / static_cast<double>(q.size());
}

// The opposite view to queryTokenCoverage: the share of title keywords that contain a query
// keyword, so extra words in a title lower the value.
double titleTokenCoverage(std::string_view query, std::string_view title) {
    const auto qTokens = search::searchKeywords(query);
    const std::set<std::string> q(qTokens.begin(), qTokens.end());
    const auto l = search::searchKeywords(title);
    if (q.empty() || l.empty()) {
        return 0.0;
    }
    std::size_t covered = 0;
    for (const auto& t : l) {
        if (std::any_of(q.begin(), q.end(),
                        [&](const std::string& k) { return t.find(k) != std::string::npos; })) {
            ++covered;
        }
    }
    return std::clamp(static_cast<double>(covered) / static_cast<double>(l.size()), 0.0, 1.0);
}

std::string normalizeSearchText(std::string_view text) {
    return std::string(text::trim(text::toLower(text)));
}

std::optional<std::string> nonEmptyOrNull(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view trimmed = text::trim(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

double characterBigramOverlap(std::string_view a, std::string_view b) {
    const auto x = search::characterBigrams(a);
    const auto y = search::characterBigrams(b);
    if (x.empty() || y.empty()) {
        return 0.0;
    }
    std::size_t common = 0;
    for (const auto& g : x) {
        common += y.contains(g) ? 1 : 0;
    }
    // Shared pairs are subtracted once so that they are not counted twice. The pairs {ab, bc} and
    // {bc, cd} share one of three, which gives 0.33.
    const std::size_t unionSize = x.size() + y.size() - common;
    return static_cast<double>(common) / static_cast<double>(unionSize);
}

double bestEditSimilarity(std::string_view q, std::string_view c, std::string_view qs,
                          std::string_view cs) {
    double best = search::editSimilarity(qs, cs);
    // Comparing with single words too lets a misspelt query score well against one word of a long
    // title.
    for (const auto& token : search::hybridSearchTokens(c)) {
        best = std::max(best, search::editSimilarity(q, token));
    }
    return best;
}

double fuzzyTitleSimilarity(std::string_view query, std::string_view candidate) {
    const std::string q = normalizeSearchText(query);
    const std::string c = normalizeSearchText(candidate);
    if (q.empty() || c.empty()) {
        return 0.0;
    }
    if (c.find(q) != std::string::npos) {
        return 1.0;
    }
    const std::string qs = search::removeWhitespace(q);
    const std::string cs = search::removeWhitespace(c);
    // Catches texts that differ only in spacing, such as "note book" and "notebook", just below a
    // direct hit.
    if (!qs.empty() && cs.find(qs) != std::string::npos) {
        return 0.97;
    }
    const double a = bestEditSimilarity(q, c, qs, cs);
    const double b = queryTokenCoverage(q, c);
    const double g = characterBigramOverlap(q, c);
    const double h = characterBigramOverlap(qs, cs);
    // The weights add up to 1, and the blend can only raise the edit similarity. With a 0.6, b
    // 1.0, g 0.5 and h 0.4 the blend is 0.67, which wins over 0.6.
    return std::clamp(std::max(a, 0.35 * a + 0.3 * b + 0.2 * g + 0.15 * h), 0.0, 1.0);
}

std::vector<AiRetrievalHit> fuseKeywordAndFuzzy(const std::vector<AiRetrievalHit>& fuzzy,
                                                const std::vector<AiRetrievalHit>& keyword,
                                                std::size_t n, std::string_view query) {
    std::vector<AiRetrievalHit> working;
    std::unordered_map<std::string, std::size_t> byKey;
    // Returns the working copy for a key, adding it with a score of 0 so that the hit's own score
    // does not leak into the sum. The reference holds only until the next call, since push_back
    // may move the elements.
    auto take = [&](const AiRetrievalHit& hit) -> AiRetrievalHit& {
        auto [it, inserted] = byKey.try_emplace(hit.entryKey, working.size());
        if (inserted) {
            working.push_back(hit);
            working.back().score = 0.0;
        }
        return working[it->second];
    };
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        AiRetrievalHit& w = take(keyword[i]);
        // Position counts here, not the hit's score. First place gives 1/51, about 0.0196, from
        // keywords and 0.55/51, about 0.0108, from the fuzzy list.
        w.score += 1.0 / static_cast<double>(i + 51);
        w.keywordScore = keyword[i].keywordScore;
    }
    for (std::size_t i = 0; i < fuzzy.size(); ++i) {
        AiRetrievalHit& w = take(fuzzy[i]);
        w.score += 0.55 / static_cast<double>(i + 51);
        w.fuzzyScore = fuzzy[i].fuzzyScore;
    }
    for (auto& w : working) {
        const double match = titleMatchFor(w, query);
        // Even the weakest title match adds 0.056, more than first place in both lists together.
        w.score += 0.07 * match;
        if (w.insightId && match == 0.0) {
            w.score *= 0.92;
        }
    }
    std::stable_sort(working.begin(), working.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (working.size() > n) {
        working.resize(n);
    }
    return working;
}

std::map<std::string, HybridParts> computeHybridParts(
    const std::vector<std::pair<std::string, double>>& keywordValues,
    const std::vector<std::pair<std::string, double>>& semanticPairs) {
    double k = 0.0;
    for (const auto& [key, value] : keywordValues) {
        k = std::max(k, value);
    }
    const std::size_t count = std::min<std::size_t>(semanticPairs.size(), 100);
    // Expects semanticPairs sorted from best to worst, as the first and the last of at most 100
    // set the range.
    const double high = count > 0 ? semanticPairs.front().second : 0.0;
    const double low = count > 0 ? semanticPairs[count - 1].second : 0.0;
    const double range = high - low;
    std::unordered_map<std::string, double> similarity;
    for (std::size_t i = 0; i < count; ++i) {
        similarity.try_emplace(semanticPairs[i].first, semanticPairs[i].second);
    }
    std::unordered_map<std::string, double> keywordByKey(keywordValues.begin(),
                                                         keywordValues.end());
    std::map<std::string, HybridParts> parts;
    auto fill = [&](const std::string& key) {
        if (parts.contains(key)) {
            return;
        }
        HybridParts p;
        if (auto it = keywordByKey.find(key); it != keywordByKey.end() && k > 0.0) {
            p.keywordPart = 0.4 * std::clamp(it->second / k, 0.0, 1.0);
        }
        if (auto it = similarity.find(key); it != similarity.end()) {
            // Similarities of 0.8, 0.7 and 0.6 become 0.6, 0.3 and 0. When all are equal the range
            // is 0, and each gets the full 0.6 instead of a division by zero.
            p.semanticPart =
                range > 0.0 ? 0.6 * std::clamp((it->second - low) / range, 0.0, 1.0) : 0.6;
        }
        parts.emplace(key, p);
    };
    for (const auto& [key, value] : keywordValues) {
        fill(key);
    }
    for (std::size_t i = 0; i < count; ++i) {
        fill(semanticPairs[i].first);
    }
    return parts;
}

std::vector<AiRetrievalHit> fuseHybrid(const std::vector<AiRetrievalHit>& keyword,
                                       std::size_t limit, std::string_view query,
                                       const std::vector<AiRetrievalHit>& semantic) {
    // Keyword values by key; a later hit of a key overwrites an earlier one.
    std::vector<std::pair<std::string, double>> values;
    std::unordered_map<std::string, std::size_t> valueIndex;
    auto setValue = [&](const std::string& key, double value) {
        if (auto it = valueIndex.find(key); it != valueIndex.end()) {
            values[it->second].second = value;
        } else {
            valueIndex.emplace(key, values.size());
            values.emplace_back(key, value);
        }
    };
    double best = 0.0;
    for (const auto& hit : keyword) {
        if (hit.keywordScore) {
            const double value = *hit.keywordScore + 6.0 * titleMatchFor(hit, query);
            setValue(hit.entryKey, value);
        }
    }
    for (const auto& [key, value] : values) {
        best = std::max(best, value);
    }
    for (const auto& hit : keyword) {
        // A hit with only a fuzzy score is placed relative to the best keyword value. Once that
        // value is divided out again, even a fuzzy score of 1 contributes at most 0.4 * 0.4 =
        // 0.16.
        if (!valueIndex.contains(hit.entryKey) && hit.fuzzyScore) {
            setValue(hit.entryKey,
                     best > 0.0 ? 0.4 * *hit.fuzzyScore * best : 0.4 * *hit.fuzzyScore);
        }
    }
    std::vector<std::pair<std::string, double>> pairs;
    pairs.reserve(semantic.size());
    for (const auto& hit : semantic) {
        pairs.emplace_back(hit.entryKey, hit.semanticScore.value_or(0.0));
    }
    const auto parts = computeHybridParts(values, pairs);

    std::vector<AiRetrievalHit> working;
    std::unordered_map<std::string, std::size_t> byKey;
    for (const auto& hit : keyword) {
        if (byKey.try_emplace(hit.entryKey, working.size()).second) {
            working.push_back(hit);
        }
    }
    // The bound matches the 100 pairs computeHybridParts looks at; later semantic hits would have
    // no part of their own.
    for (std::size_t i = 0; i < semantic.size() && i < 100; ++i) {
        const auto& hit = semantic[i];
        if (auto it = byKey.find(hit.entryKey); it != byKey.end()) {
            AiRetrievalHit& w = working[it->second];
            w.semanticScore = hit.semanticScore;
            // Passage and snippet are replaced together so that both come from the same hit.
            if (hit.passage) {
                w.passage = hit.passage;
                w.snippet = hit.snippet;
            }
        } else {
            byKey.emplace(hit.entryKey, working.size());
            working.push_back(hit);
        }
    }
    std::vector<AiRetrievalHit> out;
    for (auto& w : working) {
        const auto it = parts.find(w.entryKey);
        if (it == parts.end()) {
            continue;
        }
        const double sum = it->second.keywordPart + it->second.semanticPart;
        // The lowest semantic hit scores 0 when the range is above 0, so it drops out unless
        // keywords support it. The title bonus comes later and cannot bring it back.
        if (!(sum > 0.0)) {
            continue;
        }
        const double match = titleMatchFor(w, query);
        w.score = sum + 0.25 * match;
        if (w.insightId && match == 0.0) {
            w.score *= 0.92;
        }
        out.push_back(std::move(w));
    }
    // Stable, so hits with equal scores keep their order, with those from the keyword list first.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (out.size() > limit) {
        out.resize(limit);
    }
    return out;
}

}  // namespace kestrova::retrieval
