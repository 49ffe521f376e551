// One cloud reply driven by the session controller against the backend stand-in: the relay
// answers, and the reply row, the turn's checkpoint and its journal are left as a finished reply
// leaves them, on a database file with the real checkpoint and settings stores.
#include <gtest/gtest.h>

#include <filesystem>

#include "ai_chat/cloud/cloud_engine_rig.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/application/ai_chat_runner_replies.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/services/ai_chat_local_runtime.h"
#include "features/ai/chat/services/ai_chat_reply_model_facts.h"
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/cloud/relay/cloud_relay_link.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/secure_storage/secret_store.h"
#include "standin_backend.h"
#include "support/temp_dir.h"

namespace kestrova::ai::testing {
namespace {

// Runs the coroutine to its end on the calling thread's behalf and returns its result, which lets
// the test bodies stay plain functions. The task is moved in, so it can be waited for once.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Member order matters here. The server is declared first because the client is built from its
// address, and so it is also destroyed last. The directory comes before the database and the
// preferences whose paths lie in it, so it outlives both.
class CloudReplyTest : public ::testing::Test {
  protected:
    // The client is made in the body because it needs the address and key of a server that is
    // already constructed. Signing up leaves it with an account, and the bridge later takes its
    // access token from that account.
    CloudReplyTest() {
        db::installSchemaCreation(*database);
        client = std::make_unique<backend::BackendClient>(
            backend::BackendSettings{server.baseUrl(), server.publicKey()}, http, secrets);
        wait(client->auth().signUp("chat@example.com", "correct horse"));
    }
    // Closed in the destructor body, while the members are still alive and the file's directory
    // still exists.
    ~CloudReplyTest() override { wait(database->close()); }

    // Cloud availability is answered in separate places: the controller and the model choice are
    // told yes, while the engine gets the function passed in. A test can therefore let a message
    // be sent and still have the run find the cloud gone. Left empty, the engine's function counts
    // as available.
    std::shared_ptr<AiChatSessionController> controller(
        std::function<bool()> engineCloudAvailable = {},
        std::function<CloudModelAccessState()> accessState = {}) {
        CloudBridgeOptions options;
        options.modelId = "sarvo-cloud";
        options.relayUrl = cloudFunctionUri(server.baseUrl());
        options.publicKey = server.publicKey();
        // Asks the client at each call instead of storing a token, so a forced refresh reaches the
        // account. It captures the fixture, so the controller must not outlive it; the tests keep
        // theirs in a local variable.
        options.accessToken = [this](bool force) { return client->auth().accessToken(force); };
        options.pool = http;
        options.runner = std::make_shared<AiToolLoopRunner>(systemLoopClock());
        auto service =
            std::make_shared<BridgeLocalAiService>(std::make_shared<CloudAiBridge>(options));
        ChatRunModelSources sources;
        sources.cloudAiAvailable = [] { return true; };
        auto replies =
            makeCloudEngineReplies({.database = database,
                                    .store = store,
                                    .executorId = "executor-cloud",
                                    .runtime = chatRuntimeOver(service),
                                    .chooseModel =
                                        [sources](std::string id) {
                                            // The sources are captured by copy because this
                                            // function is called after the method has returned.
                                            return chooseReplyModelFacts(sources, std::move(id));
                                        },
                                    .cloudAvailable = std::move(engineCloudAvailable),
                                    .cloudAccessState = std::move(accessState),
                                    .cloudRunEnded = [this] { ++cloudRunsEnded; }});
        AiChatSessionPorts ports;
        // The same id, database and store that the engine replies were given above, so the
        // controller and the engine work on the same rows under one executor name.
        ports.executorId = "executor-cloud";
        ports.database = database;
        ports.settingsStore = settings;
        ports.checkpointStore = store;
        ports.replies = std::make_shared<AiChatRunnerReplies>(replies);
        ports.cloudAiAvailable = [] { return true; };
        ports.showNotice = [this](const std::string& m, bool) { notices.push_back(m); };
        auto c = AiChatSessionController::create(ports);
        // Without this wait the default settings could still be loading while a test picks its
        // model.
        wait(c->defaultSettingsLoaded());
        return c;
    }
    // Returns the first column of the first row. A query that finds no row throws at the index, so
    // a missing row cannot pass for an empty text. SQL null comes back as the word NULL, which is
    // how the lease check below recognises it.
    std::string text(std::string sql) {
        const auto rows = wait(database->customSelect(std::move(sql)));
        const auto& v = rows.at(0).value(0);
        return db::isSqlNull(v) ? "NULL" : db::readAs<std::string>(v);
    }

