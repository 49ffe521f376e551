// ThoughtSearch: the note search of quick open and the note picker. A query runs through the
// hybrid retrieval (its keyword stage now, its meaning stage once a model is installed); a query
// under two characters, or a retrieval that fails, is answered by the note lookup. Each hit
// carries what made it match, for the editor's jump.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/search/sheets/logic/search_jumps.h"
#include "features/search/sheets/services/note_lookup.h"

namespace kestrova::search {

struct ThoughtSearchHit {
    db::Thought thought{};
    std::optional<db::River> river{};
    std::optional<std::string> insightTitle{};
    std::optional<SearchMatchTarget> matchTarget{};  // none for lookup hits
};

using ThoughtSearchSnapshot = std::vector<ThoughtSearchHit>;

struct ThoughtSearchRequest {
    std::string query{};
    bool includeSensitive = false;
    bool includeSources = true;
    int limit = 40;
    std::set<std::int64_t> excludeThoughtIds{};
    bool includeArchived = false;
};

class ThoughtSearch {
  public:
    ThoughtSearch(std::shared_ptr<db::AppDatabase> database,
                  std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval);

    // Calls `emit` with each snapshot, newest last; completes when the search has ended or
    // `token` was cancelled. Lookup failures propagate; retrieval failures fall back to it.
    Task<void> search(ThoughtSearchRequest request, std::function<void(ThoughtSearchSnapshot)> emit,
                      CancellationToken token = {});

    // The note hits of one retrieval list: one per note (at its first place, with its last
    // hit's scores), visible and not excluded, at most `limit`.
    Task<ThoughtSearchSnapshot> toSearchHits(retrieval::HitList hits, ThoughtSearchRequest request);

  private:
    std::shared_ptr<db::AppDatabase> database_{};
    std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval_{};
};

}  // namespace kestrova::search
