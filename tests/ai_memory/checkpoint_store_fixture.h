// A private in-memory database with the whole schema, a live chat "c1", a manual clock and a
// store over them; helpers build checkpoints of one turn step by step.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/sql_value.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace kestrova::ai::testing {

class CheckpointStoreTest : public ::testing::Test {
  protected:
    // The member initialisers at the end of the class run before this body, so db and store
    // already exist here. The schema has to be installed before the chat row can be inserted, and
    // without that live chat saves for c1 would be refused.
    CheckpointStoreTest() {
        db::installSchemaCreation(*db);
        exec("INSERT INTO ai_chats (conversation_id, version) VALUES ('c1', 1)");
    }
    void TearDown() override { runUntilComplete(db->close()); }

    // Drives a task to its end on the calling thread, so tests can use the asynchronous store as
    // plain function calls. An exception from the task surfaces here.
    template <typename T>
    static T wait(Task<T> task) {
        return runUntilComplete(std::move(task));
    }
    void exec(std::string sql) { wait(db->customStatement(std::move(sql))); }
    // Reads the first column of the first row. A query without rows throws from at(0), which fails
    // the test.
    std::int64_t integer(std::string sql) {
        return db::readAs<std::int64_t>(wait(db->customSelect(std::move(sql))).at(0).value(0));
    }
    // SQL NULL is returned as the word NULL, so a test can tell an unset column from an empty
    // text.
    std::string text(std::string sql) {
        const auto rows = wait(db->customSelect(std::move(sql)));
        const auto& v = rows.at(0).value(0);
        return db::isSqlNull(v) ? "NULL" : db::readAs<std::string>(v);
    }

    // Equal arguments give equal checkpoints, which the repeated-save tests need. The request,
    // reply ID and creation time stay fixed because the store refuses a turn whose accepted part
    // changes. The update time follows the revision: revision 4 gives 104 ms.
    AiTurnCheckpoint turn(std::int64_t revision, std::int64_t sequence = 0,
                          AiTurnCheckpointStatus status = AiTurnCheckpointStatus::running,
                          const std::string& turnId = "t1", Json harness = Json::object()) {
        AiTurnCheckpointFields f;
        f.conversationId = "c1";
        f.turnId = turnId;
        f.replyMessageId = "9";
        f.status = status;
        f.createdAt = aiTimeFromMillis(100);
        f.updatedAt = aiTimeFromMillis(100 + revision);
        f.request = freezeAiCheckpointJson(Json{{"prompt", "hello"}});
        f.harnessState = freezeAiCheckpointJson(harness);
        f.revision = revision;
        f.journalSequence = sequence;
        return AiTurnCheckpoint(f);
    }
    static AiTurnJournalEvent event(std::int64_t sequence) {
        return AiTurnJournalEvent(sequence, "step", aiTimeFromMillis(sequence));
    }
    void save(const AiTurnCheckpoint& c, std::vector<AiTurnJournalEvent> events = {},
              std::vector<AiTurnOperationReceipt> receipts = {},
              std::optional<std::string> owner = std::nullopt) {
        wait(store->save(c, std::move(events), std::move(receipts), std::move(owner)));
    }
    // The conflict message of a refused save, or "" when it was accepted.
    std::string refusal(const AiTurnCheckpoint& c, std::vector<AiTurnJournalEvent> events = {},
                        std::vector<AiTurnOperationReceipt> receipts = {},
                        std::optional<std::string> owner = std::nullopt) {
        // Only a conflict becomes a message; other exceptions pass through and fail the test.
        try {
            save(c, std::move(events), std::move(receipts), std::move(owner));
            return "";
        } catch (const AiTurnCheckpointConflict& e) {
            return e.message();
        }
    }
    bool acquire(const std::string& owner, const std::string& turnId = "t1") {
        return wait(store->acquireLease("c1", turnId, owner));
    }

    // Must be declared before store, whose initialiser copies this pointer.
    std::shared_ptr<db::AppDatabase> db = std::make_shared<db::AppDatabase>(":memory:");
    // Time moves only when a test changes this number. The store's clock reads it through this on
    // each call, so a change takes effect at once.
    std::int64_t nowMillis = 1'000'000;
    std::shared_ptr<AiDatabaseTurnCheckpointStore> store =
        std::make_shared<AiDatabaseTurnCheckpointStore>(
            db, [this] { return aiTimeFromMillis(nowMillis); });
};

}  // namespace kestrova::ai::testing
