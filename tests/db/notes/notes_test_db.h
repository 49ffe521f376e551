// A private in-memory database with every generated table, blocking helpers that run its tasks
// on the test's main loop, and small writers of note and folder rows for fixtures.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"

namespace kestrova::db::testing {

// Gives each test its own in-memory database and turns the asynchronous calls into blocking ones.
// The helpers build on wait(), which runs the main loop until a task is done, so a test reads as
// plain sequential code. TearDown closes the database the same way, before the member is
// destroyed.
class NotesDbTest : public ::testing::Test {
  protected:
    void TearDown() override { wait(db.close()); }

    template <typename T>
    static T wait(Task<T> task) {
        return runUntilComplete(std::move(task));
    }

    // Runs fn(Session&) on the database's worker and waits for it.
    template <typename F>
    auto onWorker(F fn) {
        // Blocking here lets a caller's lambda capture locals by reference.
        return wait(db.run(std::move(fn)));
    }

    std::vector<ResultRow> query(std::string sql, std::vector<SqlValue> args = {}) {
        return wait(db.customSelect(std::move(sql), std::move(args)));
    }
    void exec(std::string sql) { wait(db.customStatement(std::move(sql))); }
    std::int64_t insertRaw(std::string sql, std::vector<SqlValue> args = {}) {
        return wait(db.customInsert(std::move(sql), std::move(args), {}));
    }
    SqlValue scalar(std::string sql, std::vector<SqlValue> args = {}) {
        const auto rows = query(std::move(sql), std::move(args));
        // No row and a stored NULL give the same result; use count() to tell them apart.
        return rows.empty() ? SqlValue(nullptr) : rows.front().value(0);
    }
    std::int64_t count(const std::string& table, const std::string& where = "1") {
        // The default condition "1" is true for all rows. Names and conditions are joined in as
        // text, so pass literals from the test.
        return std::get<std::int64_t>(scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where));
    }
    std::int64_t nowSeconds() const { return DateTime::now().epochMillis() / 1000; }

    std::int64_t addThought(const std::string& body = "note",
                            std::optional<std::string> syncId = std::nullopt) {
        return insertRaw("INSERT INTO thoughts (body, sync_id) VALUES (?, ?)",
                         {body, syncId ? SqlValue(*syncId) : SqlValue(nullptr)});
    }
    std::int64_t addRiver(const std::string& name,
                          std::optional<std::string> syncId = std::nullopt) {
        return insertRaw("INSERT INTO rivers (name, sync_id) VALUES (?, ?)",
                         {name, syncId ? SqlValue(*syncId) : SqlValue(nullptr)});
    }

    AppDatabase db{":memory:"};
};

}  // namespace kestrova::db::testing
