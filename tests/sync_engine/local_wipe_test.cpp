// The local wipe removes media only after the database is gone, and puts it back when the
// database step fails.
#include <fstream>

#include "features/cloud_sync/engine/local_database_wipe.h"
#include "support/temp_dir.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

struct CountingWatcher : SyncWatcherPort {
    void pause() override { ++depth; }
    void resume() override { --depth; }
    int depth = 0;
};

class LocalWipe : public ::testing::Test {
  protected:
    void SetUp() override {
        root = temp.path();
        std::filesystem::create_directories(root / "media_assets");
        std::ofstream(root / "media_assets" / "a.png") << "png";
    }

    LocalDatabaseWipeDependencies deps(
        std::function<Task<std::shared_ptr<db::AppDatabase>>()> reopen) {
        LocalDatabaseWipeDependencies d;
        d.watcher = watcher;
        d.recovery = recovery;
        d.applicationSupport = root;
        d.reopenFresh = std::move(reopen);
        return d;
    }

    kestrova::testing::TempDir temp;
    std::filesystem::path root;
    std::shared_ptr<CountingWatcher> watcher = std::make_shared<CountingWatcher>();
    std::shared_ptr<DbRecoveryNotifier> recovery = std::make_shared<DbRecoveryNotifier>();
};

TEST_F(LocalWipe, MediaGoesOnlyAfterTheDatabase) {
    bool mediaPresentWhileReopening = false;
    std::filesystem::path root = this->root;
    LocalDatabaseWipeService service(deps([&]() -> Task<std::shared_ptr<db::AppDatabase>> {
        // The files are out of the way but not yet deleted while the database is replaced.
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            mediaPresentWhileReopening |=
                entry.path().filename().string().rfind("media_assets.wiping-", 0) == 0;
        }
        co_return std::make_shared<db::AppDatabase>(":memory:");
    }));
    wait(service.wipe());
    EXPECT_TRUE(mediaPresentWhileReopening);
    EXPECT_TRUE(std::filesystem::is_empty(root));
    EXPECT_EQ(recovery->state().phase, DbRecoveryPhase::success);
    EXPECT_EQ(recovery->state().message, "Local data cleared");
    EXPECT_EQ(watcher->depth, 0);
}

TEST_F(LocalWipe, AFailedDatabaseStepPutsTheMediaBack) {
    LocalDatabaseWipeService service(deps([]() -> Task<std::shared_ptr<db::AppDatabase>> {
        throw std::runtime_error("database is locked");
        co_return nullptr;
    }));
    EXPECT_THROW(wait(service.wipe()), std::runtime_error);
    EXPECT_TRUE(std::filesystem::exists(root / "media_assets" / "a.png"));
    EXPECT_EQ(recovery->state().phase, DbRecoveryPhase::failed);
    EXPECT_EQ(recovery->state().failedStepIndex, 1);
    EXPECT_EQ(recovery->state().error, "database is locked");
    EXPECT_EQ(watcher->depth, 0);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
