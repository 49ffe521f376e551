/*
 * Stores the friendship as one synced row and merges into it both this device's changes and
 * downloaded rows. A local save and a remote apply each fetch the device id, then read, merge and
 * write in one transaction, so no other write comes between the read and the update. A downloaded
 * row first passes through parseFriendshipRow(), which tolerates odd field types, and then
 * applyRemoteFriendship(), which decides whose version and writer the merged row carries. Hearts
 * and skin are combined by mergeFriendship() in both directions.
 */
#include "features/festive/companion_friendship_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text/whitespace.h"
#include "db/app_database.h"

namespace kestrova::festive {

namespace {

// Every read and write uses this one id, so devices meet in the same row instead of each adding
// their own.
constexpr std::string_view kRowId = "__singleton__";

// Handed to both the insert and the update, so a first insert is announced as an update too.
const std::vector<db::TableUpdate>& announce() {
    static const std::vector<db::TableUpdate> updates{
        {std::string(kFriendshipTable), db::UpdateKind::update}};
    return updates;
}

db::SqlValue orNull(const std::optional<std::string>& v) {
    return v ? db::SqlValue(*v) : db::SqlValue(nullptr);
}
db::SqlValue orNull(const std::optional<std::int64_t>& v) {
    return v ? db::SqlValue(*v) : db::SqlValue(nullptr);
}

// Does not filter on `deleted`: a row marked deleted still takes part in the merge, and
// updateRow() clears the mark.
std::optional<StoredFriendship> readRow(db::Session& s) {
    const auto rows = s.select(
        "SELECT bat, cat, wild_cat_skin, wild_cat_skin_at, created_at, updated_at, version, "
        "last_writer_device_id FROM companion_friendship WHERE sync_id = ? LIMIT 1",
        {std::string(kRowId)});
    if (rows.empty()) {
        return std::nullopt;
    }
    const db::ResultRow& r = rows.front();
    StoredFriendship out;
    out.record.bat = r.read<std::int64_t>("bat");
    out.record.cat = r.read<std::int64_t>("cat");
    out.record.wildCatSkin = r.readNullable<std::string>("wild_cat_skin");
    out.record.wildCatSkinAt = r.readNullable<std::int64_t>("wild_cat_skin_at");
    out.createdAt = r.read<std::int64_t>("created_at");
    out.updatedAt = r.read<std::int64_t>("updated_at");
    out.version = r.read<std::int64_t>("version");
    out.writer = r.readNullable<std::string>("last_writer_device_id");
    return out;
}

void insertRow(db::Session& s, const CompanionFriendshipRecord& rec, std::int64_t createdAt,
               std::int64_t updatedAt, std::int64_t version,
               const std::optional<std::string>& writer) {
    // The values bind by position and must follow the column list; `deleted` is the literal 0 and
    // has no value of its own.
    s.customInsert(
        "INSERT INTO companion_friendship (sync_id, bat, cat, wild_cat_skin, wild_cat_skin_at, "
        "created_at, updated_at, deleted, version, last_writer_device_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
        {std::string(kRowId), rec.bat, rec.cat, orNull(rec.wildCatSkin), orNull(rec.wildCatSkinAt),
         createdAt, updatedAt, version, orNull(writer)},
        announce());
}

// Leaves created_at alone, so the row keeps the creation time it was inserted with.
void updateRow(db::Session& s, const CompanionFriendshipRecord& rec, std::int64_t updatedAt,
               std::int64_t version, const std::optional<std::string>& writer) {
    s.customUpdate(
        "UPDATE companion_friendship SET bat = ?, cat = ?, wild_cat_skin = ?, "
        "wild_cat_skin_at = ?, updated_at = ?, deleted = 0, version = ?, "
        "last_writer_device_id = ? WHERE sync_id = ?",
        {rec.bat, rec.cat, orNull(rec.wildCatSkin), orNull(rec.wildCatSkinAt), updatedAt, version,
         orNull(writer), std::string(kRowId)},
        announce());
}

// Reads a number leniently: 2.6 rounds to 3, the text " 2 " gives 2, and "2x", a boolean, null or
// a missing field gives 0. Clamping to the heart range is not done here.
std::int64_t intOf(const cloud_sync::Json* v) {
    if (v == nullptr) {
        return 0;
    }
    if (v->is_number_integer() || v->is_number_unsigned()) {
        return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? static_cast<std::int64_t>(std::llround(d)) : 0;
    }
    if (v->is_string()) {
        // The trimmed view points into `raw`, which must outlive the parse.
        const std::string raw = v->get<std::string>();
        const std::string_view t = text::trim(raw);
        std::int64_t out = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        // The whole text must be used up; without the end check "2x" would pass as 2.
        return ec == std::errc() && end == t.data() + t.size() ? out : 0;
    }
    return 0;
}

// The pointer refers into `data` and is valid only while that object lives unchanged.
const cloud_sync::Json* member(const cloud_sync::Json& data, const char* key) {
    if (!data.is_object()) {
        return nullptr;
    }
    const auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

}  // namespace

CompanionFriendshipStore::CompanionFriendshipStore(std::shared_ptr<db::AppDatabase> database,
                                                   db::DeviceIdSource deviceId,
                                                   std::function<std::int64_t()> nowMillis)
    : database_(std::move(database)),
      deviceId_(std::move(deviceId)),
      nowMillis_(std::move(nowMillis)) {}

Task<std::optional<StoredFriendship>> CompanionFriendshipStore::read() {
    co_return co_await database_->run([](db::Session& s) { return readRow(s); });
}

namespace {

// The transactions are built outside the coroutines: their lambdas own copies of the values.
Task<bool> saveInTransaction(db::AppDatabase& database, const CompanionFriendshipRecord& record,
                             const std::string& device, std::int64_t now) {
    return database.transaction([record, device, now](db::Session& s) {
        const auto stored = readRow(s);
        if (!stored) {
            insertRow(s, record, now, now, 1, device);
            return true;
        }
        // The stored row may hold more than the caller knows, so the record is merged in and never
        // overwrites it.
        const CompanionFriendshipRecord merged = mergeFriendship(stored->record, record);
        if (merged == stored->record) {
            // Saving something already known leaves version and time as they are, so it does not
            // look like a new change.
            return false;
        }
        // The version goes up by one, from 4 to 5 for example, and this device becomes the writer.
        updateRow(s, merged, now, stored->version + 1, device);
        return true;
    });
}

Task<bool> applyInTransaction(db::AppDatabase& database, const ImportedFriendship& remote,
                              const std::string& device, std::int64_t now) {
    return database.transaction([remote, device, now](db::Session& s) {
        return applyRemoteFriendship(s, remote, device, now);
    });
}

}  // namespace

Task<bool> CompanionFriendshipStore::saveLocal(CompanionFriendshipRecord record) {
    // Fetched before the transaction, whose body is a plain function and cannot await.
    const std::string device = co_await deviceId_();
    co_return co_await saveInTransaction(*database_, record, device, nowMillis_());
}

Task<bool> CompanionFriendshipStore::applyRemote(CompanionFriendshipRecord record,
                                                 std::int64_t createdAt,
                                                 std::optional<std::string> writer,
                                                 std::int64_t updatedAt, std::int64_t version) {
    const std::string device = co_await deviceId_();
    const ImportedFriendship remote{record, createdAt, writer, updatedAt, version};
    co_return co_await applyInTransaction(*database_, remote, device, nowMillis_());
}

bool applyRemoteFriendship(db::Session& s, const ImportedFriendship& remote,
                           const std::string& deviceId, std::int64_t nowMillis) {
    const auto stored = readRow(s);
    if (!stored) {
        // With nothing to merge, the row is taken over with its own times, version and writer, as
        // a copy and not as a change made here.
        insertRow(s, remote.record, remote.createdAt, remote.updatedAt, remote.version,
                  remote.writer);
        return true;
    }
    const CompanionFriendshipRecord merged = mergeFriendship(stored->record, remote.record);
    // The larger of the two, so the row's version never goes down on this device.
    const std::int64_t v = std::max(stored->version, remote.version);
    // The remote row already holds everything known here. Stored 2 bat and 1 cat hearts at version
    // 4, remote 2 and 3 at version 6: the row becomes 2 and 3 at version 6, with the remote time
    // and writer.
    if (merged == remote.record) {
        // Both sides agree and the stored version is not behind. With a lower stored version the
        // row is still rewritten, to catch up with the remote version, time and writer.
        if (merged == stored->record && stored->version >= remote.version) {
            return false;
        }
        updateRow(s, merged, remote.updatedAt, v, remote.writer);
        return true;
    }
    // This device knows more than it downloaded: the union goes up with the next upload.
    updateRow(s, merged, nowMillis, v + 1, deviceId);
    return true;
}

Stream<int> watchFriendshipChanges(db::Database& database) {
    // The value is a constant 0 and means nothing; an event is just a signal to read the row
    // again.
    return database.watchQuery<int>([](db::Session&) { return 0; },
                                    {std::string(kFriendshipTable)});
}

std::optional<ImportedFriendship> parseFriendshipRow(const cloud_sync::SyncRow& row) {
    if (row.deleted) {
        // A deleted row yields nothing to import, so the friendship stored here stays as it is.
        return std::nullopt;
    }
    ImportedFriendship out;
    const cloud_sync::Json& data = row.data;
    out.record.bat = intOf(member(data, "bat"));
    out.record.cat = intOf(member(data, "cat"));
    if (const auto* skin = member(data, "wildCatSkin"); skin != nullptr && skin->is_string()) {
        const std::string raw = skin->get<std::string>();
        const std::string t(text::trim(raw));
        // A blank skin counts as none, so that it cannot compete with a real name in the merge.
        if (!t.empty()) {
            out.record.wildCatSkin = t;
        }
    }
    if (const auto* at = member(data, "wildCatSkinAtEpoch"); at != nullptr && !at->is_null()) {
        // Null or missing means no time at all, while a value present but not a number becomes 0.
        out.record.wildCatSkinAt = at->is_number() ? intOf(at) : 0;
    }
    out.updatedAt = row.updatedAt.epochMillis();
    const auto* created = member(data, "createdAtEpoch");
    // Falls back to the update time when the row names no creation time.
    out.createdAt = created != nullptr && !created->is_null() ? intOf(created) : out.updatedAt;
    if (row.lastWriterDeviceId) {
        const std::string w(text::trim(*row.lastWriterDeviceId));
        if (!w.empty()) {
            out.writer = w;
        }
    }
    // Versions start at 1, as in a first local save, so zero or a negative number is raised to 1.
    out.version = row.version > 0 ? row.version : 1;
    return out;
}

// Store and row are taken by value so that the coroutine owns them while it is suspended. False
// means either a deleted row or one that changed nothing.
Task<bool> importCompanionFriendship(std::shared_ptr<CompanionFriendshipStore> store,
                                     cloud_sync::SyncRow row) {
    const auto parsed = parseFriendshipRow(row);
    if (!parsed) {
        co_return false;
    }
    co_return co_await store->applyRemote(parsed->record, parsed->createdAt, parsed->writer,
                                          parsed->updatedAt, parsed->version);
}

}  // namespace kestrova::festive
