#include "features/home_screen/providers/insight_source_counts.h"

#include "core/async/stream_controller.h"
#include "db/database_provider.h"
#include "features/home_screen/providers/ordered_stream.h"

namespace kestrova::notes {

const StreamProvider<InsightSourceCounts> insightSourceCountsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        auto rows = database->watchCustom(
            "SELECT insight_id, COUNT(*) AS c FROM thoughts "
            "WHERE insight_id IS NOT NULL AND deleted = 0 GROUP BY insight_id",
            {}, {"thoughts"});
        // Only a change of the counts reaches the list: most writes to notes leave them alone.
        auto counts = distinct(rows.map([](const std::vector<db::ResultRow>& emitted) {
            std::map<std::int64_t, int> byInsight;
            for (const db::ResultRow& row : emitted) {
                byInsight[row.read<std::int64_t>("insight_id")] =
                    static_cast<int>(row.read<std::int64_t>("c"));
            }
            return byInsight;
        }));
        return counts.map([](const std::map<std::int64_t, int>& byInsight) {
            return InsightSourceCounts(
                std::make_shared<const std::map<std::int64_t, int>>(byInsight));
        });
    },
    {.name = "insightSourceCountsProvider"});

}  // namespace kestrova::notes
