/*
 * Reads a database's device id once and shares the answer through a process-wide list of
 * completers. The first caller for a database adds an entry and spawns the read; callers that come
 * during or after it take a future from the same completer. A failed read removes its entry before
 * it reports the error.
 */
#include "features/cloud_sync/services/device_identity_service.h"

#include <exception>
#include <vector>

#include "core/async/completer.h"
#include "db/app_database.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::cloud_sync {
namespace {

// The weak pointer keeps an entry from prolonging the life of its database.
struct Lookup {
    std::weak_ptr<db::AppDatabase> database;
    const db::AppDatabase* address = nullptr;
    std::shared_ptr<Completer<std::string>> result;
};

// Main thread only, like every caller.
std::vector<Lookup>& lookups() {
    static std::vector<Lookup> entries;
    return entries;
}

Lookup* findLookup(const std::shared_ptr<db::AppDatabase>& database) {
    auto& entries = lookups();
    // Expired entries go first, since a new database can be allocated at the address of a
    // destroyed one. The returned pointer leads into the vector, so it holds only until the list
    // next changes.
    std::erase_if(entries, [](const Lookup& entry) { return entry.database.expired(); });
    for (Lookup& entry : entries) {
        if (entry.address == database.get() && entry.database.lock() == database) {
            return &entry;
        }
    }
    return nullptr;
}

Task<void> runLookup(std::shared_ptr<db::AppDatabase> database,
                     std::shared_ptr<Completer<std::string>> result) {
    std::exception_ptr error;
    try {
        auto read = DeviceIdentityService::deviceIdFor(database);
        std::string id = co_await std::move(read);
        result->complete(std::move(id));
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // The entry must go before completeError, or a waiter that retries on resuming could find the
    // failed result again.
    std::erase_if(lookups(), [&](const Lookup& entry) { return entry.result == result; });
    result->completeError(error);
}

}  // namespace

Task<std::string> DeviceIdentityService::deviceIdFor(std::shared_ptr<db::AppDatabase> database) {
    auto read = db::ensureSyncMetadata(*database);
    const auto row = co_await std::move(read);
    co_return row.deviceId;
}

Task<std::string> DeviceIdentityService::currentDeviceId(
    std::shared_ptr<db::AppDatabase> database) {
    std::shared_ptr<Completer<std::string>> result;
    if (Lookup* existing = findLookup(database)) {
        result = existing->result;
    } else {
        result = std::make_shared<Completer<std::string>>();
        // Stored before the spawn, so even a read that fails at once finds its entry to erase.
        lookups().push_back(Lookup{database, database.get(), result});
        spawn(runLookup(database, result), "device id lookup");
    }
    auto pending = result->future();
    co_return co_await std::move(pending);
}

}  // namespace kestrova::cloud_sync
