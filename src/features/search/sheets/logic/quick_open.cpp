/*
 * Ranks folders against the typed text, brings folders and note hits into one result shape, joins
 * them under a size limit and turns what is left into palette rows. The functions share no state:
 * each works on the list it is given and keeps its order, so the ranking done first carries
 * through to the rows. Folder scores exist only during ranking and are not passed on.
 */
#include "features/search/sheets/logic/quick_open.h"

#include <algorithm>

#include "core/text/search_text.h"
#include "core/text/whitespace.h"
#include "features/search/sheets/services/thought_search.h"

namespace kestrova::search {
namespace {

// Text of whitespace alone counts as missing: a title of "  " with a preview of " Milk " gives
// "Milk". The fallback is returned as it is, untrimmed.
std::string firstNonEmpty(const std::optional<std::string>& a, const std::optional<std::string>& b,
                          std::string_view fallback) {
    for (const auto* text : {&a, &b}) {
        if (*text) {
            const std::string_view trimmed = text::trim(**text);
            if (!trimmed.empty()) {
                return std::string(trimmed);
            }
        }
    }
    return std::string(fallback);
}

}  // namespace

std::vector<QuickOpenResult> rankFolderResults(const std::vector<db::River>& rivers,
                                               std::string_view query) {
    const std::string_view trimmed = text::trim(query);
    std::vector<std::pair<QuickOpenResult, int>> scored;
    for (const db::River& river : rivers) {
        int score = 0;
        if (!trimmed.empty()) {
            // A folder that does not match is left out rather than given a score of 0; that score
            // is only for the empty query, where each folder is kept.
            const auto fuzzy = fuzzyMatchScore(trimmed, river.name);
            if (!fuzzy) {
                continue;
            }
            score = *fuzzy;
        }
        QuickOpenResult result{.kind = QuickOpenKind::river, .id = river.id, .title = river.name};
        if (river.colorValue) {
            result.color = static_cast<std::uint32_t>(*river.colorValue);
        }
        result.isSensitive = river.isSensitive;
        scored.emplace_back(std::move(result), score);
    }
    // The sort has to be stable for folders with equal scores to stay in the order they came in.
    // Without a query nothing is sorted, so the given order stands.
    if (!trimmed.empty()) {
        std::stable_sort(scored.begin(), scored.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    std::vector<QuickOpenResult> out;
    for (auto& [result, score] : scored) {
        out.push_back(std::move(result));
    }
    return out;
}

QuickOpenResult noteResult(
    const ThoughtSearchHit& hit,
    const std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>>&
        insight) {
    const db::Thought& n = hit.thought;
    QuickOpenResult result{
        .kind = QuickOpenKind::thought,
        .id = n.id,
        .title = firstNonEmpty(n.title, n.preview, "Untitled"),
        .riverId = n.riverId,
    };
    if (hit.river) {
        result.riverName = hit.river->name;
        if (hit.river->colorValue) {
            result.color = static_cast<std::uint32_t>(*hit.river->colorValue);
        }
    }
    // An insight that was read gets a label even when its title and preview are both blank
    // ("Untitled"), so an absent label means that no insight was passed in.
    if (insight) {
        result.sourceLabel = firstNonEmpty(insight->first, insight->second, "Untitled");
    }
    result.insightId = n.insightId;
    result.isInsight = n.isInsight;
    result.isSensitive = n.isSensitive;
    result.archived = n.archived;
    result.matchTarget = hit.matchTarget;
    return result;
}

std::vector<QuickOpenResult> joinQuickOpenResults(std::vector<QuickOpenResult> folders,
                                                  std::vector<QuickOpenResult> notes,
                                                  bool queryPresent) {
    for (auto& note : notes) {
        folders.push_back(std::move(note));
    }
    // Folders take the places first: with a query, 35 folders and 10 notes leave room for 5 notes,
    // and 40 or more folders leave none.
    const std::size_t limit = queryPresent ? kQuickOpenLimitWithQuery : kQuickOpenLimitEmpty;
    if (folders.size() > limit) {
        folders.resize(limit);
    }
    return folders;
}

std::vector<PaletteEntry> quickOpenEntries(const std::vector<QuickOpenResult>& results,
                                           const std::set<std::int64_t>& excludeIds) {
    std::vector<PaletteEntry> out;
    for (const QuickOpenResult& r : results) {
        if (excludeIds.contains(r.id)) {
            continue;
        }
        PaletteEntry entry{.title = r.title, .sensitiveMark = r.isSensitive, .payload = r};
        if (r.kind == QuickOpenKind::river) {
            // The prefix keeps row ids apart when a folder and a thought have the same number, as
            // in "river:7" and "thought:7".
            entry.id = "river:" + std::to_string(r.id);
            entry.swatch = r.color.value_or(0xFF9E9E9E);
            entry.group = "Rivers";
        } else {
            entry.id = "thought:" + std::to_string(r.id);
            // The source label wins over the folder name; with neither, the subtitle gets no text.
            entry.subtitle =
                r.sourceLabel ? std::optional("Source of " + *r.sourceLabel) : r.riverName;
            entry.leading = PaletteMarker{r.isInsight, r.insightId.has_value(), r.sourceLabel};
            if (r.archived) {
                entry.trailingLabel = "archived";
            }
            entry.group = "Thoughts";
            entry.peekId = std::to_string(r.id);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace kestrova::search
