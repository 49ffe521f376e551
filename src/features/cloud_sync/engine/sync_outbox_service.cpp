/*
 * Keeps encrypted rows waiting for upload in the sync_outbox table, one entry per table name and
 * row id, and decides when each may next be tried. Picking due rows does not claim or remove them:
 * the caller then deletes the sent ones or reschedules the failed ones, and a row that gets
 * neither stays due and is picked again. Beside the table, a mutex-guarded map in memory holds the
 * time and version of copies already taken, so an unchanged one can be recognised. Clearing the
 * queue empties both.
 */
#include "features/cloud_sync/engine/sync_outbox_service.h"

#include <random>

#include "db/app_database.h"

namespace kestrova::cloud_sync {
namespace {

// Fifteen minutes, used in place of the growing back-off and without jitter.
constexpr std::int64_t kQuotaHoldMillis = 900'000;
// Taken copies this much older than the newest one are forgotten: the export's overlap is 120 s,
// so rows that old are not listed again (a forgotten one is only queued and sent once more).
constexpr std::int64_t kTakenKeptMicros = 600'000'000;

// Cuts at the first "::" only, so "notes::a::b" gives "notes" and "a::b": a row id may contain the
// separator, a table name may not. Without a separator the whole key becomes the table name and
// the id is empty.
std::pair<std::string, std::string> splitKey(const std::string& key) {
    const auto at = key.find("::");
    return {key.substr(0, at), at == std::string::npos ? std::string() : key.substr(at + 2)};
}

// NULL or a value of another type reads as an empty string instead of throwing, so a caller that
// must tell NULL apart has to check the value itself.
std::string text(const db::SqlValue& value) {
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "";
}

std::int64_t integer(const db::SqlValue& value) {
    return std::holds_alternative<std::int64_t>(value) ? std::get<std::int64_t>(value) : 0;
}

// Queues a row, or replaces its key's entry with it. The change already queued (its time,
// versions, tombstone flag and writer unchanged: the cipher text differs by its nonce alone, and
// every write of a synced row moves its time or version) keeps its back-off; listed again after
// each failed upload, it was tried again every few hundred milliseconds. A new change is due at
// once, and so is a row held for the quota: uploads resume only once the quota block is cleared,
// and the held rows go with them. In the upsert, bare column names are the queued entry's.
const std::string& enqueueSql() {
    // The device id is compared with IS because it may be NULL: with "=", two NULLs would not
    // count as equal and the back-off would restart. COALESCE does the same for an entry that has
    // no error yet. The assignments to updated_at and the versions do not disturb this test, since
    // bare names give the entry's values from before the update.
    static const std::string same =
        "(updated_at = excluded.updated_at AND row_version = excluded.row_version AND "
        "base_version = excluded.base_version AND deleted = excluded.deleted AND "
        "last_writer_device_id IS excluded.last_writer_device_id AND "
        "COALESCE(last_error, '') <> 'QUOTA_EXCEEDED')";
    static const std::string sql =
        "INSERT INTO sync_outbox (table_name, row_id, encrypted_data, nonce, auth_tag, "
        "updated_at, deleted, row_version, base_version, last_writer_device_id, queued_at, "
        "next_attempt_at, attempt_count, last_error) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL) "
        "ON CONFLICT(table_name, row_id) DO UPDATE SET encrypted_data = excluded.encrypted_data, "
        "nonce = excluded.nonce, auth_tag = excluded.auth_tag, updated_at = excluded.updated_at, "
        "deleted = excluded.deleted, row_version = excluded.row_version, "
        "base_version = excluded.base_version, "
        "last_writer_device_id = excluded.last_writer_device_id, "
        "queued_at = CASE WHEN " +
        same + " THEN queued_at ELSE excluded.queued_at END, next_attempt_at = CASE WHEN " + same +
        " THEN next_attempt_at ELSE excluded.next_attempt_at END, "
        "attempt_count = CASE WHEN " +
        same + " THEN attempt_count ELSE 0 END, last_error = CASE WHEN " + same +
        " THEN last_error ELSE NULL END";
    return sql;
}

}  // namespace

// Doubles from five seconds: 0 earlier attempts give 5,000 ms, 1 gives 10,000 and 5 gives 160,000.
// From 6 on the answer is the five-minute ceiling, and returning early also keeps a large count
// from overflowing the shift. A negative count is treated as 0.
std::int64_t SyncOutboxService::backoffMillis(std::int64_t attemptsBefore) {
    if (attemptsBefore >= 6) {
        return 300'000;
    }
    return std::min<std::int64_t>(300'000, 5'000LL << std::max<std::int64_t>(attemptsBefore, 0));
}

// Names at most three rows and counts the others, so five rejections list three and end with " (+2
// more)". The text stays short however large the batch was.
std::string SyncOutboxService::describeRejections(
    const std::vector<backend::UploadRowOutcome>& rejected) {
    if (rejected.empty()) {
        return "Upload rejected";
    }
    std::string out = "Upload rejected: ";
    for (std::size_t i = 0; i < rejected.size() && i < 3; ++i) {
        out += (i ? ", " : "") + rejected[i].tableName + "/" + rejected[i].rowId + ":" +
               rejected[i].status;
    }
    if (rejected.size() > 3) {
        out += " (+" + std::to_string(rejected.size() - 3) + " more)";
    }
    return out;
}

// The batch is written in one transaction under one clock reading, so its new entries become due
// together. If a key occurs twice, the later row replaces the earlier one.
Task<void> SyncOutboxService::enqueue(std::vector<EncryptedSyncRow> rows) {
    if (rows.empty()) {
        co_return;
    }
    const DateTime now = clock_();
    auto writing = database_->transaction([rows = std::move(rows), now](db::Session& s) {
        for (const auto& row : rows) {
            // These twelve values must stay in the column order of enqueueSql; the attempt count
            // and the error are literals there.
            s.runInsert(
                enqueueSql(),
                {row.tableName, row.rowId, row.encryptedData, row.nonce, row.authTag,
                 // Whole seconds, like every local time (exported rows carry no finer time).
                 db::toSqlValue(normalizeSyncTimestamp(row.updatedAt, now)),
                 std::int64_t{row.deleted ? 1 : 0}, row.rowVersion, row.baseVersion,
                 db::toSqlValue(row.lastWriterDeviceId), db::toSqlValue(now), db::toSqlValue(now)});
        }
        s.notify({db::TableUpdate{"sync_outbox", db::UpdateKind::insert}});
    });
    co_await std::move(writing);
}

// Answers at most 200 rows, longest due first. A longer queue comes through only as the caller
// removes or reschedules what it was given, because a second call before that finds the same rows.
Task<std::vector<EncryptedSyncRow>> SyncOutboxService::pickDue() {
    auto reading = database_->customSelect(
        "SELECT table_name, row_id, encrypted_data, nonce, auth_tag, updated_at, deleted, "
        "row_version, base_version, last_writer_device_id FROM sync_outbox "
        "WHERE next_attempt_at <= ? ORDER BY next_attempt_at ASC LIMIT 200",
        {db::toSqlValue(clock_())});
    const auto found = co_await std::move(reading);
    std::vector<EncryptedSyncRow> rows;
    for (const auto& r : found) {
        EncryptedSyncRow row;
        row.tableName = text(r.value(0));
        row.rowId = text(r.value(1));
        row.encryptedData = text(r.value(2));
        row.nonce = text(r.value(3));
        row.authTag = text(r.value(4));
        row.updatedAt = DateTime::fromSeconds(integer(r.value(5)), true);
        row.deleted = integer(r.value(6)) != 0;
        row.rowVersion = integer(r.value(7));
        row.baseVersion = integer(r.value(8));
        // A missing writer stays unset rather than becoming an empty string, which the IS
        // comparison in enqueueSql would take for a different writer if the row were queued again.
        if (std::holds_alternative<std::string>(r.value(9))) {
            row.lastWriterDeviceId = std::get<std::string>(r.value(9));
        }
        rows.push_back(std::move(row));
    }
    co_return rows;
}

// Deletes whatever is queued under each key, whichever version it is. Where a newer change may
// have replaced the entry meanwhile, removeSentThrough is the one that spares it.
Task<void> SyncOutboxService::remove(std::vector<std::string> rowKeys) {
    if (rowKeys.empty()) {
        co_return;
    }
    auto writing = database_->transaction([rowKeys = std::move(rowKeys)](db::Session& s) {
        for (const auto& key : rowKeys) {
            const auto [table, id] = splitKey(key);
            s.runUpdate("DELETE FROM sync_outbox WHERE table_name = ? AND row_id = ?", {table, id});
        }
        s.notify({db::TableUpdate{"sync_outbox", db::UpdateKind::remove}});
    });
    co_await std::move(writing);
}

// Deletes an entry only if it is no newer than the copy sent. If the copy sent was from second 100
// and an edit from second 105 has since replaced the entry, the edit stays queued.
Task<void> SyncOutboxService::removeSentThrough(std::map<std::string, DateTime> sentAt) {
    if (sentAt.empty()) {
        co_return;
    }
    auto writing = database_->transaction([sentAt = std::move(sentAt)](db::Session& s) {
        for (const auto& [key, at] : sentAt) {
            const auto [table, id] = splitKey(key);
            s.runUpdate(
                "DELETE FROM sync_outbox WHERE table_name = ? AND row_id = ? AND updated_at <= ?",
                {table, id, db::toSqlValue(at)});
        }
        s.notify({db::TableUpdate{"sync_outbox", db::UpdateKind::remove}});
    });
    co_await std::move(writing);
}

// Shared by ordinary failures and quota holds. Both raise the attempt count, so a row that was
// held also waits longer after its next ordinary failure.
Task<void> SyncOutboxService::reschedule(std::vector<std::string> rowKeys,
                                         std::optional<std::string> error, bool quota) {
    if (rowKeys.empty()) {
        co_return;
    }
    const DateTime now = clock_();
    auto writing =
        database_->transaction([rowKeys = std::move(rowKeys), error, quota, now](db::Session& s) {
            std::random_device seed;
            std::mt19937 random(seed());
            std::uniform_int_distribution<std::int64_t> jitter(0, 749);
            for (const auto& key : rowKeys) {
                const auto [table, id] = splitKey(key);
                const auto found = s.select(
                    "SELECT attempt_count FROM sync_outbox WHERE table_name = ? AND row_id = ?",
                    {table, id});
                // The entry was removed in the meantime, so there is no count to build on, and
                // reading the front of an empty result would be undefined.
                if (found.empty()) {
                    continue;
                }
                const std::int64_t attempts = integer(found.front().value(0));
                // The count is the one from before this failure: a first failure waits 5,000 to
                // 5,749 ms, a second 10,000 to 10,749.
                const std::int64_t delay =
                    quota ? kQuotaHoldMillis : backoffMillis(attempts) + jitter(random);
                // The delay is in milliseconds while Duration is given microseconds, hence the
                // factor of 1000.
                s.runUpdate(
                    "UPDATE sync_outbox SET next_attempt_at = ?, attempt_count = ?, last_error = ? "
                    "WHERE table_name = ? AND row_id = ?",
                    {db::toSqlValue(now.add(Duration(delay * 1000))), attempts + 1,
                     db::toSqlValue(error), table, id});
            }
            s.notify({db::TableUpdate{"sync_outbox", db::UpdateKind::update}});
        });
    co_await std::move(writing);
}

Task<void> SyncOutboxService::markFailed(std::vector<std::string> rowKeys, std::string error) {
    return reschedule(std::move(rowKeys), std::move(error), false);
}

// This error text is also a marker: enqueueSql and restartBackoff compare against the same
// literal, so all three must change together.
Task<void> SyncOutboxService::holdForQuota(std::vector<std::string> rowKeys) {
    return reschedule(std::move(rowKeys), std::string("QUOTA_EXCEEDED"), true);
}

// Makes failed rows that are still waiting due at once and sets their count to 0, so another
// failure waits about five seconds again. Rows held for the quota keep their time. Answers how
// many rows were moved.
Task<std::int64_t> SyncOutboxService::restartBackoff() {
    const DateTime now = clock_();
    auto writing = database_->transaction([now](db::Session& s) {
        const std::int64_t changed = s.runUpdate(
            "UPDATE sync_outbox SET next_attempt_at = ?, attempt_count = 0 "
            "WHERE attempt_count > 0 AND next_attempt_at > ? "
            "AND COALESCE(last_error, '') <> 'QUOTA_EXCEEDED'",
            {db::toSqlValue(now), db::toSqlValue(now)});
        if (changed > 0) {
            s.notify({db::TableUpdate{"sync_outbox", db::UpdateKind::update}});
        }
        return changed;
    });
    co_return co_await std::move(writing);
}

// The time may already be past, when a row is due now, and rows held for the quota count too. An
// empty queue gives none.
Task<std::optional<DateTime>> SyncOutboxService::earliestNextAttemptAt() {
    auto reading = database_->customSelect(
        "SELECT next_attempt_at FROM sync_outbox ORDER BY next_attempt_at ASC LIMIT 1");
    const auto found = co_await std::move(reading);
    if (found.empty() || !std::holds_alternative<std::int64_t>(found.front().value(0))) {
        co_return std::nullopt;
    }
    co_return DateTime::fromSeconds(std::get<std::int64_t>(found.front().value(0)), true);
}

Task<std::set<std::string>> SyncOutboxService::queuedKeys() {
    auto reading = database_->customSelect("SELECT table_name, row_id FROM sync_outbox");
    const auto found = co_await std::move(reading);
    std::set<std::string> keys;
    for (const auto& r : found) {
        keys.insert(rowKey(text(r.value(0)), text(r.value(1))));
    }
    co_return keys;
}

// Age is measured between the rows' own update times, not against the clock. With the newest copy
// at second 1,000, entries from before second 400 are dropped and one at exactly 400 stays.
void SyncOutboxService::rememberTaken(
    const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& taken) {
    if (taken.empty()) {
        return;
    }
    const std::lock_guard lock(takenMutex_);
    for (const auto& [key, copy] : taken) {
        taken_.insert_or_assign(key, copy);
        newestTaken_ = std::max(newestTaken_, copy.first);
    }
    // Runs after the loop because the limit depends on the newest time of the whole batch.
    std::erase_if(taken_, [this](const auto& entry) {
        return entry.second.first < newestTaken_ - kTakenKeptMicros;
    });
}

// Both time and version must be equal; an older copy than the remembered one also answers false.
bool SyncOutboxService::takenUnchanged(const EncryptedSyncRow& row) const {
    const std::lock_guard lock(takenMutex_);
    const auto it = taken_.find(rowKey(row.tableName, row.rowId));
    return it != taken_.end() &&
           it->second == std::make_pair(row.updatedAt.epochMicros, row.rowVersion);
}

// The newest time is reset with the map; if it stayed, older copies remembered later would be
// dropped at once.
void SyncOutboxService::forgetTaken() {
    const std::lock_guard lock(takenMutex_);
    taken_.clear();
    newestTaken_ = 0;
}

// The memory goes too, or takenUnchanged would still recognise copies whose queue entries are
// gone.
Task<void> SyncOutboxService::clear() {
    forgetTaken();
    auto writing = database_->customUpdate(
        "DELETE FROM sync_outbox", {}, {db::TableUpdate{"sync_outbox", db::UpdateKind::remove}});
    co_await std::move(writing);
}

}  // namespace kestrova::cloud_sync
