/*
 * Turns search results into what the sheet shows: a capped list of hits, a status line, short ages
 * and snippets split into styled spans. Each function works only from its arguments, so nothing is
 * shared and no call order is needed. The markup functions fit together: markSearchWords writes
 * the mark tags that parseSearchMarkup reads back, and stripSearchMarkup joins the parsed spans,
 * so both agree on what a tag is.
 */
#include "features/search/sheets/logic/hybrid_search_state.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <set>

#include "core/text/utf.h"

namespace kestrova::search {

// With archived notes on, the list fills in three passes: up to 22 live hits, up to 3 archived
// ones, then the remaining hits in rank order. For 30 live and 2 archived hits with distinct ids
// the passes add 22, 2 and 1, so the last row is a live hit below the archived ones.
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
    // Refuses a thought id that is already listed. The last pass relies on this, as it starts
    // again from the first hit.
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

// The first rule that applies wins: no query, then an error, then the counts, so an error hides
// any counts still in the state. Three keyword hits and two fuzzy ones while loading read "3
// keyword hits · 2 fuzzy · Searching…".
std::string searchStatusSummary(const HybridSearchState& state) {
    if (state.query.empty()) {
        return "Start typing to search every title and body";
    }
    if (state.errorMessage) {
        return *state.errorMessage;
    }
    std::vector<std::string> parts;
    if (state.keywordMatchCount > 0) {
        parts.push_back(
            state.moreHits ? std::to_string(state.keywordMatchCount) + "+ keyword hits"
                           : std::to_string(state.keywordMatchCount) +
                                 (state.keywordMatchCount == 1 ? " keyword hit" : " keyword hits"));
    }
    if (state.fuzzyMatchCount > 0) {
        parts.push_back(std::to_string(state.fuzzyMatchCount) + " fuzzy");
    }
    if (state.isLoading) {
        parts.emplace_back("Searching…");
    }
    if (parts.empty()) {
        // Every visible hit is a keyword or fuzzy match; a list of hits never reads as none.
        return state.hits.empty()       ? "No hits yet"
               : state.moreHits         ? std::to_string(state.hits.size()) + "+ hits"
               : state.hits.size() == 1 ? "1 hit"
                                        : std::to_string(state.hits.size()) + " hits";
    }
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : " · ") + part;
    }
    return out;
}

// Units are cut down, not rounded: 119 minutes gives "1h ago". Negative ages also read "just now".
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
    // Months count 30 days but years 365, and years start at 720 days: 719 days gives "23mo ago",
    // 720 gives "1y ago".
    const auto months = days / 30;
    if (months > 23) {
        return std::to_string(days / 365) + "y ago";
    }
    return std::to_string(months) + "mo ago";
}

// Tags switch a flag and do not nest: one closing tag ends a mark however many were opened, and an
// unclosed tag applies to the end of the text.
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
                // The text gathered so far belongs to the old flags, so it is flushed before the
                // flag changes.
                flush();
                (tag.mark ? marked : bold) = tag.on;
                i += tag.text.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            // Going byte by byte keeps UTF-8 intact: the tags are ASCII, which never occurs inside
            // a multi-byte character.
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

// Compares lowercased code points but copies the original bytes, so the text keeps its own case. A
// match starts at a word start but may end inside the word: "note" marks four letters of "Noted"
// and nothing in "keynote".
std::string markSearchWords(std::string_view text, const std::vector<std::string>& words) {
    struct Point {
        char32_t lower;
        std::size_t at;  // byte offset in the text
        bool wordy;
    };
    std::vector<Point> points;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = text::decodeUtf8At(text, at);
        const auto c = static_cast<UChar32>(decoded.codePoint);
        points.push_back({static_cast<char32_t>(u_tolower(c)), at, u_isalnum(c) != 0});
        at += decoded.size;
    }
    std::vector<std::u32string> lowered;
    for (const std::string& word : words) {
        std::u32string w;
        for (std::size_t at = 0; at < word.size();) {
            const auto decoded = text::decodeUtf8At(word, at);
            w.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(decoded.codePoint))));
            at += decoded.size;
        }
        if (!w.empty()) {
            lowered.push_back(std::move(w));
        }
    }
    // The search below stops at the first fit, so with "note" and "notebook" the longer word must
    // be tried first, or "notebook" would be marked only in part.
    std::sort(lowered.begin(), lowered.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
    const auto byteAt = [&](std::size_t i) {
        return i < points.size() ? points[i].at : text.size();
    };
    std::string out;
    std::size_t i = 0;
    while (i < points.size()) {
        const std::string_view rest = text.substr(points[i].at);
        if (rest.starts_with("<mark>")) {
            const std::size_t close = rest.find("</mark>");
            // A mark that is never closed takes the rest of the text; 7 is the length of the
            // closing tag.
            const std::size_t end =
                close == std::string_view::npos ? text.size() : points[i].at + close + 7;
            out += text.substr(points[i].at, end - points[i].at);
            while (i < points.size() && points[i].at < end) {
                ++i;
            }
            continue;
        }
        std::size_t matched = 0;
        if (points[i].wordy && (i == 0 || !points[i - 1].wordy)) {
            for (const auto& w : lowered) {
                // std::equal reads w.size() points from i on, so the length has to be checked
                // first.
                if (i + w.size() <= points.size() &&
                    std::equal(w.begin(), w.end(), points.begin() + static_cast<long>(i),
                               [](char32_t c, const Point& p) { return c == p.lower; })) {
                    matched = w.size();
                    break;
                }
            }
        }
        if (matched > 0) {
            out += "<mark>";
            out += text.substr(points[i].at, byteAt(i + matched) - points[i].at);
            out += "</mark>";
            i += matched;
        } else {
            out += text.substr(points[i].at, byteAt(i + 1) - points[i].at);
            ++i;
        }
    }
    return out;
}

}  // namespace kestrova::search
