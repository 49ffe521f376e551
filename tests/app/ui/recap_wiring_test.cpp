// The recaps at the app's exit: once stopped, no pass starts, even when none had run before.
#include "app/ui/recap_wiring.h"

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/recaps/providers/recap_providers.h"
#include "features/recaps/services/recap_aggregation_service.h"
#include "support/drain_tasks.h"
#include "support/temp_dir.h"

namespace kestrova::app {
namespace {

// A sync that ends while the window closes asks for a recap pass after the exit's stop. Started
// then, the pass would still be on the database worker when the app exits.
TEST(RecapWiring, APassAskedForAfterTheExitsStopStartsNothing) {
    kestrova::testing::TempDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.path());
    auto overrides = recapContainerOverrides();
    overrides.push_back(preferencesStoreProvider.overrideWithValue(prefs));
    overrides.push_back(databaseProvider.overrideWithValue(
        std::make_shared<db::AppDatabase>((dir.path() / "app.db").string())));
    ProviderContainer container(std::move(overrides));
    RootServices services;
    connectRecapAggregation(services, container);
    container.read(databaseProvider);  // the app has its database before any recap pass

    stopRecapsOnExit(container);
    runUntilComplete(services.runRecapAggregation());

    EXPECT_FALSE(container.read(recaps::recapAggregationServiceProvider)->passRunning());
    EXPECT_FALSE(prefs->getBool(recaps::kRecapBackfillCompletedKey).value_or(false))
        << "the backfill ran after the exit's stop";
    runUntilComplete(container.read(databaseProvider)->close());
    kestrova::testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
