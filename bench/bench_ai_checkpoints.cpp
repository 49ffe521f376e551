// Saving a turn checkpoint whose harness state is 200 KB (prompt, skills, note index), step after
// step of one turn, against a bare one-row upsert of the same bytes through the same database
// worker. The harness base is split off and written once per turn, so a step's save should cost
// no more than twice the bare write.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace {

using kestrova::runUntilComplete;
using namespace kestrova::ai;
namespace db = kestrova::db;

constexpr std::size_t kHarnessBytes = 200 * 1024;

std::shared_ptr<db::AppDatabase> database() {
    auto d = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*d);
    runUntilComplete(
        d->customStatement("INSERT INTO ai_chats (conversation_id, version) VALUES ('c', 1)"));
    runUntilComplete(d->customStatement("CREATE TABLE bare (k INTEGER PRIMARY KEY, v TEXT)"));
    return d;
}

FrozenJson bigHarness() {
    Json harness = Json::object();
    harness["version"] = 1;
    harness["preparedPrompt"] = std::string(kHarnessBytes / 2, 'p');
    harness["systemInstruction"] = std::string(kHarnessBytes / 4, 's');
    harness["library"] = {{"index", {{"notes", std::string(kHarnessBytes / 4, 'n')}}},
                          {"readLog", Json::array()}};
    harness["trace"] = {{"calls", Json::array()}};
    return freezeAiCheckpointJson(harness);
}

AiTurnCheckpoint step(const FrozenJson& harness, std::int64_t revision) {
    AiTurnCheckpointFields f;
    f.conversationId = "c";
    f.turnId = "t";
    f.replyMessageId = "1";
    f.revision = revision;
    f.harnessState = harness;
    f.executionState = freezeAiCheckpointJson(Json{{"phase", "model_pending"}, {"step", revision}});
    return AiTurnCheckpoint(f);
}

void BM_CheckpointSaveWith200KbHarness(benchmark::State& state) {
    auto d = database();
    AiDatabaseTurnCheckpointStore store(d);
    const FrozenJson harness = bigHarness();
    std::int64_t revision = 0;
    runUntilComplete(store.save(step(harness, revision)));
    for (auto _ : state) {
        ++revision;
        runUntilComplete(store.save(step(harness, revision)));
    }
    runUntilComplete(d->close());
}
BENCHMARK(BM_CheckpointSaveWith200KbHarness)->Unit(benchmark::kMicrosecond);

void BM_BareUpsertOf200Kb(benchmark::State& state) {
    auto d = database();
    const std::string text = bigHarness()->dump();
    for (auto _ : state) {
        runUntilComplete(d->run([&text](db::Session& s) {
            s.runInsert(
                "INSERT INTO bare (k, v) VALUES (1, ?) ON CONFLICT(k) DO UPDATE SET v = "
                "excluded.v",
                {db::SqlValue(text)});
        }));
    }
    runUntilComplete(d->close());
}
BENCHMARK(BM_BareUpsertOf200Kb)->Unit(benchmark::kMicrosecond);

}  // namespace
