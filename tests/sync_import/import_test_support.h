// A private in-memory database with the whole schema, a way to run one import pass over
// decrypted rows on its worker, row builders and a recording editor port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/run_until_complete.h"
#include "core/async/timer.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/cloud_sync/import/import_pass.h"

namespace kestrova::cloud_sync::testing {

// Rows built by makeRow are stamped relative to this moment and handed to importRows, which runs
// one ImportPass inside a transaction and copies its links and deferred keys into the fixture
// before the pass is destroyed. The query helpers then read the tables through the same database.
// The pass gets a fixed clock 10'000 seconds after this base, so rows with smaller offsets lie in
// its past whatever the real date is.
inline const DateTime kBase = DateTime::utcFrom(2025, 3, 1, 12);

// Widening to 64 bits comes before the multiplication, so large offsets cannot overflow int. For
// example, at(500) is 12:08:20 on the base day.
inline DateTime at(int seconds) {
    return DateTime::fromMillis(kBase.epochMillis() + std::int64_t{seconds} * 1000, true);
}

// Polls every 10 ms for at most `limit`: for watchers, which hear of a write a turn later.
inline Task<bool> waitFor(std::function<bool()> done,
                          std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    using std::chrono::milliseconds;
    // Only the delays are counted, so the default limit allows 500 of them. The predicate is asked
    // first, and a condition that already holds returns without waiting.
    for (milliseconds waited{0}; waited < limit && !done(); waited += milliseconds(10)) {
        co_await delay(milliseconds(10));
    }
    // Asks once more, so a condition met during the last delay still counts. The predicate may
    // therefore run again after it has returned true and must bear repeating.
    co_return done();
}

// With the defaults, two rows of one id tie in time and version; pass a later time or version when
// the second should win. The default writer differs from the device id in options(), so rows look
// like another device's work.
inline SyncRow makeRow(std::string table, std::string id, Json data, int seconds = 0,
                       std::int64_t version = 1, bool deleted = false,
                       std::optional<std::string> writer = std::string("device-remote")) {
    return SyncRow(std::move(table), std::move(id), std::move(data), at(seconds), deleted, version,
                   std::move(writer));
}

// Keys in extra are assigned last and so replace the defaults, body included. It must be a JSON
// object, as its keys are used as field names.
inline Json noteData(std::string body, Json extra = Json::object()) {
    Json data = {{"body", std::move(body)}, {"createdAt", "2025-01-01T00:00:00.000Z"}};
    for (auto& [key, value] : extra.items()) {
        data[key] = value;
    }
    return data;
}

inline Json folderData(std::string name, Json extra = Json::object()) {
    Json data = {{"name", std::move(name)}, {"createdAt", "2025-01-01T00:00:00.000Z"}};
    for (auto& [key, value] : extra.items()) {
        data[key] = value;
    }
    return data;
}

// Records what the import asks of the editor; notes in `dirtyDrafts` take the cloud version.
class RecordingEditorPort : public SyncEditorPort {
  public:
    bool isNoteBeingEdited(std::int64_t noteId) override { return editing.contains(noteId); }
    bool applyRemoteSnapshot(db::Session&, const RemoteThoughtSnapshot& snapshot,
                             std::int64_t noteId, const std::string&) override {
        snapshots.emplace_back(noteId, snapshot);
        return dirtyDrafts.contains(noteId);
    }
    void clearDraft(db::Session&, std::int64_t noteId) override { cleared.push_back(noteId); }
    void recordCloudChange(db::Session&, const HistorySnapshot&, const HistorySnapshot& after,
                           std::int64_t noteId) override {
        cloudChanges.emplace_back(noteId, after.body);
    }
    void seedImportedNotes(db::Session&, const std::vector<std::int64_t>& noteIds) override {
        seeded += noteIds.size();
    }

    std::set<std::int64_t> editing;
    std::set<std::int64_t> dirtyDrafts;
    // These records grow over all passes of a test, while the fixture's links and deferredKeys are
    // replaced by each pass.
    std::vector<std::pair<std::int64_t, RemoteThoughtSnapshot>> snapshots;
    std::vector<std::int64_t> cleared;
    std::vector<std::pair<std::int64_t, std::string>> cloudChanges;
    std::size_t seeded = 0;
};

class ImportDbTest : public ::testing::Test {
  protected:
    ImportDbTest() { db::installSchemaCreation(*db); }
    void TearDown() override { wait(db->close()); }

    template <typename T>
    static T wait(Task<T> task) {
        return runUntilComplete(std::move(task));
    }

    ImportPassOptions options() {
        ImportPassOptions o;
        o.deviceId = "device-local";
        o.editor = &editor;
        o.clock = [] { return at(10'000); };
        return o;
    }

    ImportCounters importRows(std::vector<SyncRow> rows) {
        return importRows(std::move(rows), options());
    }
    // The lambdas capture by reference, which holds because wait blocks until the whole run is
    // over. Links are only collected here, not applied: a caller that needs them settled must save
    // them before the next call overwrites them.
    ImportCounters importRows(std::vector<SyncRow> rows, ImportPassOptions o) {
        return wait(db->run([&](db::Session& s) {
            return s.transaction([&](db::Session& t) {
                ImportPass pass(t, *db, std::move(o));
                pass.importBatch(rows);
                links = pass.takePendingLinks();
                deferredKeys = pass.deferredRowKeys();
                return pass.counters();
            });
        }));
    }

    std::vector<db::ResultRow> query(std::string sql, std::vector<db::SqlValue> args = {}) {
        return wait(db->customSelect(std::move(sql), std::move(args)));
    }
    db::SqlValue scalar(std::string sql, std::vector<db::SqlValue> args = {}) {
        const auto rows = query(std::move(sql), std::move(args));
        return rows.empty() ? db::SqlValue(nullptr) : rows.front().value(0);
    }
    // Returns -999 for no row, for NULL and for any value that is not an integer, so a REAL result
    // does not pass as a number.
    std::int64_t integer(std::string sql, std::vector<db::SqlValue> args = {}) {
        const db::SqlValue value = scalar(std::move(sql), std::move(args));
        return std::holds_alternative<std::int64_t>(value) ? std::get<std::int64_t>(value) : -999;
    }
    // Does not convert: an integer column gives <null>, just as a missing row does. Queries
    // therefore join columns with || to get text.
    std::string text(std::string sql, std::vector<db::SqlValue> args = {}) {
        const db::SqlValue value = scalar(std::move(sql), std::move(args));
        return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "<null>";
    }
    std::int64_t exec(std::string sql, std::vector<db::SqlValue> args = {}) {
        return wait(db->customInsert(std::move(sql), std::move(args), {}));
    }

    std::shared_ptr<db::AppDatabase> db = std::make_shared<db::AppDatabase>(":memory:");
    RecordingEditorPort editor;
    std::vector<PendingLink> links;
    std::set<std::string> deferredKeys;
};

}  // namespace kestrova::cloud_sync::testing
