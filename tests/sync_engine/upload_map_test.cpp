// The upload reads a file database without its memory map (the pages it reads would otherwise
// stay resident), and the map is back at the connection's size after the pass, failed or not.
#include <stdexcept>

#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using UploadMap = SyncEngineTest;

std::int64_t mapSize(db::AppDatabase& database) {
    return wait(database.run([](db::Session& s) { return s.pragmaInteger("mmap_size"); }));
}

// Records the map's size while the upload reads note bodies; fails the read when asked.
class MapWatchingExport final : public SyncExportService {
  public:
    MapWatchingExport(std::shared_ptr<db::AppDatabase> database, bool fail)
        : SyncExportService(database), database_(std::move(database)), fail_(fail) {}

    Task<NoteBodiesFilled> fillNoteBodies(std::vector<SyncRow> rows) override {
        auto reading = database_->run([](db::Session& s) { return s.pragmaInteger("mmap_size"); });
        seen = co_await std::move(reading);
        if (fail_) {
            throw std::runtime_error("bodies unreadable");
        }
        auto filling = SyncExportService::fillNoteBodies(std::move(rows));
        co_return co_await std::move(filling);
    }

    std::optional<std::int64_t> seen;

  private:
    std::shared_ptr<db::AppDatabase> database_;
    bool fail_;
};

TEST_F(UploadMap, TheUploadReadsWithoutTheMapAndGivesItBack) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed upload" : "upload");
        auto a = addDevice(/*inFile=*/true);
        const std::int64_t configured = mapSize(*a->database);
        ASSERT_GT(configured, 0);
        a->createNote("mapped");
        auto watching = std::make_shared<MapWatchingExport>(a->database, fail);
        a->replaceExporter(watching);
        const SyncResult result = a->sync();
        EXPECT_EQ(isSuccess(result), !fail) << describe(result);
        EXPECT_EQ(watching->seen, std::optional<std::int64_t>(0));
        EXPECT_EQ(mapSize(*a->database), configured);
    }
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
