/*
 * Checks that a device id is stable for one database instance and differs between two. Two lookups
 * are created on the same in-memory database before either is awaited, and a later lookup runs
 * after the stored row is deleted.
 */
#include "features/cloud_sync/services/device_identity_service.h"

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/text/regex.h"
#include "db/app_database.h"

namespace kestrova::cloud_sync {
namespace {

Task<std::pair<std::string, std::string>> twoLookups(std::shared_ptr<db::AppDatabase> database) {
    auto a = DeviceIdentityService::currentDeviceId(database);
    auto b = DeviceIdentityService::currentDeviceId(database);
    std::string first = co_await std::move(a);
    std::string second = co_await std::move(b);
    co_return std::make_pair(first, second);
}

TEST(DeviceIdentity, OneIdPerDatabaseInstance) {
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    const auto [first, second] = runUntilComplete(twoLookups(database));
    EXPECT_EQ(first, second);
    // The shape is that of a version 4 UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    static const text::Regex shape(
        "^device-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(shape.matches(first)) << first;

    // Cached: a changed row is not read again for this instance...
    auto wipe = [database]() -> Task<void> {
        auto run = database->customStatement("DELETE FROM sync_metadata");
        co_await std::move(run);
    };
    // A coroutine lambda reads its captures through the lambda object, so wipe has to stay a named
    // local until this call returns.
    runUntilComplete(wipe());
    EXPECT_EQ(runUntilComplete(DeviceIdentityService::currentDeviceId(database)), first);
    // ...but another instance reads its own file.
    auto other = std::make_shared<db::AppDatabase>(":memory:");
    EXPECT_NE(runUntilComplete(DeviceIdentityService::currentDeviceId(other)), first);
}

}  // namespace
}  // namespace kestrova::cloud_sync