    standin::StandinBackend server;
    std::shared_ptr<backend::SoupHttpClient> http = std::make_shared<backend::SoupHttpClient>();
    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    std::unique_ptr<backend::BackendClient> client;
    kestrova::testing::TempDir dir;
    std::shared_ptr<db::AppDatabase> database =
        std::make_shared<db::AppDatabase>((dir.path() / "app.db").string());
    std::shared_ptr<AiDatabaseTurnCheckpointStore> store =
        std::make_shared<AiDatabaseTurnCheckpointStore>(database);
    std::shared_ptr<PreferencesStore> prefs =
        std::make_shared<PreferencesStore>(dir.path() / "prefs");
    std::shared_ptr<AiChatSettingsStore> settings =
        std::make_shared<AiChatSettingsStore>([p = prefs] { return p; });
    std::vector<std::string> notices;
    int cloudRunsEnded = 0;
};

TEST_F(CloudReplyTest, ACloudReplyLeavesRowCheckpointAndJournal) {
    standin::AiGenerateReply reply;
    // The text comes in two pieces so that the content check also covers joining them: "Hello from
    // " and "the cloud." must be stored as one sentence with a single space.
    reply.events = {standin::aiTextEvent("Hello from "), standin::aiTextEvent("the cloud."),
                    standin::aiCompletionEvent(12, 4)};
    server.queueAiReply(reply);
    auto c = controller();
    wait(c->setChatModel("sarvo-cloud"));
    // The reply is over once this returns, so the checks below read the rows directly and need no
    // polling.
    wait(c->submit("hi there"));
    ASSERT_TRUE(c->conversationId());
    const std::string id = *c->conversationId();
    // The streamed part is evaluated only when the expectation fails, which means there is a first
    // notice to read; on an empty list it is never touched.
    EXPECT_TRUE(notices.empty()) << notices.front();
    const auto requests = server.receivedAiRequests();
    // An assertion and not an expectation, because the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("hi there"), std::string::npos);
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "complete");
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"),
              "Hello from the cloud.");
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'user'"), "hi there");
    EXPECT_EQ(text("SELECT status FROM ai_turn_checkpoints WHERE conversation_id = '" + id + "'"),
              "completed");
    // A finished turn must give its lease up, or its checkpoint would still look owned. No filter
    // is needed, as the test makes a single conversation with a single turn.
    EXPECT_EQ(text("SELECT lease_owner_id FROM ai_turn_checkpoints"), "NULL");
    // The highest sequence number marks the newest journal entry, so this checks that completion
    // was the last thing recorded and not merely that it was recorded.
    EXPECT_EQ(text("SELECT json_extract(event_json, '$.kind') FROM ai_turn_journal ORDER BY "
                   "sequence DESC LIMIT 1"),
              "completed");
    EXPECT_FALSE(c->isGenerating());
    // The app settles the credits and the usage receipts after it.
    EXPECT_EQ(cloudRunsEnded, 1);
}

TEST_F(CloudReplyTest, ACloudModelLostBeforeTheRunSaysWhyFromTheAccount) {
    // Cloud AI was there when the message was sent and gone when the run began: the account is
    // signed in and the operator paused the service.
    CloudModelAccessState paused;
    // Signed in on purpose: a signed-out account has its own sentence, which would hide the
    // operator's pause message. The last check makes sure that sentence does not appear.
    paused.signedIn = true;
    paused.serviceEnabled = false;
    paused.pauseMessage = "Cloud AI is resting tonight.";
    auto c = controller([] { return false; }, [paused] { return paused; });
    wait(c->setChatModel("sarvo-cloud"));
    wait(c->submit("hi there"));
    // The refusal has to come before any request goes out, even though the controller had already
    // accepted the message.
    EXPECT_TRUE(server.receivedAiRequests().empty());
    const std::string shown = text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'");
    // The pause message is shown in the operator's words, followed by the fixed advice to go on
    // with an on-device option.
    EXPECT_NE(shown.find("Cloud AI is resting tonight. Choose an on-device option to keep "
                         "chatting."),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("signed-in"), std::string::npos) << shown;
}

}  // namespace
}  // namespace kestrova::ai::testing
