/*
 * Turns memory lists into table rows and back. loadAll and saveAll first run moveLegacy, then go
 * to loadRows or saveRows, which moveLegacy also calls directly. Access is worked out anew for a
 * load or save, because whether sensitive notes are shown can change in between. saveRows passes
 * the readable lists to saveTarget inside one transaction, so a refusal on one target undoes the
 * writes for the others. Lists have no stored position: their order is that of created_at, then
 * sync_id.
 */
#include "features/ai/harness/memory/ai_database_memory_store.h"
#include "core/json/json_reader.h"

#include <algorithm>

#include "db/app_database.h"
#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {
namespace {

using db::SqlValue;

const std::string kLegacyMemoryKey = "ai_agent_memory_v1";

struct LiveRow {
    std::string syncId;
    std::string content;
    std::int64_t createdAt = 0;
};

// Writes one target's wanted list; true when a row was written.
bool saveTarget(db::Session& s, const AiMemoryAccess& access, AiMemoryTarget target,
                const std::vector<std::string>& wanted, const std::string& device,
                std::int64_t now) {
    const std::string name = memoryTargetKey(target);
    std::vector<LiveRow> rows;
    for (const auto& row : s.select("SELECT sync_id, content, created_at FROM ai_memory_entries "
                                    "WHERE target = ? AND deleted = 0 ORDER BY created_at, sync_id",
                                    {SqlValue(name)})) {
        rows.push_back({row.read<std::string>("sync_id"), row.read<std::string>("content"),
                        row.read<std::int64_t>("created_at")});
    }
    if (!access.canWrite(target)) {
        // loadRows hides repeated texts, so this comparison must drop them too. Rows A, B, A load
        // as A, B, and handing that list back must not count as a change to a read-only target.
        std::vector<std::string> distinct;
        for (const auto& row : rows) {
            if (std::find(distinct.begin(), distinct.end(), row.content) == distinct.end()) {
                distinct.push_back(row.content);
            }
        }
        if (distinct != wanted) {
            throw SensitiveWriteRefused(*access.writeError(target));
        }
        return false;
    }
    // A row can match one wanted entry at most. With stored rows A, B, A and the list A, B, the
    // second A stays unmatched and is reused or deleted below, so a save clears repeats even when
    // the list did not change.
    std::vector<bool> matched(rows.size(), false);
    std::vector<std::string> added;
    for (const auto& entry : wanted) {
        bool found = false;
        for (std::size_t i = 0; i < rows.size() && !found; ++i) {
            if (!matched[i] && rows[i].content == entry) {
                matched[i] = found = true;
            }
        }
        if (!found) {
            added.push_back(entry);
        }
    }
    std::vector<const LiveRow*> stale;
    std::int64_t newest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        newest = std::max(newest, rows[i].createdAt);
        if (!matched[i]) {
            stale.push_back(&rows[i]);
        }
    }
    const std::size_t reused = std::min(added.size(), stale.size());
    // Pairs new texts with unmatched rows in order. Stored A, B, C and wanted A, X, C give added X
    // and stale B: X takes over B's row and, with its created_at, the second place.
    for (std::size_t i = 0; i < reused; ++i) {
        s.runUpdate(
            "UPDATE ai_memory_entries SET content = ?, updated_at = ?, version = version "
            "+ 1, last_writer_device_id = ? WHERE sync_id = ?",
            {SqlValue(added[i]), SqlValue(now), SqlValue(device), SqlValue(stale[i]->syncId)});
    }
    // At most one of this loop and the insert loop below has work, since reused is the smaller of
    // the two sizes.
    for (std::size_t i = reused; i < stale.size(); ++i) {
        s.runUpdate(
            "UPDATE ai_memory_entries SET deleted = 1, updated_at = ?, version = version "
            "+ 1, last_writer_device_id = ? WHERE sync_id = ?",
            {SqlValue(now), SqlValue(device), SqlValue(stale[i]->syncId)});
    }
    // New rows must sort after the stored ones even when a stored time is ahead of this clock.
    // With now 1000 and newest 1005, two inserts get 1006 and 1007; the step of 1 keeps their
    // order.
    std::int64_t createdAt = rows.empty() ? now : std::max(now, newest + 1);
    for (std::size_t i = reused; i < added.size(); ++i) {
        s.runInsert(
            "INSERT INTO ai_memory_entries (sync_id, target, content, created_at, "
            "updated_at, deleted, version, last_writer_device_id) VALUES (?, ?, ?, ?, ?, "
            "0, 1, ?)",
            {SqlValue(db::AppDatabase::generateUuid()), SqlValue(name), SqlValue(added[i]),
             SqlValue(createdAt++), SqlValue(now), SqlValue(device)});
    }
    return !stale.empty() || added.size() > reused;
}

