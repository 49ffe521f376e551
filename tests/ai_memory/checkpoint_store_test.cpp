/*
 * Saves checkpoints into an in-memory database and checks which writes the store accepts, which it
 * refuses and what the rows hold afterwards. Most tests first save revision 0 to create the turn's
 * row, then move the revision, journal sequence, receipts or lease one step further. Refusals are
 * compared by message, since one exception type covers the different conflicts. Where timing
 * matters, tests move the fixture's clock by hand. Some tests replace the store or edit rows with
 * SQL to separate what the store remembers from what the database holds.
 */
#include "checkpoint_store_fixture.h"

namespace kestrova::ai::testing {
namespace {

using Status = AiTurnCheckpointStatus;

TEST_F(CheckpointStoreTest, FirstSaveWithAnOwnerIsRefusedAndCreatesNoRow) {
    // A lease can be taken only on an existing row, so an owner named on the first save cannot be
    // holding one.
    EXPECT_EQ(refusal(turn(0), {}, {}, "A"), "The execution lease was lost.");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_checkpoints"), 0);
}

TEST_F(CheckpointStoreTest, SavingTheSameCheckpointTwiceIsAccepted) {
    AiTurnOperationReceipt receipt;
    receipt.operationId = "t1:x";
    receipt.toolName = "calc";
    save(turn(0));
    // Revision 1 carries journal sequence 1 together with event 1; the sequence in the checkpoint
    // has to be covered by the stored events.
    save(turn(1, 1), {event(1)}, {receipt});
    // Repeating a save, as after a lost reply, must neither fail nor add rows. The counts at the
    // end prove it for all three tables.
    save(turn(1, 1), {event(1)}, {receipt});
    // A new store has nothing remembered and compares against the row.
    store = std::make_shared<AiDatabaseTurnCheckpointStore>(
        db, [this] { return aiTimeFromMillis(nowMillis); });
    save(turn(1, 1), {event(1)}, {receipt});
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_checkpoints"), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_journal"), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_operation_receipts"), 1);
}

TEST_F(CheckpointStoreTest, RevisionRules) {
    save(turn(0));
    // Revisions may skip numbers, as from 0 to 4, but may not go back.
    save(turn(4));
    EXPECT_EQ(refusal(turn(3)), "A newer checkpoint was saved.");
    // The revision stays 4 while the answer differs. Equal revisions are accepted only with equal
    // content; otherwise two writers could overwrite each other unnoticed.
    auto changed = turn(4).copyWith([] {
        AiTurnCheckpointChanges c;
        c.partialAnswer = "other";
        return c;
    }());
    EXPECT_EQ(refusal(changed), "A newer checkpoint was saved.");
    EXPECT_EQ(integer("SELECT revision FROM ai_turn_checkpoints"), 4);
}

TEST_F(CheckpointStoreTest, JournalGapChangeAndProjection) {
    save(turn(0));
    save(turn(1, 1), {event(1)});
    // Event 1 is stored and event 3 arrives, so 2 is missing.
    EXPECT_EQ(refusal(turn(2, 3), {event(3)}), "The journal sequence has a gap.");
    // Sequence 1 already exists with the type "step"; sending it again with another type would
    // rewrite history.
    EXPECT_EQ(refusal(turn(2, 1), {AiTurnJournalEvent(1, "other", aiTimeFromMillis(1))}),
              "A journal event cannot change.");
    save(turn(2, 2), {event(2)});
    save(turn(3, 4), {event(3), event(4)});
    // The checkpoint claims sequence 5, but the journal ends at 4 and no event comes with the
    // save. Revision 4 can still be used below, because this refusal left the row at revision 3.
    EXPECT_EQ(refusal(turn(4, 5), {}), "The journal projection is incomplete.");
    // Out-of-order events are taken by sequence.
    save(turn(4, 6), {event(6), event(5)});
    EXPECT_EQ(integer("SELECT MAX(sequence) FROM ai_turn_journal"), 6);
    // A refused save changed nothing, not even the row it would have rewritten first.
    EXPECT_EQ(integer("SELECT revision FROM ai_turn_checkpoints"), 4);
}

TEST_F(CheckpointStoreTest, TheAcceptedTurnIsImmutableAndAnEndedTurnStaysEnded) {
    save(turn(0));
    AiTurnCheckpointFields f;
    f.conversationId = "c1";
    f.turnId = "t1";
    f.replyMessageId = "9";
    f.createdAt = aiTimeFromMillis(100);
    // The revision is higher and the IDs match, so the changed prompt is what gets this save
    // refused.
    f.request = freezeAiCheckpointJson(Json{{"prompt", "changed"}});
    f.revision = 1;
    EXPECT_EQ(refusal(AiTurnCheckpoint(f)), "The accepted turn is immutable.");
    save(turn(1, 0, Status::completed));
    EXPECT_EQ(refusal(turn(2, 0, Status::running)), "The turn already ended.");
    // An ended turn still takes a later revision as long as it stays ended.
    save(turn(3, 0, Status::completed));
    // Ended turns are dropped from the store's memory, so finished work does not use up its
    // places.
    EXPECT_EQ(store->savedTurnCount(), 0u);
}

TEST_F(CheckpointStoreTest, ReceiptMayFinishOnceThenNeverChanges) {
    AiTurnOperationReceipt receipt;
    receipt.operationId = "t1:call";
    receipt.toolName = "calc";
    receipt.arguments = freezeAiCheckpointJson(Json{{"x", 1}});
    save(turn(0), {}, {receipt});
    receipt.status = AiTurnOperationStatus::completed;
    receipt.result = freezeAiCheckpointJson(Json{{"value", 2}});
    // The one change allowed: the operation is the same and now carries its final status and
    // result.
    save(turn(1), {}, {receipt});
    receipt.result = freezeAiCheckpointJson(Json{{"value", 3}});
    EXPECT_EQ(refusal(turn(2), {}, {receipt}), "An operation receipt cannot change.");
    // Under a new operation ID the receipt is a new row, so it may arrive already completed.
    // Changing its tool and going back to started is then refused.
    auto renamed = receipt;
    renamed.operationId = "t1:other";
    save(turn(2), {}, {renamed});
    renamed.toolName = "food_search";
    renamed.status = AiTurnOperationStatus::started;
    EXPECT_EQ(refusal(turn(3), {}, {renamed}), "An operation receipt cannot change.");
}

TEST_F(CheckpointStoreTest, DeletedChatStopsSavesLeasesAndRecovery) {
    save(turn(0));
    exec("UPDATE ai_chats SET deleted = 1");
    // The chat row is still there with its deleted flag set, and the flag alone stops saves,
    // leases and recovery.
    EXPECT_EQ(refusal(turn(1)), "The owning chat was deleted.");
    EXPECT_FALSE(acquire("A"));
    EXPECT_TRUE(wait(store->loadRecoverable()).empty());
    // A conversation with no chat row at all gets the same answer as a deleted one.
    EXPECT_EQ(refusal(AiTurnCheckpoint([] {
                  AiTurnCheckpointFields f;
                  f.conversationId = "nobody";
                  f.turnId = "t";
                  f.replyMessageId = "1";
                  return f;
              }())),
              "The owning chat was deleted.");
}

TEST_F(CheckpointStoreTest, LeaseRules) {
    EXPECT_THROW(acquire(""), std::invalid_argument);
    EXPECT_FALSE(acquire("A"));  // no row yet
    save(turn(0));
    ASSERT_TRUE(acquire("A"));
    // A lease lasts 120000 ms from the moment it is taken: 1000000 becomes 1120000.
    EXPECT_EQ(wait(store->leaseExpiresAt("c1", "t1")), aiTimeFromMillis(nowMillis + 120000));
    // While a lease runs, a save must name its owner. Leaving the owner out and naming the wrong
    // one give different messages.
    EXPECT_EQ(refusal(turn(1)), "The execution lease is owned.");
    EXPECT_EQ(refusal(turn(1), {}, {}, "B"), "The execution lease was lost.");
    save(turn(1), {}, {}, "A");

    nowMillis += 119999;  // 1 ms left
    EXPECT_FALSE(acquire("B"));
    EXPECT_FALSE(wait(store->renewLease("c1", "t1", "B")));
    EXPECT_TRUE(acquire("A"));  // A again: moves the expiry
    EXPECT_EQ(wait(store->leaseExpiresAt("c1", "t1")), aiTimeFromMillis(nowMillis + 120000));
    // The clock is now exactly at the expiry, 1239999, and the lease already counts as over. Its
    // former owner can neither renew it nor save with it, and B may take it.
    nowMillis += 120000;  // at expiry
    EXPECT_FALSE(wait(store->renewLease("c1", "t1", "A")));
    EXPECT_EQ(refusal(turn(2), {}, {}, "A"), "The execution lease was lost.");
    EXPECT_TRUE(acquire("B"));
    EXPECT_TRUE(wait(store->renewLease("c1", "t1", "B")));

    wait(store->releaseLease("c1", "t1", "A"));  // not A's: nothing changes
    EXPECT_TRUE(wait(store->leaseExpiresAt("c1", "t1")).has_value());
    wait(store->releaseLease("c1", "t1", "B"));
    EXPECT_FALSE(wait(store->leaseExpiresAt("c1", "t1")).has_value());
    save(turn(2));  // no lease left: a save without an owner is fine again

    // A finished turn has nothing left to run, so no lease is given for it.
    save(turn(3, 0, Status::completed));
    EXPECT_FALSE(acquire("A"));
}

TEST_F(CheckpointStoreTest, RecoveryListingSkipsFinishedAndUndecodableRows) {
    save(turn(0, 0, Status::running, "t1"));
    save(turn(0, 0, Status::paused, "t2"));
    save(turn(0, 0, Status::completed, "t3"));
    // The row says format 2 while its JSON is untouched, so the column alone is enough to make the
    // row unreadable.
    exec("UPDATE ai_turn_checkpoints SET format_version = 2 WHERE turn_id = 't2'");
    save(turn(0, 0, Status::running, "t4"));
    // The version is supported but the IDs are missing, so decoding fails. The listing must skip
    // such a row, or one damaged turn would block the recovery of the others.
    exec("UPDATE ai_turn_checkpoints SET checkpoint_json = '{\"version\":1}' WHERE turn_id = 't4'");
    const auto listed = wait(store->loadRecoverable());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].turnId(), "t1");
    // Loading a single turn reports the problem instead of hiding it as the listing does.
    EXPECT_THROW(wait(store->load("c1", "t2")), UnsupportedAiCheckpointVersion);
    EXPECT_FALSE(wait(store->load("c1", "missing")).has_value());
    EXPECT_FALSE(acquire("A", "t2"));  // leases need format 1
}

