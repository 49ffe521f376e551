#include "features/home_screen/providers/insight_source_counts.h"

#include "core/async/stream_controller.h"
#include "notes/providers/ordered_stream.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::notes {

const StreamProvider<InsightSourceCounts> insightSourceCountsProvider(
    [](Ref& ref) {
        // The repository's query, so the rows and the insight screens count the same way. Only a
        // change of the counts reaches the list: most writes to notes leave them alone.
        auto counts = distinct(ref.watch(insightsRepositoryProvider)->watchSourceCounts());
        return counts.map([](const std::map<std::int64_t, int>& byInsight) {
            return InsightSourceCounts(
                std::make_shared<const std::map<std::int64_t, int>>(byInsight));
        });
    },
    {.name = "insightSourceCountsProvider"});

}  // namespace kestrova::notes
