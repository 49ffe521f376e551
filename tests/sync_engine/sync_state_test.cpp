// The activity set and the cloud icon's state as the engine drives them through a pass.
#include "features/cloud_sync/engine/sync_environment.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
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

// Which answer of the server makes which failure stale: any answer (the shell's probe) shows the
// server reachable; only an upload that went through shows its answers readable again. Issues
// that ask something of the user stay through both.
TEST(SyncStateNotifiers, AnAnswerClearsOnlyTheFailuresItDisproves) {
    struct Case {
        std::string issue;
        bool reauth;
        bool clearedByProbe;
        bool clearedByUpload;
    };
    const std::vector<Case> cases = {
        {"Background sync failed. Click the cloud icon to retry.", false, true, true},
        {"Cloud sync failed. Please try again.", false, true, true},
        {kServerUnreachableText, false, true, true},
        {kAnswerNotUnderstoodText, false, false, true},
        {kServerTroubleText, false, false, true},
        {kSyncUnfinishedText, false, false, true},
        {kPasswordChangedElsewhereText, false, false, false},
        {"Sync is paused: the notes on this device belong to another account.", false, false,
         false},
        {"Your session expired. Please sign in again.", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.issue);
        for (const bool upload : {false, true}) {
            ProviderContainer container;
            auto indicator = container.notifier(syncIndicatorProvider);
            if (c.reauth) {
                indicator->requireReauth(c.issue);
            } else {
                indicator->reportIssue(c.issue, false);
            }
            if (upload) {
                ContainerSyncIndicator(container).clearFailureIssue();
            } else {
                indicator->clearStaleGenericIssue();
            }
            EXPECT_EQ(!indicator->state().issueMessage,
                      upload ? c.clearedByUpload : c.clearedByProbe)
                << (upload ? "after an upload" : "after a probe");
        }
    }
}

// The watcher's pending count and upload reach the icon's state: the count as published, the
// upload as the watcher's activity.
TEST(SyncStateNotifiers, TheWatchersWorkReachesTheIcon) {
    ProviderContainer container;
    ContainerSyncIndicator port(container);
    port.setPendingLocalChanges(2);
    EXPECT_EQ(container.read(syncIndicatorProvider).pendingLocalChanges, 2);
    port.setPendingLocalChanges(-3);
    EXPECT_EQ(container.read(syncIndicatorProvider).pendingLocalChanges, 0);
    port.watcherUploading(true);
    EXPECT_TRUE(container.read(syncActivityProvider)
                    .activeSources.contains(SyncActivitySource::realTimeWatcher));
    port.watcherUploading(false);
    EXPECT_TRUE(container.read(syncActivityProvider).activeSources.empty());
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