TEST_F(CheckpointStoreTest, PurgeKeepsTheNewestHundredOfTheLastWeek) {
    for (int i = 0; i < 130; ++i) {
        AiTurnCheckpointFields f;
        f.conversationId = "c1";
        f.turnId = "t" + std::to_string(i);
        f.replyMessageId = "1";
        f.status = Status::completed;
        // Turns are one second apart: t0 is 130 seconds old and t129 one second. Keeping 100
        // leaves t30 to t129, so t29 is the newest one removed.
        f.updatedAt = aiTimeFromMillis(nowMillis - 1000 * (130 - i));
        f.journalSequence = 1;
        save(AiTurnCheckpoint(f), {AiTurnJournalEvent(1, "done", aiTimeFromMillis(1))});
    }
    EXPECT_EQ(wait(store->purgeFinishedTurns()), 30);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_checkpoints"), 100);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_journal"), 100);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_checkpoints WHERE turn_id = 't29'"), 0);

    // Eight days pass, so the 100 remaining turns fall outside the week and the count limit no
    // longer protects them.
    nowMillis += 8LL * 24 * 3600 * 1000;
    AiTurnCheckpointFields recent;
    recent.conversationId = "c1";
    recent.turnId = "fresh";
    recent.replyMessageId = "1";
    recent.status = Status::failed;
    recent.updatedAt = aiTimeFromMillis(nowMillis);
    save(AiTurnCheckpoint(recent));
    // Its update time is 100 ms, far older than a week, but a running turn is not purged. It and
    // "fresh" are the two rows left.
    save(turn(0, 0, Status::running, "open"));
    EXPECT_EQ(wait(store->purgeFinishedTurns()), 100);  // 8 days old, though among the newest
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_checkpoints"), 2);
}