// The legacy preference's lists: text items of every list-valued key.
AiMemoryLists parseLegacy(const std::optional<std::string>& text) {
    // Text that is not a JSON object gives no lists. Values that are not arrays and items that are
    // not strings are skipped, so they do not stop the rest from moving.
    AiMemoryLists out;
    if (!text || text->empty()) {
        return out;
    }
    const Json json = readJsonOrDiscarded<Json>(*text);
    if (json.is_discarded() || !json.is_object()) {
        return out;
    }
    for (const auto& item : json.items()) {
        if (!item.value().is_array()) {
            continue;
        }
        auto& list = out[item.key()];
        for (const auto& entry : item.value()) {
            if (entry.is_string()) {
                list.push_back(entry.get<std::string>());
            }
        }
    }
    return out;
}

}  // namespace

AiDatabaseMemoryStore::AiDatabaseMemoryStore(std::shared_ptr<db::AppDatabase> database,
                                             SensitiveSide side, AiStorePorts ports)
    : database_(std::move(database)), side_(side), ports_(withDefaults(std::move(ports))) {}

AiMemoryAccess AiDatabaseMemoryStore::access() const {
    return AiMemoryAccess::of(side_, ports_.sensitiveNotesShown());
}

Task<AiMemoryLists> AiDatabaseMemoryStore::loadAll() {
    co_await moveLegacy();
    co_return co_await loadRows();
}

Task<void> AiDatabaseMemoryStore::saveAll(AiMemoryLists wanted) {
    co_await moveLegacy();
    auto pending1 = saveRows(std::move(wanted));
    co_await std::move(pending1);
}

Task<AiMemoryLists> AiDatabaseMemoryStore::loadRows() {
    const AiMemoryAccess access = this->access();
    auto database = database_;
    auto pending = database->run([access](db::Session& s) {
        AiMemoryLists lists;
        for (const auto& row : s.select("SELECT target, content FROM ai_memory_entries WHERE "
                                        "deleted = 0 ORDER BY created_at, sync_id")) {
            const auto name = row.read<std::string>("target");
            const auto target = memoryTargetFromName(name);
            // Rows under an unknown or unreadable name stay out of the lists, so saving the loaded
            // lists back leaves them untouched.
            if (!target || !access.canRead(*target)) {
                continue;
            }
            auto& list = lists[name];
            auto content = row.read<std::string>("content");
            if (std::find(list.begin(), list.end(), content) == list.end()) {
                list.push_back(std::move(content));
            }
        }
        return lists;
    });
    co_return co_await std::move(pending);
}

Task<void> AiDatabaseMemoryStore::saveRows(AiMemoryLists wanted) {
    const AiMemoryAccess access = this->access();
    const std::string device = co_await ports_.deviceId();
    const std::int64_t now = ports_.nowMillis();
    auto database = database_;
    auto pending =
        database->transaction([access, wanted = std::move(wanted), device, now](db::Session& s) {
            bool wrote = false;
            // A name absent from wanted leaves its rows alone, while a name with an empty list
            // deletes all its rows. Removing a target's last entry relies on this difference.
            for (const auto& [name, list] : wanted) {
                const auto target = memoryTargetFromName(name);
                if (target && access.canRead(*target)) {
                    // saveTarget stands left of || so that it runs for each readable target. With
                    // wrote first, one change would skip the targets after it.
                    wrote = saveTarget(s, access, *target, list, device, now) || wrote;
                }
            }
            if (wrote) {
                s.notify({db::TableUpdate{"ai_memory_entries"}});
            }
            return wrote;
        });
    if (co_await std::move(pending)) {
        ports_.markTableChanged("ai_memory_entries");
    }
}

Task<void> AiDatabaseMemoryStore::moveLegacy() {
    if (legacyDone_) {
        co_return;
    }
    // Set before the first co_await, so a call that arrives while the move is suspended does not
    // start a second one. Where memory is not writable, as on the sensitive side, it stays set and
    // this object does not look again.
    legacyDone_ = true;
    if (!access().canWrite(AiMemoryTarget::memory)) {
        co_return;
    }
    try {
        const AiMemoryLists legacy = parseLegacy(ports_.preferences.read(kLegacyMemoryKey));
        if (!legacy.empty()) {
            AiMemoryLists merged = co_await loadRows();
            for (const auto& [name, entries] : legacy) {
                // Stored entries come first and texts already there are skipped, so repeating a
                // move whose last step failed adds nothing twice.
                auto& list = merged[name];
                for (const auto& entry : entries) {
                    if (std::find(list.begin(), list.end(), entry) == list.end()) {
                        list.push_back(entry);
                    }
                }
            }
            auto pending2 = saveRows(std::move(merged));
            co_await std::move(pending2);
        }
        // Comes after the save, so a failed save leaves the old copy for the next try.
        ports_.preferences.remove(kLegacyMemoryKey);
    } catch (const std::exception& error) {
        // The failure is logged and not passed on: the load or save that started the move
        // continues, and the next one tries the move again.
        legacyDone_ = false;
        ports_.logDiagnostic(std::string("Could not move AI memory out of preferences: ") +
                             error.what());
    }
}

}  // namespace kestrova::ai
