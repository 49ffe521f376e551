// The excerpts the compact and standard tiers hand the model before it answers: the first open
// note and the best matches of the request, within a budget of characters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "features/ai/harness/common/ai_harness_prompts.h"
#include "features/ai/harness/library/ai_search_match.h"

namespace kestrova::ai {

// What the pre-search needs of the note library and its evidence registry.
class AiPreSearchSource {
  public:
    virtual ~AiPreSearchSource() = default;
    virtual std::optional<std::string> pathOf(std::int64_t noteId) const = 0;
    // The note's lines (the note counts as read).
    virtual Task<std::vector<std::string>> lines(std::int64_t noteId) = 0;
    // `count` lines from `startLine` (1-based), cut to `maxCharacters`.
    virtual Task<std::vector<std::string>> window(std::int64_t noteId, int startLine, int count,
                                                  int maxCharacters) = 0;
    // Matches of the query in evidence order for the turn's date.
    virtual Task<std::vector<AiSearchMatch>> search(std::string query, DateTime now) = 0;
    virtual int sourceNumber(std::int64_t noteId) = 0;
};

class AiPreSearch {
  public:
    static constexpr int kMaxBlocks = 5;
    static constexpr int kBudget = 6000;
    static constexpr int kMinRemaining = 200;
    static constexpr int kPerBlock = 2400;
    static constexpr int kWholeNote = 1200;

    // The first open note (no "around"), then the query's matches when a query is given.
    static Task<std::vector<AiEvidenceBlock>> run(std::shared_ptr<AiPreSearchSource> source,
                                                  std::optional<std::int64_t> openNote,
                                                  std::optional<std::string> query, DateTime now);
};

}  // namespace kestrova::ai
