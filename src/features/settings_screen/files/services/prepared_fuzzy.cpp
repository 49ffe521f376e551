#include "features/settings_screen/files/services/prepared_fuzzy.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/graphemes.h"
#include "core/text/search_text.h"
#include "core/text/whitespace.h"

namespace kestrova::settings_files {
namespace {

std::size_t distance(const std::vector<int>& a, const std::vector<int>& b) {
    // One row reused across calls on this thread: a search runs thousands of these.
    thread_local std::vector<std::size_t> row;
    row.assign(b.size() + 1, 0);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// search::editSimilarity over prepared ids (equal ids mean equal texts).
double similarity(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.empty() || b.empty()) {
        return 0.0;
    }
    if (a == b) {
        return 1.0;
    }
    const double longest = static_cast<double>(std::max(a.size(), b.size()));
    return std::clamp(1.0 - static_cast<double>(distance(a, b)) / longest, 0.0, 1.0);
}

double overlap(const std::vector<std::uint64_t>& x, const std::vector<std::uint64_t>& y) {
    if (x.empty() || y.empty()) {
        return 0.0;
    }
    std::size_t common = 0;
    for (std::size_t i = 0, j = 0; i < x.size() && j < y.size();) {
        if (x[i] == y[j]) {
            ++common;
            ++i;
            ++j;
        } else if (x[i] < y[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return static_cast<double>(common) / static_cast<double>(x.size() + y.size() - common);
}

// search::characterBigrams as keys: pairs of the white-space-collapsed text's characters.
std::vector<std::uint64_t> bigramKeys(std::string_view text, GraphemeIds& ids) {
    const std::vector<int> chars = ids.of(search::collapseWhitespace(text));
    std::vector<std::uint64_t> out;
    if (chars.size() == 1) {
        out.push_back((std::uint64_t{1} << 63) | static_cast<std::uint32_t>(chars[0]));
    }
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        out.push_back((static_cast<std::uint64_t>(static_cast<std::uint32_t>(chars[i])) << 32) |
                      static_cast<std::uint32_t>(chars[i + 1]));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

std::vector<int> GraphemeIds::of(std::string_view text) {
    std::vector<int> out;
    for (const auto& g : search::graphemes(text)) {
        out.push_back(ids_.try_emplace(g, static_cast<int>(ids_.size())).first->second);
    }
    return out;
}

PreparedText prepareText(std::string_view raw, GraphemeIds& ids) {
    PreparedText p;
    p.text = std::string(text::trim(text::toLower(raw)));
    p.wholeIds = ids.of(p.text);
    p.compact = search::removeWhitespace(p.text);
    p.compactIds = ids.of(p.compact);
    p.tokens = search::hybridSearchTokens(p.text);
    for (const auto& token : p.tokens) {
        p.tokenIds.push_back(ids.of(token));
    }
    p.tokenSet = p.tokens;
    std::sort(p.tokenSet.begin(), p.tokenSet.end());
    p.tokenSet.erase(std::unique(p.tokenSet.begin(), p.tokenSet.end()), p.tokenSet.end());
    p.bigrams = bigramKeys(p.text, ids);
    p.compactBigrams = bigramKeys(p.compact, ids);
    return p;
}

double preparedTokenCoverage(const PreparedText& query, const PreparedText& text) {
    if (query.tokens.empty() || text.tokenSet.empty()) {
        return 0.0;
    }
    std::size_t covered = 0;
    for (const auto& token : query.tokens) {
        if (std::binary_search(text.tokenSet.begin(), text.tokenSet.end(), token) ||
            std::any_of(text.tokenSet.begin(), text.tokenSet.end(),
                        [&](const std::string& t) { return t.find(token) != std::string::npos; })) {
            ++covered;
        }
    }
    return static_cast<double>(covered) / static_cast<double>(query.tokens.size());
}

double preparedFuzzySimilarity(const PreparedText& q, const PreparedText& c,
                               WordSimilarityMemo* memo) {
    if (q.text.empty() || c.text.empty()) {
        return 0.0;
    }
    if (c.text.find(q.text) != std::string::npos) {
        return 1.0;
    }
    if (!q.compact.empty() && c.compact.find(q.compact) != std::string::npos) {
        return 0.97;
    }
    double a = similarity(q.compactIds, c.compactIds);
    // The whole query, spaces kept, against each word of the candidate.
    for (std::size_t i = 0; i < c.tokenIds.size(); ++i) {
        if (memo == nullptr) {
            a = std::max(a, similarity(q.wholeIds, c.tokenIds[i]));
            continue;
        }
        auto [it, fresh] = memo->try_emplace(c.tokens[i], 0.0);
        if (fresh) {
            it->second = similarity(q.wholeIds, c.tokenIds[i]);
        }
        a = std::max(a, it->second);
    }
    const double b = preparedTokenCoverage(q, c);
    const double g = overlap(q.bigrams, c.bigrams);
    const double h = overlap(q.compactBigrams, c.compactBigrams);
    return std::clamp(std::max(a, 0.35 * a + 0.3 * b + 0.2 * g + 0.15 * h), 0.0, 1.0);
}

}  // namespace kestrova::settings_files
