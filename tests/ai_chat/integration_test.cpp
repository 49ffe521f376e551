// One reply end to end on a database file with the real checkpoint store and message rows: the
// tiny GGUF model through the llama.cpp runtime, or the default cloud model through the backend
// stand-in's relay; the chat's turn service and the turn engine's harness. The cloud reply's
// harness has the app's note library, memory and skills; the tiny model's has small ones, so its
// prompt stays short.
#include "core/async/run_until_complete.h"
#include "core/async/timer_source.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/sql_value.h"
#include "empty_harness_sources.h"
#include "features/ai/chat/application/ai_chat_turn_engine.h"
#include "features/ai/chat/services/ai_chat_harness_factory.h"
#include "features/ai/chat/services/ai_chat_reply_rows.h"
#include "features/ai/chat/services/ai_chat_turn_service.h"
#include "harness_sources_support.h"
#include "integration_runtime.h"
#include "reply_fakes.h"
#include "support/temp_dir.h"

namespace kestrova::ai::testing {
namespace {

// The engine's harness callback captures `this`, and the writer and the runner keep a pointer to
// `host`, so a rig must stay where it was built and must not be copied or moved. The members below
// get their values from their own initialisers before the constructor body runs, so the body can
// already use the database, the store and the shared state.
struct ReplyOnDatabase {
    ReplyOnDatabase(AiChatRuntime runtime, AiChatModelFacts model,
                    std::optional<std::string> cloudModelId = std::nullopt,
                    bool appHarness = false) {
        db::installSchemaCreation(*database);
        AiChatTurnEngineParts parts;
        // The id passed in is ignored, so each run gets the model given to the constructor. A null
        // `cloudModelId` marks an on-device run. The body reads its captures from the stored
        // function object, which therefore has to outlive the task.
        parts.chooseModel = [model, cloudModelId](std::string) -> Task<AiChatModelChoiceFacts> {
            AiChatModelChoiceFacts choice;
            choice.cloudModelId = cloudModelId;
            choice.model = model;
            co_return choice;
        };
        parts.turnService = [runtime](const std::string&) {
            return std::make_shared<AiChatTurnService>(runtime);
        };
        parts.database = database;
        parts.sensitiveNotesShown = [] { return false; };
        // A fixed clock keeps the prompt, and so the random model's reply, the same every run.
        parts.now = [] { return DateTime{.epochMicros = 1'750'000'000'000'000, .utc = false}; };
        // With `appHarness` false the harness gets empty notes, memory and skills and never
        // touches the database. With it true it is built from the rig's database and side objects,
        // reached through `this`.
        parts.harness = [this,
                         appHarness](AiChatHarnessRequest request) -> Task<AiChatHarnessParts> {
            if (!appHarness) {
                AiChatHarnessParts small;
                small.dependencies.notes = std::make_shared<EmptyHarnessNotes>();
                small.dependencies.memory = std::make_shared<EmptyHarnessMemory>();
                small.dependencies.skills = std::make_shared<EmptyHarnessSkills>();
                co_return small;
            }
            AiChatHarnessServices services;
            services.database = database;
            // A lookup by row id finds nothing here, so a note that shows up in a reply was not
            // loaded through this callback.
            services.loadThought = [](std::int64_t) -> Task<std::optional<db::Thought>> {
                co_return std::nullopt;
            };
            // Both callbacks give the same side objects whatever flag they are called with.
            services.memory = [this](bool) { return side.memory; };
            services.skills = [this](bool) { return side.skills; };
            co_return chatHarnessParts(services, std::move(request));
        };
        state->conversationId = "conv-int";
        // The timeline goes into the state before the writer and the runner are built, because
        // both share that state object.
        state->timeline = std::make_shared<AiTurnTimeline>(timers);
        // The writer comes before the runner, which takes it as a dependency. The two must share
        // one state, store, rows and timer source, or the checkpoint and the message row would
        // describe different runs.
        writer = std::make_shared<AiChatCheckpointWriter>(
            AiChatCheckpointWriter::Dependencies{.state = state,
                                                 .host = &host,
                                                 .store = store,
                                                 .rows = rows,
                                                 .timers = timers,
                                                 .clock = systemCheckpointClock(),
                                                 .executorId = "executor-int"});
        // `parts` is moved into the engine here, so its fields have to be filled in above this
        // point.
        runner = std::make_shared<AiChatReplyRunner>(AiChatReplyRunner::Dependencies{
            .state = state,
            .host = &host,
            .rows = rows,
            .writer = writer,
            .engine = std::make_shared<AiChatTurnEngine>(std::move(parts)),
            .store = store,
            .timers = timers,
            .clock = systemCheckpointClock(),
            .activeRuns = container.notifier(aiActiveConversationRunsProvider),
            .streamingText = container.notifier(aiStreamingReplyTextProvider),
            .runtimeBusy = container.notifier(aiChatRuntimeBusyProvider)});
    }
    // Closing happens in the destructor body, while the members are still alive. They are then
    // destroyed in reverse order of declaration, with `dir` last, so the database is closed before
    // its directory goes.
    ~ReplyOnDatabase() { runUntilComplete(database->close()); }

    // Runs the query to its end and gives each cell as text, so numbers are compared as strings
    // such as "6". SQL NULL comes out as the text "NULL", and a column that really holds that word
    // would look the same.
    std::vector<std::vector<std::string>> rowsOf(std::string sql) {
        std::vector<std::vector<std::string>> out;
        for (const auto& row : runUntilComplete(database->customSelect(std::move(sql)))) {
            std::vector<std::string> values;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const auto& v = row.value(i);
                values.push_back(db::isSqlNull(v) ? "NULL" : db::readAs<std::string>(v));
            }
            out.push_back(std::move(values));
        }
        return out;
    }

    // Must stay the first member: the database's path is built from it, and it has to outlive the
    // database.
    kestrova::testing::TempDir dir;
    SideObjects side = normalSideObjects();
    std::shared_ptr<db::AppDatabase> database =
        std::make_shared<db::AppDatabase>((dir.path() / "app.db").string());
    // The store and the rows both copy the `database` pointer in their initialisers, so they have
    // to be declared after it.
    std::shared_ptr<AiDatabaseTurnCheckpointStore> store =
        std::make_shared<AiDatabaseTurnCheckpointStore>(database);
    std::shared_ptr<AiDatabaseReplyRows> rows = std::make_shared<AiDatabaseReplyRows>(database);
    std::shared_ptr<TimerSource> timers = mainLoopTimerSource();
    ProviderContainer container;
    std::shared_ptr<AiChatReplyState> state = std::make_shared<AiChatReplyState>();
    FakeHost host;
    std::shared_ptr<AiChatCheckpointWriter> writer;
    std::shared_ptr<AiChatReplyRunner> runner;
};

TEST(ReplyIntegration, TinyGgufReplyLeavesRowCheckpointAndJournal) {
    // The model file has its own directory, outside the rig, because the model is still loaded
    // when the rig is gone.
    kestrova::testing::TempDir modelDir;
    const auto tiny = startTinyLlama(modelDir.path() / "tiny.gguf");
    if (!tiny->available) {
        GTEST_SKIP() << "llama.cpp is not in this build";
    }
    {
        // The inner scope destroys the rig, and with it the engine that holds the runtime, before
        // the model is unloaded at the end of the test.
        ReplyOnDatabase rig(tiny->runtime, tiny->model);
        // The last field is the checkpoint to resume from; null starts a new turn.
        runUntilComplete(rig.runner->runTurn({tinyModelInputs(), "hi there", std::nullopt}));

        const auto message =
            rig.rowsOf("SELECT role, status, content FROM ai_chat_messages ORDER BY id");
        // The table starts empty, so a count of one shows that the run wrote the reply's row and
        // none for the user's text.
        ASSERT_EQ(message.size(), 1u);
        EXPECT_EQ(message[0][0], "assistant");
        EXPECT_EQ(message[0][1], "complete")
            << message[0][2] << " / "
            << (rig.host.diagnostics.empty() ? "" : rig.host.diagnostics.front());
        EXPECT_FALSE(message[0][2].empty());
        // The streamed front() is evaluated only when the check fails, and then the list is known
        // not to be empty.
        EXPECT_TRUE(rig.host.diagnostics.empty() || message[0][1] == "error")
            << rig.host.diagnostics.front();

        const auto checkpoint =
            rig.rowsOf("SELECT turn_id, reply_message_id, lease_owner_id FROM ai_turn_checkpoints");
        ASSERT_EQ(checkpoint.size(), 1u);
        // This is the fixed id from FakeHost::turnId(); the conversation id used in the load below
        // is the one set in the rig's constructor.
        EXPECT_EQ(checkpoint[0][0], "s:1");
        EXPECT_EQ(checkpoint[0][2], "NULL");  // the lease was released
        const auto saved = runUntilComplete(rig.store->load("conv-int", "s:1"));
        ASSERT_TRUE(saved);
        // The status check above does not end the test, so this one follows the status the row
        // really has: a complete row needs a completed checkpoint, and another status needs a
        // failed one.
        EXPECT_EQ(saved->status(), message[0][1] == "complete" ? AiTurnCheckpointStatus::completed
                                                               : AiTurnCheckpointStatus::failed);
        // The id in the loaded checkpoint has to agree with the table's own column.
        EXPECT_EQ(saved->replyMessageId(), checkpoint[0][1]);

        const auto journal = rig.rowsOf(
            "SELECT json_extract(event_json, '$.kind') FROM ai_turn_journal ORDER BY sequence");
        ASSERT_FALSE(journal.empty());
        // Ordered by sequence, the last event is the one that ended the turn, and its kind has to
        // match the row's status.
        EXPECT_EQ(journal.back()[0], message[0][1] == "complete" ? "completed" : "failed");
        EXPECT_FALSE(rig.state->isGenerating);
        EXPECT_TRUE(rig.container.read(aiActiveConversationRunsProvider).empty());
    }
    // Comes after the rig's scope, so nothing in the rig can still be using the runtime.
    runUntilComplete(tiny->unload());
}

TEST(ReplyIntegration, CloudReplyThroughTheBackendStandIn) {
    const auto cloud = startCloudStandin();
    // The relay's answer has to be queued before the run, which sends its request inside
    // runTurn().
    queueCloudReply(*cloud, "Hello from ", "the cloud.");
    ReplyOnDatabase rig(cloud->runtime, cloud->model, std::string("sarvo-cloud"), true);
    // Makes the host's cloudAvailable() answer true for this run.
    rig.host.cloud = true;
    runUntilComplete(rig.runner->runTurn({cloudModelInputs(), "Say hello", std::nullopt}));

    const auto message = rig.rowsOf(
        "SELECT status, content, provider_state_json, generated_token_count FROM "
        "ai_chat_messages");
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0][0], "complete")
        << message[0][1] << " / "
        << (rig.host.diagnostics.empty() ? "" : rig.host.diagnostics.front());
    // The two queued pieces are joined with nothing between them: "Hello from " and "the cloud."
    // give this text.
    EXPECT_EQ(message[0][1], "Hello from the cloud.");
    EXPECT_NE(message[0][2], "NULL");  // the provider state is kept for the next turn
    EXPECT_EQ(message[0][3], "6");
    const auto bodies = cloud->requestBodies();
    // One reply takes one request to the relay, and that request carries the user's text.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("Say hello"), std::string::npos);