TEST_F(CheckpointStoreTest, HarnessBaseIsSplitJoinedAndWrittenOnlyWhenChanged) {
    save(turn(0));
    // With an empty harness there is nothing to split off, so the column stays NULL.
    EXPECT_EQ(text("SELECT harness_base_json FROM ai_turn_checkpoints"), "NULL");
    EXPECT_EQ(wait(store->load("c1", "t1"))->toJson().dump(), turn(0).toJson().dump());

    const Json harness = {
        {"version", 1},
        {"preparedPrompt", "a long prompt"},
        {"library", {{"index", {{"notes", Json::array({1, 2})}}}, {"readLog", Json::array()}}},
        {"trace", {{"calls", Json::array()}}},
        {"toolNames", Json::array({"calc"})}};
    const auto withHarness = turn(1, 0, Status::running, "t1", harness);
    save(withHarness);
    // The prompt, tool names and library index move to their own column; the rest of the harness
    // stays in the checkpoint JSON.
    EXPECT_EQ(
        text("SELECT harness_base_json FROM ai_turn_checkpoints"),
        R"({"preparedPrompt":"a long prompt","toolNames":["calc"],"libraryIndex":{"notes":[1,2]}})");
    // Nulls hold the places of the moved parts. That lets loading put them back in their old
    // positions, so the dump compared below matches byte for byte.
    EXPECT_NE(
        text("SELECT checkpoint_json FROM ai_turn_checkpoints")
            .find(R"("harnessState":{"version":1,"preparedPrompt":null,"library":{"index":null,)"),
        std::string::npos);
    const auto loaded = wait(store->load("c1", "t1"));
    EXPECT_EQ(loaded->toJson().dump(), withHarness.toJson().dump());

    // An unchanged base is not rewritten: a marker planted in the column survives the next save.
    exec(
        "UPDATE ai_turn_checkpoints SET harness_base_json = json_set(harness_base_json, '$.mark', "
        "1)");
    save(turn(2, 0, Status::running, "t1", harness));
    EXPECT_NE(text("SELECT harness_base_json FROM ai_turn_checkpoints").find("mark"),
              std::string::npos);
    Json changed = harness;
    changed["preparedPrompt"] = "another prompt";
    // A different prompt changes the base, so the column is written anew and the planted marker
    // disappears.
    save(turn(3, 0, Status::running, "t1", changed));
    EXPECT_EQ(text("SELECT harness_base_json FROM ai_turn_checkpoints").find("mark"),
              std::string::npos);
}

