// Preparing a standard-tier turn over a 10,000-note library (the note index, the planner, the
// system instruction and tagged prompt, the function set with its contract, and the turn's
// stored form) against the bare note-index query on the same SQLite table. Prints the ratio that
// docs/benchmarks.md records.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "features/ai/harness/common/ai_harness_turn.h"
#include "features/ai/harness/common/ai_turn_engine.h"
#include "features/ai/harness/contracts/ai_function_contracts.h"
#include "features/ai/harness/run/ai_harness_steps.h"

namespace {

using namespace kestrova;
using namespace kestrova::ai;
using Clock = std::chrono::steady_clock;

// Note ids run from 1 to this count. prepareTurn looks up ids 1 to 5 without checking for a miss,
// so the count must not fall below 5.
constexpr int kNotes = 10000;
// Must stay at 30 or more: prepareTurn lists 30 folders by name and subtracts 30 to get the hidden
// count.
constexpr int kFolders = 40;

// An in-memory database filled once per benchmark, outside the timed loop. It owns the connection,
// so copying is deleted: two copies would close the same handle.
struct Db {
    sqlite3* handle = nullptr;
    Db() {
        sqlite3_open(":memory:", &handle);
        sqlite3_exec(handle,
                     "CREATE TABLE folders(id INTEGER PRIMARY KEY, name TEXT);"
                     "CREATE TABLE notes(id INTEGER PRIMARY KEY, title TEXT, folder_id INTEGER);",
                     nullptr, nullptr, nullptr);
        // One transaction around all the inserts spares SQLite a commit for each row.
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        for (int f = 1; f <= kFolders; ++f) {
            const auto sql = "INSERT INTO folders VALUES(" + std::to_string(f) + ", 'Folder " +
                             std::to_string(f) + "')";
            sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(handle, "INSERT INTO notes VALUES(?, ?, ?)", -1, &insert, nullptr);
        for (int n = 1; n <= kNotes; ++n) {
            const auto title = "Trip plan number " + std::to_string(n);
            sqlite3_bind_int(insert, 1, n);
            // SQLITE_TRANSIENT makes SQLite take its own copy, since the binding outlasts `title`,
            // which dies at the end of each pass.
            sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
            // Spreads the notes evenly over folder ids 1 to 40: note 1 goes to folder 2, note 39
            // to folder 40, note 40 to folder 1.
            sqlite3_bind_int(insert, 3, n % kFolders + 1);
            sqlite3_step(insert);
            // A stepped statement must be reset before it can take the next row's values.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses while a statement is still open, so each function here finalizes what
    // it prepares.
    ~Db() { sqlite3_close(handle); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
};

struct IndexRow {
    std::int64_t id;
    std::string title;
    std::int64_t folder;
};

// The bare query a note index is built from.
std::vector<IndexRow> queryIndex(sqlite3* db) {
    std::vector<IndexRow> rows;
    rows.reserve(kNotes);
    sqlite3_stmt* stmt = nullptr;
    // The order by id is a rule for the caller too: prepareTurn searches these rows by bisection.
    sqlite3_prepare_v2(db, "SELECT id, title, folder_id FROM notes ORDER BY id", -1, &stmt,
                       nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The text pointer is only valid until the next step, so the row copies it into its own
        // string.
        rows.push_back({sqlite3_column_int64(stmt, 0),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                        sqlite3_column_int64(stmt, 2)});
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Runs the whole preparation once, its own index query included, so the measured ratio counts that
// query on both sides.
std::size_t prepareTurn(sqlite3* db) {
    // The index keeps the queried rows; a path is composed only for the notes a turn shows.
    const auto rows = queryIndex(db);
    // One slot more than there are folders, so that a folder id is the index itself; slot 0 stays
    // empty.
    std::vector<std::string> folderNames(kFolders + 1);
    for (int f = 1; f <= kFolders; ++f)
        folderNames[f] = "Folder " + std::to_string(f);
    // Finds the row by bisection on the id and joins folder and title: id 1 gives "Folder 2/Trip
    // plan number 1". The id must exist in `rows`, as the result is dereferenced unchecked.
    const auto pathOf = [&](std::int64_t id) {
        const auto it =
            std::lower_bound(rows.begin(), rows.end(), id,
                             [](const IndexRow& r, std::int64_t v) { return r.id < v; });
        return folderNames[it->folder] + "/" + it->title;
    };
    AiFolderOutline outline;
    for (int f = 1; f <= kFolders && f <= 30; ++f)
        outline.entries.push_back({f, "Folder " + std::to_string(f), 0});
    // With 40 folders and 30 listed, 10 are left to be told as a number.
    outline.hiddenFolders = kFolders - 30;

    AiTurnInputs in;
    in.message = "What did I write in my trip plan about the ferry?";
    in.localModel.id = "gemma-4-e4b";
    in.localModel.parameterBillions = 4;
    const auto prepared = AiTurnEngine().prepare(in);

    AiHarnessTurn turn;
    turn.prompt = in.message;
    // The planner's budget goes on into the turn and from there into the function options, so the
    // planner has to run first.
    turn.runtimeBudget = prepared.budget;
    turn.executionProfile = prepared.executionProfile;
    turn.harnessTier = AiHarnessTier::standard;
    // A fixed instant instead of the clock keeps the input the same from run to run; `turn.now` is
    // read below for both the context and the options.
    turn.startAt(DateTime::utcFrom(2026, 12, 17, 12).toLocal());
    turn.openNoteIds = {1, 2};

    const auto context = AiHarnessPrompts::turnContext(turn.now, "", {pathOf(1), pathOf(2)},
                                                       detectReplyLanguage(turn.prompt));
    // Five notes of 1,200 characters each put 6,000 characters of evidence into the prompt.
    std::vector<AiEvidenceBlock> blocks;
    for (int i = 1; i <= 5; ++i)
        blocks.push_back({i, pathOf(i), std::string(1200, 'x')});
    const auto prompt = AiHarnessPrompts::userPrompt(evidenceBlock(blocks), turn.prompt, context);
    const auto system = AiHarnessPrompts::standardSystem(outline, "", {});

    AiTurnFunctionOptions options;
    // The same tier as the turn's and the system instruction's; change them together or the parts
    // no longer describe one turn.
    options.tier = AiHarnessTier::standard;
    options.now = turn.now;
    options.runtimeBudget = turn.runtimeBudget;
    const auto set = turnFunctionSet(options, nullptr);
    const auto contract = AiHarnessSteps::toolContract(*set.registry);

    nlohmann::ordered_json snapshot{
        {"version", 1},          {"preparedPrompt", prompt},    {"systemInstruction", system},
        {"turn", turn.toJson()}, {"toolNames", contract.names}, {"toolContract", contract.text}};
    // Serializing is part of the measured work, and the returned sum depends on both the stored
    // form and the rows.
    return snapshot.dump().size() + rows.size();
}

// Each iteration times the full preparation and then the bare query, back to back on the same
// table, so both meet similar machine conditions. The benchmark's own time column covers the two
// together; the separate figures are in the counters.
void BM_PrepareStandardTurnVsIndexQuery(benchmark::State& state) {
    Db db;
    double prepareSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(prepareTurn(db.handle));
        prepareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        benchmark::DoNotOptimize(queryIndex(db.handle));
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["prepare_ms"] = prepareSeconds * 1000 / n;
    state.counters["bare_ms"] = bareSeconds * 1000 / n;
    // A ratio of the summed times, not a mean of ratios: 180 ms against 120 ms over 30 iterations
    // gives 6 ms, 4 ms and 1.5.
    state.counters["ratio"] = prepareSeconds / bareSeconds;
}
BENCHMARK(BM_PrepareStandardTurnVsIndexQuery)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

namespace {

// The parts of preparation on their own, to show where its time goes.
void BM_StandardFunctionSetAndContract(benchmark::State& state) {
    AiTurnFunctionOptions options;
    options.tier = AiHarnessTier::standard;
    for (auto _ : state) {
        // Built anew in each iteration, so the set's construction and destruction both count.
        const auto set = turnFunctionSet(options, nullptr);
        benchmark::DoNotOptimize(AiHarnessSteps::toolContract(*set.registry).text.size());
    }
}
BENCHMARK(BM_StandardFunctionSetAndContract)->Unit(benchmark::kMicrosecond);

void BM_PlanTurn(benchmark::State& state) {
    AiTurnInputs in;
    in.message = "What did I write in my trip plan about the ferry?";
    // Built once outside the loop, whereas prepareTurn makes a new engine for each turn; only the
    // planning is timed here.
    const AiTurnEngine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.prepare(in).budget.contextTokens);
}
BENCHMARK(BM_PlanTurn)->Unit(benchmark::kMicrosecond);

// The outline and evidence texts are made before the loop, so the timing covers composing the two
// prompts, with evidenceBlock's formatting, but no path lookups.
void BM_StandardPrompts(benchmark::State& state) {
    AiFolderOutline outline;
    for (int f = 1; f <= 30; ++f)
        outline.entries.push_back({f, "Folder " + std::to_string(f), 0});
    std::vector<AiEvidenceBlock> blocks;
    for (int i = 1; i <= 5; ++i)
        blocks.push_back({i, "Folder/Note", std::string(1200, 'x')});
    for (auto _ : state) {
        benchmark::DoNotOptimize(AiHarnessPrompts::standardSystem(outline, "", {}).size());
        benchmark::DoNotOptimize(
            AiHarnessPrompts::userPrompt(evidenceBlock(blocks), "What is due?", "Today").size());
    }
}
BENCHMARK(BM_StandardPrompts)->Unit(benchmark::kMicrosecond);

}  // namespace
