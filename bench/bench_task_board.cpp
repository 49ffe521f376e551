// The task board and the hover peek against bare SQLite, side by side in one run:
// - the board's derivation of one emission (the notes query, the checklist counts from each body
//   JSON, cards, columns and order) over 10k notes of which 2k are tasks or hold checklists, and
//   the same at 100k, against the bare query of those rows plus a JSON parse of each body;
// - a peek lookup by id and by sync id against the bare indexed select of the same row, both on
//   the database's worker.
// Each benchmark prints `ratio` = project time / bare time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/async/run_until_complete.h"
#include "core/json/json_reader.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/session.h"
#include "features/hover_peek/services/thought_peek.h"
#include "features/todos/logic/todo_board.h"
#include "notes/repositories/thoughts_repository.h"

namespace {

using kestrova::DateTime;
using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;
using kestrova::db::Session;
using Clock = std::chrono::steady_clock;

const std::string kChecklist =
    R"({"ops":[{"insert":"one"},{"insert":"\n","attributes":{"list":"checked"}},)"
    R"({"insert":"two"},{"insert":"\n","attributes":{"list":"unchecked"}}]})";
const std::string kPlainBody = R"({"ops":[{"insert":"Just some words of a note\n"}]})";

std::unique_ptr<AppDatabase> boardDatabase(int notes) {
    auto db = std::make_unique<AppDatabase>(":memory:");
    kestrova::db::installSchemaCreation(*db);
    kestrova::notes::ThoughtsRepository repo(*db);
    runUntilComplete(db->transaction([&](Session& s) {
        const DateTime now = DateTime::now();
        for (int i = 0; i < notes; ++i) {
            kestrova::notes::NewThoughtFields fields;
            fields.isTask = i % 10 == 0;  // 1 in 10 a task, 1 in 10 a checklist: 20 %
            fields.riverId = i % 7 == 0 ? std::nullopt : std::optional<std::int64_t>(i % 12);
            const auto id = repo.insertThought(s, "Note " + std::to_string(i), fields, now);
            s.runUpdate(
                "UPDATE thoughts SET body_format = 'superdoc', body_json = ?, "
                "sync_id = 'sync-' || id WHERE id = ?",
                {kestrova::db::toSqlValue(i % 10 == 5 ? kChecklist : kPlainBody),
                 kestrova::db::toSqlValue(id)});
        }
    }));
    return db;
}

// The bare form of one emission: the same rows, each body JSON parsed.
std::size_t bareBoardPass(Session& s) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(s.handle(), "SELECT * FROM thoughts WHERE deleted = 0 AND archived = 0", -1,
                       &stmt, nullptr);
    std::size_t parsed = 0;
    const int columns = sqlite3_column_count(stmt);
    int bodyJson = 0;
    for (int c = 0; c < columns; ++c) {
        if (std::string(sqlite3_column_name(stmt, c)) == "body_json") {
            bodyJson = c;
        }
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, bodyJson));
        if (text != nullptr) {
            parsed += kestrova::readJsonOrDiscarded<nlohmann::json>(text).size();
        }
    }
    sqlite3_finalize(stmt);
    return parsed;
}

void BM_BoardDerivationVsBareQueryAndParse(benchmark::State& state) {
    auto db = boardDatabase(static_cast<int>(state.range(0)));
    const auto& t = db->thoughts();
    kestrova::todos::CompletionMemory memory;
    double project = 0, bare = 0;
    std::size_t cards = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        auto rows = runUntilComplete(
            db->select(t, {.where = t.deleted.equals(false) && t.archived.equals(false)}));
        const auto columns = kestrova::todos::buildKanbanBoard(rows, {}, memory);
        const auto b = Clock::now();
        benchmark::DoNotOptimize(runUntilComplete(db->run(bareBoardPass)));
        const auto c = Clock::now();
        cards = 0;
        for (const auto& column : columns) {
            cards += column.cards.size();
        }
        project += std::chrono::duration<double>(b - a).count();
        bare += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = project / bare;
    state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(BM_BoardDerivationVsBareQueryAndParse)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_PeekLookupVsBareIndexedSelect(benchmark::State& state) {
    static auto db = boardDatabase(10'000);
    const bool bySyncId = state.range(0) == 1;
    // Prepared once, as the project's statement cache does.
    sqlite3_stmt* stmt = runUntilComplete(db->run([bySyncId](Session& s) {
        sqlite3_stmt* prepared = nullptr;
        sqlite3_prepare_v2(s.handle(),
                           bySyncId ? "SELECT id, title, preview, body_plaintext, updated_at "
                                      "FROM thoughts WHERE sync_id = ? AND deleted = 0"
                                    : "SELECT id, title, preview, body_plaintext, updated_at "
                                      "FROM thoughts WHERE id = ? AND deleted = 0",
                           -1, &prepared, nullptr);
        return prepared;
    }));
    double project = 0, bare = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::int64_t id = 1 + (n++ * 7919) % 10'000;
        const std::string ref = bySyncId ? "sync-" + std::to_string(id) : std::to_string(id);
        const auto a = Clock::now();
        auto data = runUntilComplete(kestrova::peek::loadThoughtPeek(
            *db, ref, kestrova::sensitive::SensitiveAccess::shown()));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(runUntilComplete(db->run([&](Session&) {
            sqlite3_reset(stmt);
            if (bySyncId) {
                sqlite3_bind_text(stmt, 1, ref.c_str(), -1, SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, 1, id);
            }
            std::int64_t found = 0;
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                found = sqlite3_column_int64(stmt, 0);
                for (int c = 1; c < 5; ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                }
            }
            return found;
        })));
        const auto c = Clock::now();
        if (!data || data->id != id) {
            state.SkipWithError("peek missed its note");
            break;
        }
        project += std::chrono::duration<double>(b - a).count();
        bare += std::chrono::duration<double>(c - b).count();
    }
    runUntilComplete(db->run([stmt](Session&) { sqlite3_finalize(stmt); }));
    state.counters["ratio"] = project / bare;
}
BENCHMARK(BM_PeekLookupVsBareIndexedSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
