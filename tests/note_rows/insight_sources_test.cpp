// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// An insight row's source count: the label while loading and for 0, 1 and many sources, and the
// counts read from the notes that point at an insight, deleted sources left out.
#include <gtest/gtest.h>

#include "../core/async/async_test_support.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/providers/insight_source_counts.h"
#include "notes/notes_test_support.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::notes {
namespace {

using kestrova::testing::pumpUntil;
using testing::openTestDatabase;
using testing::wait;

TEST(InsightSources, LabelWhileLoadingAndForEachCount) {
    EXPECT_EQ(home::insightSourceCountLabel(nullptr, 4), "Sources \u2026");
    const std::map<std::int64_t, int> counts{{4, 1}, {5, 3}};
    EXPECT_EQ(home::insightSourceCountLabel(&counts, 4), "1 source");
    EXPECT_EQ(home::insightSourceCountLabel(&counts, 5), "3 sources");
    EXPECT_EQ(home::insightSourceCountLabel(&counts, 6), "0 sources");
}

TEST(InsightSources, CountsFollowTheNotesPointingAtEachInsight) {
    std::shared_ptr<db::AppDatabase> db = openTestDatabase();
    ProviderContainer container({databaseProvider.overrideWithValue(db)});
    ThoughtsRepository& repo = *container.read(thoughtsRepositoryProvider);
    const auto insight = wait(repo.create("Insight"));
    const auto other = wait(repo.create("Other insight"));
    std::vector<std::int64_t> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back(wait(repo.create("Source " + std::to_string(i))));
    }
    wait(db->customUpdate("UPDATE thoughts SET is_insight = 1 WHERE id IN (?, ?)", {insight, other},
                          {{"thoughts"}}));
    wait(db->customUpdate("UPDATE thoughts SET insight_id = ? WHERE id IN (?, ?)",
                          {insight, sources[0], sources[1]}, {{"thoughts"}}));
    wait(db->customUpdate("UPDATE thoughts SET insight_id = ? WHERE id = ?", {other, sources[2]},
                          {{"thoughts"}}));

    std::vector<std::map<std::int64_t, int>> seen;
    auto subscription = container.listen(
        insightSourceCountsProvider, [&](const AsyncValue<InsightSourceCounts>& value) {
            if (const auto* counts = value.valueOrNull(); counts != nullptr && *counts) {
                seen.push_back(**counts);
            }
        });
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back(), (std::map<std::int64_t, int>{{insight, 2}, {other, 1}}));

    // A deleted source no longer counts; an insight without live sources has no entry.
    wait(db->customUpdate("UPDATE thoughts SET deleted = 1 WHERE id IN (?, ?)",
                          {sources[0], sources[2]}, {{"thoughts"}}));
    ASSERT_TRUE(pumpUntil([&] { return seen.back().size() == 1; }));
    EXPECT_EQ(seen.back(), (std::map<std::int64_t, int>{{insight, 1}}));

    // A write that leaves the counts alone tells nobody.
    const std::size_t before = seen.size();
    wait(repo.create("Unrelated"));
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(seen.size(), before);
}

}  // namespace
}  // namespace kestrova::notes
