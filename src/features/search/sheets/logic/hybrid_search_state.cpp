#include "features/search/sheets/logic/hybrid_search_state.h"

#include <set>

namespace kestrova::search {

std::vector<HybridSearchHit> selectVisibleHits(std::vector<HybridSearchHit> hits,
                                               bool includeArchived) {
    const auto firstN = [&hits] {
        if (hits.size() > kVisibleSearchHits) {
            hits.resize(kVisibleSearchHits);
        }
        return std::move(hits);
    };
    if (!includeArchived) {
        return firstN();
    }
    std::vector<std::size_t> live;
    std::vector<std::size_t> archived;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        (hits[i].thought.archived ? archived : live).push_back(i);
    }
    if (archived.empty()) {
        return firstN();
    }
    std::vector<HybridSearchHit> out;
    std::set<std::int64_t> taken;
    const auto take = [&](std::size_t i) {
        if (out.size() < kVisibleSearchHits && taken.insert(hits[i].thought.id).second) {
            out.push_back(hits[i]);
        }
    };
    for (std::size_t k = 0; k < live.size() && k < kVisibleSearchHits - 3; ++k) {
        take(live[k]);
    }
    for (std::size_t k = 0; k < archived.size() && k < 3; ++k) {
        take(archived[k]);
    }
    for (std::size_t i = 0; i < hits.size() && out.size() < kVisibleSearchHits; ++i) {
        take(i);
    }
    return out;
}

std::string searchStatusSummary(const HybridSearchState& state) {
    if (state.query.empty()) {
        return "Start typing to search every title and body";
    }
    if (state.errorMessage) {
        return *state.errorMessage;
    }
    std::vector<std::string> parts;
    if (state.keywordMatchCount > 0) {
        parts.push_back(std::to_string(state.keywordMatchCount) + " keyword hits");
    }
    if (state.fuzzyMatchCount > 0) {
        parts.push_back(std::to_string(state.fuzzyMatchCount) + " fuzzy");
    }
    if (state.isLoading) {
        parts.emplace_back("Searching…");
    }
    if (parts.empty()) {
        // Every visible hit is a keyword or fuzzy match; a list of hits never reads as none.
        return state.hits.empty() ? "No hits yet" : std::to_string(state.hits.size()) + " hits";
    }
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : " · ") + part;
    }
    return out;
}

std::string formatRelativeAge(std::chrono::microseconds age) {
    using namespace std::chrono;
    const auto minutes = duration_cast<std::chrono::minutes>(age).count();
    if (minutes < 1) {
        return "just now";
    }
    if (minutes < 60) {
        return std::to_string(minutes) + "m ago";
    }
    const auto hours = duration_cast<std::chrono::hours>(age).count();
    if (hours < 48) {
        return std::to_string(hours) + "h ago";
    }
    const auto days = hours / 24;
    if (days < 60) {
        return std::to_string(days) + "d ago";
    }
    const auto months = days / 30;
    if (months > 23) {
        return std::to_string(days / 365) + "y ago";
    }
    return std::to_string(months) + "mo ago";
}

std::vector<MarkupSpan> parseSearchMarkup(std::string_view text) {
    struct Tag {
        std::string_view text;
        bool mark;
        bool on;
    };
    static constexpr Tag kTags[] = {{"<mark>", true, true},
                                    {"</mark>", true, false},
                                    {"<b>", false, true},
                                    {"</b>", false, false}};
    std::vector<MarkupSpan> spans;
    std::string pending;
    bool marked = false;
    bool bold = false;
    const auto flush = [&] {
        if (!pending.empty()) {
            spans.push_back({std::move(pending), marked, bold});
            pending.clear();
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        for (const Tag& tag : kTags) {
            if (text.substr(i).starts_with(tag.text)) {
                flush();
                (tag.mark ? marked : bold) = tag.on;
                i += tag.text.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            pending += text[i++];
        }
    }
    flush();
    if (spans.empty()) {
        spans.push_back({});
    }
    return spans;
}

std::string stripSearchMarkup(std::string_view text) {
    std::string out;
    for (const MarkupSpan& span : parseSearchMarkup(text)) {
        out += span.text;
    }
    return out;
}

}  // namespace kestrova::search
