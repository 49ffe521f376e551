// HybridSearchController: the search sheet's state holder. Each query runs through the
// progressive retrieval; its hit lists become note hits (at most 25 shown) and only the newest
// run may change the state: a run takes a generation number and stops once a newer one began.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/search/sheets/logic/hybrid_search_state.h"

namespace kestrova::search {

// Notes by id under the visibility flags (sensitive, archived, sources).
using ThoughtsByIds = std::function<Task<std::map<std::int64_t, db::Thought>>(
    std::set<std::int64_t> ids, bool includeSensitive, bool includeArchived, bool includeSources)>;

class HybridSearchController : public std::enable_shared_from_this<HybridSearchController> {
  public:
    static std::shared_ptr<HybridSearchController> create(
        std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval, ThoughtsByIds thoughts,
        bool includeSensitive);

    const HybridSearchState& state() const { return state_; }
    // Called after every state change.
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // Completes when the run ends (superseded runs end quietly).
    Task<void> search(std::string query, std::optional<bool> includeArchived = std::nullopt);
    void clear();
    void setIncludeArchived(bool flag);
    void setIncludeSources(bool flag);
    // Follows the sensitive access level; searches again when the flag changes.
    void setIncludeSensitive(bool flag);
    void rerun();
    // Stops every running run (the owner goes away).
    void dispose();

    // The note hits of one retrieval list, in its order.
    Task<std::vector<HybridSearchHit>> resolveHits(retrieval::HitList hits, bool includeArchived,
                                                   bool includeSensitive, bool includeSources,
                                                   std::string query);

  private:
    HybridSearchController(std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval,
                           ThoughtsByIds thoughts, bool includeSensitive);
    void setState(HybridSearchState next);
    static Task<void> run(std::shared_ptr<HybridSearchController> self, std::uint64_t generation,
                          std::string query, bool includeArchived, CancellationToken token);
    // A newer run stops listening to the older one's retrieval at once.
    CancellationToken supersede();

    std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval_{};
    ThoughtsByIds thoughts_;
    HybridSearchState state_;
    std::uint64_t generation_ = 0;
    std::optional<CancellationSource> running_;
    std::function<void()> listener_{};
};

}  // namespace kestrova::search
