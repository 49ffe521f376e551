// The synced singleton row "companion_friendship": local saves merge into it (hearts grow, the
// earliest skin wins), downloaded rows merge with what this device knows, and a device that
// knows more than it downloaded writes the union with a higher version so the next upload
// carries it. Every read-and-write runs in one transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "db/tables/device_id_source.h"
#include "features/festive/companion_friendship.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::db {
class AppDatabase;
class Database;
class Session;
}  // namespace kestrova::db

namespace kestrova::festive {

inline constexpr std::string_view kFriendshipTable = "companion_friendship";

struct StoredFriendship {
    CompanionFriendshipRecord record;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t version = 1;
    std::optional<std::string> writer;
};

class CompanionFriendshipStore {
  public:
    CompanionFriendshipStore(std::shared_ptr<db::AppDatabase> database, db::DeviceIdSource deviceId,
                             std::function<std::int64_t()> nowMillis);

    Task<std::optional<StoredFriendship>> read();
    // True when the row was written (and the table announced).
    Task<bool> saveLocal(CompanionFriendshipRecord record);
    Task<bool> applyRemote(CompanionFriendshipRecord record, std::int64_t createdAt,
                           std::optional<std::string> writer, std::int64_t updatedAt,
                           std::int64_t version);

    db::AppDatabase& database() { return *database_; }

  private:
    std::shared_ptr<db::AppDatabase> database_;
    db::DeviceIdSource deviceId_;
    std::function<std::int64_t()> nowMillis_;
};

// One event per announced change of the table (its value means nothing).
Stream<int> watchFriendshipChanges(db::Database& database);

// The values a downloaded row carries, read leniently; none for a deleted row.
struct ImportedFriendship {
    CompanionFriendshipRecord record;
    std::int64_t createdAt = 0;
    std::optional<std::string> writer;
    std::int64_t updatedAt = 0;
    std::int64_t version = 1;
};
std::optional<ImportedFriendship> parseFriendshipRow(const cloud_sync::SyncRow& row);

// The downloaded row merged into the stored one inside a running transaction (the sync import's
// session): hearts only grow, the earliest skin wins; a device that knows more writes the union
// as its own with a higher version. False when nothing was written.
bool applyRemoteFriendship(db::Session& session, const ImportedFriendship& remote,
                           const std::string& deviceId, std::int64_t nowMillis);

// The sync import's entry for each downloaded row of the table. False when nothing was written.
Task<bool> importCompanionFriendship(std::shared_ptr<CompanionFriendshipStore> store,
                                     cloud_sync::SyncRow row);

}  // namespace kestrova::festive
