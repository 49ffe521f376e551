// The activity set and the cloud icon's state as the engine drives them through a pass.
#include "features/cloud_sync/engine/sync_environment.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

TEST(SyncStateNotifiers, ActivitySourcesAreIdempotent) {
    ProviderContainer container;
    auto activity = container.notifier(syncActivityProvider);
    activity->begin(SyncActivitySource::manual);
    activity->begin(SyncActivitySource::manual);
    EXPECT_TRUE(activity->isSyncRunActive());
    activity->end(SyncActivitySource::auto_);
    activity->end(SyncActivitySource::manual);
    EXPECT_FALSE(activity->isSyncRunActive());
}

TEST(SyncStateNotifiers, ProgressClampsAndClears) {
    ProviderContainer container;
    auto indicator = container.notifier(syncIndicatorProvider);
    indicator->showImportProgress(50, 20);
    EXPECT_EQ(indicator->state().sweepRows, 20);
    EXPECT_EQ(indicator->state().sweepTotalRows, 20);
    indicator->showImportProgress(3, 0);
    EXPECT_FALSE(indicator->state().sweepPhase);
    indicator->reportIssue("Background sync failed. Click the cloud icon to retry.", false);
    indicator->clearStaleGenericIssue();
    EXPECT_FALSE(indicator->state().issueMessage);
    indicator->requireReauth("Please sign in to sync your data.");
    indicator->clearStaleGenericIssue();
    EXPECT_TRUE(indicator->state().requiresReauth);
}

using IndicatorDuringPass = SyncEngineTest;

// A download of at least 25 rows shows progress while it runs and clears it at the end.
TEST_F(IndicatorDuringPass, ALargeDownloadShowsProgressAndClearsIt) {
    auto a = addDevice();
    for (int i = 0; i < 30; ++i) {
        a->createNote("note " + std::to_string(i));
    }
    ASSERT_TRUE(isSuccess(a->sync()));
    auto b = addDevice();
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_GT(b->indicator->progressUpdates, 0);
    const int before = b->indicator->progressUpdates;
    a->createNote("one more");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));  // one row: no progress
    EXPECT_EQ(b->indicator->progressUpdates, before);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

TEST(SyncEnvironment, FileSizeLimitAndVersionText) {
    EXPECT_TRUE(isSyncableFileSize(52'428'799));
    EXPECT_FALSE(isSyncableFileSize(52'428'800));
    EXPECT_EQ(syncVersionText("1.4.0", "  "), "1.4.0");
    EXPECT_EQ(syncVersionText("1.4.0", " 17 "), "1.4.0+17");
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
