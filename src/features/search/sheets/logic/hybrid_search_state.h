// The search sheet's state: the hits of the newest query with their keyword and fuzzy labels,
// the counts of the status line, the three filters, and the pure rules the sheet shows them by
// (which hits are visible, the status text, relative ages, the <mark>/<b> markup of snippets).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/thoughts.h"
#include "features/search/sheets/logic/search_jumps.h"

namespace kestrova::search {

struct KeywordSearchHit {
    bool titleMatch = false;
    bool textMatch = false;
    std::string snippet{};
};

struct HybridSearchHit {
    db::Thought thought{};
    std::optional<db::Thought> insight{};
    std::optional<KeywordSearchHit> keyword{};
    std::optional<double> semanticScore{};
    // Set when the hit came only from a typo-tolerant search (of the titles or of the words).
    std::optional<double> fuzzyTitleScore{};
    std::optional<SearchMatchTarget> matchTarget{};
    // The retrieval's snippet of every hit (the keyword part repeats it for keyword hits), and
    // the words a snippet marks: the query's keywords and the words its typos were read as.
    std::string snippet{};
    std::vector<std::string> markedWords{};

    bool isSemantic() const { return semanticScore.has_value(); }
    bool isKeywordMatch() const { return keyword && (keyword->titleMatch || keyword->textMatch); }
    // A meaning match, or a title that only the typo-tolerant fallback found: both are what the
    // sheet calls "fuzzy", so such hits are labelled and counted rather than left unlabelled.
    bool isFuzzyMatch() const {
        return (isSemantic() && *semanticScore > 0) ||
               (!isKeywordMatch() && fuzzyTitleScore.has_value());
    }
};

struct HybridSearchState {
    std::string query{};
    bool isLoading = false;
    std::optional<std::string> errorMessage{};
    std::vector<HybridSearchHit> hits{};
    std::size_t keywordMatchCount = 0;
    std::size_t primaryMatchCount = 0;
    std::size_t fuzzyMatchCount = 0;
    std::optional<DateTime> lastUpdated{};
    bool includeArchived = false;
    bool includeSensitive = false;
    bool includeSources = true;
    bool usedFuzzyFallback = false;
    // The search found more notes than the list holds (it stopped at its limit): the status
    // then says "25+ keyword hits", never the limit as if it were the count.
    bool moreHits = false;
};

inline constexpr std::size_t kVisibleSearchHits = 25;

// The first 25; with archived notes included, 3 of the 25 places go to archived notes.
std::vector<HybridSearchHit> selectVisibleHits(std::vector<HybridSearchHit> hits,
                                               bool includeArchived);

// The status line under the query field.
std::string searchStatusSummary(const HybridSearchState& state);

// "just now", "5m ago", "47h ago", "2d ago", "2mo ago", "1y ago".
std::string formatRelativeAge(std::chrono::microseconds age);

// A run of text with the flags the markup gave it.
struct MarkupSpan {
    std::string text{};
    bool marked = false;
    bool bold = false;
};
// "<mark>" and "<b>" (case-sensitive, with their closing tags) split the text into spans; any
// other text between angle brackets is plain text. An empty text gives one empty span.
std::vector<MarkupSpan> parseSearchMarkup(std::string_view text);
// The text without the four tags.
std::string stripSearchMarkup(std::string_view text);

// `text` with every occurrence of a word that starts a word of the text put between "<mark>"
// and "</mark>" (case ignored, longest word first where two start at one place); text already
// inside a mark is left as it is.
std::string markSearchWords(std::string_view text, const std::vector<std::string>& words);

}  // namespace kestrova::search