    const auto saved = runUntilComplete(rig.store->load("conv-int", "s:1"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status(), AiTurnCheckpointStatus::completed);
    // After completion the checkpoint's partial answer holds the whole text, the same as the row.
    EXPECT_EQ(saved->partialAnswer(), "Hello from the cloud.");
    const auto journal = rig.rowsOf(
        "SELECT json_extract(event_json, '$.kind') FROM ai_turn_journal ORDER BY sequence");
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back()[0], "completed");
    EXPECT_EQ(rig.rowsOf("SELECT lease_owner_id FROM ai_turn_checkpoints")[0][0], "NULL");
    EXPECT_EQ(rig.host.cloudRunsEnded, 1);
    EXPECT_FALSE(rig.container.read(aiChatRuntimeBusyProvider));  // cloud runs keep it free
}

// A follow-up that cites a source number of the earlier reply without looking the note up
// again links the note that reply numbered, found by its key even though its row id changed.
TEST(ReplyIntegration, AFollowUpKeepsTheEarlierReplysSourceNumbers) {
    const auto cloud = startCloudStandin();
    queueCloudReply(*cloud, "Still on the list ", "[source:1].");
    ReplyOnDatabase rig(cloud->runtime, cloud->model, std::string("sarvo-cloud"), true);
    rig.host.cloud = true;
    const std::string key = "11111111-2222-4333-8444-555555555555";
    // The note is row 7, while the earlier reply's record below knows it as row 3. The sync id is
    // what the two have in common.
    runUntilComplete(rig.database->customStatement(
        "INSERT INTO thoughts (id, body, title, sync_id) VALUES (7, 'milk', 'Groceries', '" + key +
        "')"));
    // The shared inputs are const, so the history is added to a copy.
    auto inputs = std::make_shared<AiChatTurnInputs>(*cloudModelInputs());
    const std::string cited =
        R"({"type":"message","citations":{"notes":[3],"read":[3],"keys":[")" + key + R"("]}})";
    // The citations belong to the first assistant message, and the newer one has none. The
    // numbering therefore has to be found further back than the latest reply.
    inputs->history = {{"user", "What do I buy?"},
                       {"assistant", "Milk [thought:" + key + "].", cited},
                       {"user", "Sure?"},
                       {"assistant", "Yes.", R"({"type":"message"})"}};
    runUntilComplete(rig.runner->runTurn({inputs, "And milk?", std::nullopt}));

    const auto message = rig.rowsOf(
        "SELECT status, content, provider_state_json FROM "
        "ai_chat_messages");
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0][0], "complete");
    // Number 1 means the first entry of the earlier record, whose key is `key`. So [source:1]
    // becomes a link with that key, and neither row id 3 nor 7 appears in the text.
    EXPECT_EQ(message[0][1], "Still on the list [thought:" + key + "].");
    // The reply passes the numbering on to the next one.
    EXPECT_NE(message[0][2].find(key), std::string::npos) << message[0][2];
}

}  // namespace
}  // namespace kestrova::ai::testing
