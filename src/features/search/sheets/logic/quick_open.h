// Quick open's results (folders and notes found by a few typed characters) and the palette rows
// they become.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/gen/rivers.h"
#include "features/search/sheets/logic/palette_list.h"
#include "features/search/sheets/logic/search_jumps.h"

namespace kestrova::search {

struct ThoughtSearchHit;

enum class QuickOpenKind { thought, river };

struct QuickOpenResult {
    QuickOpenKind kind = QuickOpenKind::thought;
    std::int64_t id = 0;
    std::string title{};
    std::optional<std::int64_t> riverId{};
    std::optional<std::string> riverName{};
    std::optional<std::uint32_t> color{};
    std::optional<std::string> sourceLabel{};
    std::optional<std::int64_t> insightId{};
    bool isInsight = false;
    bool isSensitive = false;
    bool archived = false;
    std::optional<SearchMatchTarget> matchTarget{};
};

inline constexpr std::size_t kQuickOpenLimitWithQuery = 40;
inline constexpr std::size_t kQuickOpenLimitEmpty = 30;

// Folder results: those whose name fuzzy-matches the trimmed query (all for an empty one), best
// first with the name order kept on ties.
std::vector<QuickOpenResult> rankFolderResults(const std::vector<db::River>& rivers,
                                               std::string_view query);

// A note hit as a result; `insight` is the insight note's title/preview when it could be read.
QuickOpenResult noteResult(
    const ThoughtSearchHit& hit,
    const std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>>&
        insight);

// Folders first, then notes, cut to 40 with a query and 30 without.
std::vector<QuickOpenResult> joinQuickOpenResults(std::vector<QuickOpenResult> folders,
                                                  std::vector<QuickOpenResult> notes,
                                                  bool queryPresent);

std::vector<PaletteEntry> quickOpenEntries(const std::vector<QuickOpenResult>& results,
                                           const std::set<std::int64_t>& excludeIds);

}  // namespace kestrova::search
