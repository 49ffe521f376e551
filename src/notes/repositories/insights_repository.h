// InsightsRepository: the one writer of insight relations. A note dropped onto another note
// becomes a source of it (the target becomes an insight); a source that leaves its insight takes
// its citations out of the insight's text, the later citation numbers close the gap, and an
// insight left without live sources stops being one. Every row write carries the synced-row
// bookkeeping (updated_at, version + 1, this device as writer). Main thread; the database must
// outlive the repository.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/state/providers.h"
#include "core/time/date_time.h"
#include "db/app_database.h"

namespace kestrova::notes {

// A refused drop or citation request; the text says why and nothing was written.
class InsightStateError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

struct PromoteToInsightResult {
    bool targetWasInsight = false;
    // The source already belonged to this target: nothing was written.
    bool alreadyAttached = false;
};

class InsightsRepository {
  public:
    explicit InsightsRepository(
        db::AppDatabase& database, std::function<DateTime()> clock = [] { return DateTime::now(); })
        : db_(database), clock_(std::move(clock)) {}

    // Throws std::invalid_argument for a self drop, InsightStateError for a missing note, an
    // insight as source (no nested insights) or a source of another insight.
    Task<PromoteToInsightResult> promoteToInsight(std::int64_t sourceId, std::int64_t targetId);
    // Takes the source back out of `insightId`; nothing when it no longer belongs to it.
    Task<void> undoPromote(std::int64_t insightId, std::int64_t sourceId);
    // Takes the source out of whatever insight it belongs to.
    Task<void> removeSource(std::int64_t sourceId);
    // Live sources (archived included), unnumbered first, then by number, then by creation.
    Task<std::vector<db::Thought>> getSources(std::int64_t insightId);
    // getSources again after every change of the notes table.
    Stream<std::vector<db::Thought>> watchSources(std::int64_t insightId);
    // Live source count by insight; an insight without live sources is absent.
    Stream<std::map<std::int64_t, int>> watchSourceCounts();
    // The source's citation number, given as the insight's highest + 1 when it has none.
    Task<int> ensureCitationNumber(std::int64_t sourceId);
    // True the first time the source is processed; a numbered source stops being quick-absorbed.
    Task<bool> markIngested(std::int64_t sourceId);

    // The two writes deletions make inside their own transaction (the notes repository's
    // delete, the archive's permanent delete), so that this class stays the one writer:
    // before `source` leaves its insight, renumber the later sources, rewrite the insight's
    // citations and demote an insight left without live sources.
    static void syncSourceLinks(db::Session& session, const db::AppDatabase& database,
                                const std::string& deviceId, const DateTime& now,
                                const db::Thought& source);
    // Tombstone the insight's live sources (archived ones too; their insight columns stay) and
    // then the insight, each with the synced-row bookkeeping. Gives the rows it changed as they
    // were read before, sources first; the insight is left out when it is missing or already
    // deleted.
    static std::vector<db::Thought> tombstoneInsight(db::Session& session,
                                                     const db::AppDatabase& database,
                                                     const std::string& deviceId,
                                                     std::int64_t insightId, const DateTime& now);

  private:
    db::AppDatabase& db_;
    std::function<DateTime()> clock_;
};

// The order of getSources, for callers that already hold the rows.
void sortSources(std::vector<db::Thought>& sources);

extern const Provider<std::shared_ptr<InsightsRepository>> insightsRepositoryProvider;
// The live sources of one insight, kept while anyone may ask again.
extern const Family<StreamProvider<std::vector<db::Thought>>, std::int64_t> insightSourcesProvider;

}  // namespace kestrova::notes
