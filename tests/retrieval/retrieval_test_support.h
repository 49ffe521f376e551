// A fresh in-memory database with the full schema (full-text triggers included) and helpers
// that add notes and folders with raw SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"

namespace kestrova::retrieval::testing {

// A ":memory:" database belongs to its own connection, so tests that each open one share no rows.
inline std::unique_ptr<db::AppDatabase> openTestDatabase() {
    auto database = std::make_unique<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    return database;
}

// Drives a coroutine to its end and hands back its result, so that plain test bodies can call
// async code.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Filled with designated initializers, which must follow the order of the fields; moving a field
// breaks the callers that name it.
struct NoteSpec {
    std::string title;
    std::string body;
    // Notes share this date unless a test sets one, so order by date needs explicit values.
    std::int64_t updatedAt = 1'700'000'000;
    bool archived = false;
    bool sensitive = false;
    bool deleted = false;
    std::optional<std::int64_t> riverId = {};
    std::optional<std::int64_t> insightId = {};
    bool isInsight = false;
    std::string markdown = {};
};

// Mind the columns: markdown goes into body, while body goes into body_plaintext. The creation
// date is set 100 before updatedAt. Returns the new row id, from which tests build the entry key.
inline std::int64_t addNote(db::AppDatabase& db, const NoteSpec& n) {
    return wait(db.customInsert(
        "INSERT INTO thoughts (title, body, body_plaintext, preview, created_at, updated_at, "
        "archived, is_sensitive, deleted, river_id, insight_id, is_insight) "
        "VALUES (?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?)",
        {n.title, n.markdown, n.body, n.updatedAt - 100, n.updatedAt,
         std::int64_t{n.archived ? 1 : 0}, std::int64_t{n.sensitive ? 1 : 0},
         std::int64_t{n.deleted ? 1 : 0}, db::toSqlValue(n.riverId), db::toSqlValue(n.insightId),
         std::int64_t{n.isInsight ? 1 : 0}},
        {{"thoughts", db::UpdateKind::insert}}));
}

// Returns the id to use as a note's riverId or as the parent of another folder, so parents are
// added first.
inline std::int64_t addRiver(db::AppDatabase& db, std::string name, bool sensitive,
                             std::optional<std::int64_t> parent = {}) {
    return wait(db.customInsert(
        "INSERT INTO rivers (name, is_sensitive, parent_river_id, created_at, updated_at) "
        "VALUES (?, ?, ?, 0, 0)",
        {std::move(name), std::int64_t{sensitive ? 1 : 0}, db::toSqlValue(parent)},
        {{"rivers", db::UpdateKind::insert}}));
}

}  // namespace kestrova::retrieval::testing
