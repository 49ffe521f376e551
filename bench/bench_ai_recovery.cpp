// The start-up recovery pass over unfinished saved replies (here each still leased by another
// session, so the pass reads, switches the conversation's controller and schedules a retry),
// against listing the same checkpoints and reading each one's lease bare from the store. The
// pass should cost at most 1.5 times the bare reads. Runs at 100 and at 1,000 checkpoints.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace {

using kestrova::runUntilComplete;
using namespace kestrova::ai;
namespace db = kestrova::db;

std::shared_ptr<db::AppDatabase> database(int count) {
    auto d = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*d);
    AiDatabaseTurnCheckpointStore store(d);
    const auto now =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    for (int i = 0; i < count; ++i) {
        const std::string id = "c" + std::to_string(i);
        runUntilComplete(d->customStatement(
            "INSERT INTO ai_chats (conversation_id, version) VALUES ('" + id + "', 1)"));
        AiTurnCheckpointFields f;
        f.conversationId = id;
        f.turnId = "t";
        f.replyMessageId = std::to_string(i + 1);
        f.createdAt = now;
        f.updatedAt = now;
        f.journalSequence = 1;
        f.revision = 1;
        f.executionState = freezeAiCheckpointJson(Json{{"phase", "model_pending"}});
        std::vector<AiTurnJournalEvent> events;
        events.emplace_back(1, "accepted", now);
        runUntilComplete(store.save(AiTurnCheckpoint(f), std::move(events)));
    }
    // Another session holds every lease for the next hour.
    runUntilComplete(d->customStatement(
        "UPDATE ai_turn_checkpoints SET lease_owner_id = 'other', lease_expires_at = " +
        std::to_string(aiEpochMillis(now) + 3'600'000)));
    return d;
}

void BM_RecoveryPass(benchmark::State& state) {
    auto d = database(static_cast<int>(state.range(0)));
    auto store = std::make_shared<AiDatabaseTurnCheckpointStore>(d);
    for (auto _ : state) {
        auto coordinator = AiChatRunCoordinator::create({.database = d,
                                                         .checkpointStore = store,
                                                         .controllerPorts = {},
                                                         .unread = {},
                                                         .alerts = {},
                                                         .sensitiveHidden = {},
                                                         .handOffReview = {},
                                                         .logDiagnostic = {},
                                                         .timers = nullptr});
        runUntilComplete(coordinator->ready());
        coordinator->dispose();
    }
}

void BM_BareListAndLeaseReads(benchmark::State& state) {
    auto d = database(static_cast<int>(state.range(0)));
    AiDatabaseTurnCheckpointStore store(d);
    for (auto _ : state) {
        const auto listed = runUntilComplete(store.loadRecoverable());
        for (const auto& checkpoint : listed) {
            benchmark::DoNotOptimize(runUntilComplete(
                store.leaseExpiresAt(checkpoint.conversationId(), checkpoint.turnId())));
        }
    }
}

BENCHMARK(BM_RecoveryPass)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListAndLeaseReads)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