TEST_F(CheckpointStoreTest, LegacyRowWithTheHarnessInsideLoadsAndAcceptsTheSameSave) {
    const Json harness = {{"preparedPrompt", "p"}, {"toolNames", Json::array()}};
    const auto legacy = turn(2, 0, Status::paused, "t1", harness);
    // The insert names no harness_base_json, so the column is NULL and the harness exists only
    // inside the JSON. The other columns repeat what turn() gives for revision 2, such as the
    // update time 102. The dump holds no single quote, so it fits in the SQL literal.
    exec(
        "INSERT INTO ai_turn_checkpoints (conversation_id, turn_id, reply_message_id, "
        "format_version, status, created_at, updated_at, revision, checkpoint_json) VALUES "
        "('c1', 't1', '9', 1, 'paused', 100, 102, 2, '" +
        legacy.toJson().dump() + "')");
    EXPECT_EQ(wait(store->load("c1", "t1"))->toJson().dump(), legacy.toJson().dump());
    // The comparison has to join rows of both shapes before judging them equal, or resending this
    // checkpoint would look like a conflict.
    EXPECT_EQ(refusal(legacy), "");
    EXPECT_EQ(wait(store->loadRecoverable()).size(), 1u);
}

TEST_F(CheckpointStoreTest, DeleteConversationRemovesEveryTurnRow) {
    save(turn(0), {}, {});
    save(turn(1, 1), {event(1)});
    wait(store->deleteConversation("c1"));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_checkpoints"), 0);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_turn_journal"), 0);
    // The memory must be cleared with the rows. Otherwise the save below, at revision 0, would be
    // measured against the remembered revision 1.
    EXPECT_EQ(store->savedTurnCount(), 0u);
    save(turn(0));  // the chat itself is still live: a new first save works
}

TEST_F(CheckpointStoreTest, RemembersAtMostEightTurns) {
    for (int i = 0; i < 10; ++i) {
        save(turn(0, 0, Status::running, "t" + std::to_string(i)));
    }
    // Ten turns were saved and eight are kept, so t0 and t1 are forgotten.
    EXPECT_EQ(store->savedTurnCount(), 8u);
    // The forgotten oldest turn is compared against its row instead.
    save(turn(0, 0, Status::running, "t0"));
    // Same revision 0 but another status: the conflict is still found for a turn that had dropped
    // out of memory.
    EXPECT_EQ(refusal(turn(0, 0, Status::paused, "t0")), "A newer checkpoint was saved.");
}

}  // namespace
}  // namespace kestrova::ai::testing
