// Chats with an Ollama server through the app's reply engine. A question asked beside open notes
// names the notes the editor panes show and the folder open in the list in the request's turn
// context (a sensitive note among them is left out, with a notice, and named by its title). After
// the first reply of a conversation the background review asks the same server for a name and the
// chat takes it; and a reply whose turn looked a food up keeps that food's card.
#include <gtest/gtest.h>

#include <filesystem>

#include "../core/async/async_test_support.h"
#include "app/ai_reply_engine_notes.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/cards/ai_food_cards_from_trace.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/coordination/ai_task_sessions.h"
#include "features/ai/chat/providers/ai_background_review_provider.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/providers/ai_food_table_provider.h"
#include "features/ai/chat/services/ai_background_review_runner.h"
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "hub_model_fixture.h"
#include "notes/providers/folder_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "standin_ollama.h"
#include "support/drain_tasks.h"

namespace kestrova::ai::testing {
namespace ollama_chat {
namespace {

template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

Json toolModel() {
    return {{"details", {{"parameter_size", "8B"}, {"quantization_level", "Q8_0"}}},
            {"model_info", {{"general.architecture", "qwen3"}, {"qwen3.context_length", 40960}}},
            {"capabilities", Json::array({"completion", "tools"})}};
}

// The user message of the chat's own request (the one that carries the turn context; a short
// routing request may come first), and the naming requests.
std::string replyRequestText(const standin::StandinOllama& server) {
    for (const auto& request : server.chatRequests()) {
        for (const auto& message : request["messages"]) {
            const std::string content = message.value("content", "");
            if (message.value("role", "") == "user" &&
                content.find("<turn_context>") != std::string::npos) {
                return content;
            }
        }
    }
    return "<no reply request>";
}

std::vector<Json> namingRequests(const standin::StandinOllama& server) {
    std::vector<Json> out;
    for (const auto& request : server.chatRequests()) {
        const Json& messages = request["messages"];
        if (!messages.empty() && messages[0].value("content", "") == kChatNamingSystemPrompt) {
            out.push_back(messages);
        }
    }
    return out;
}

struct OpenNoteChat : ::testing::Test {
    HubModelFixture fixture;
    standin::StandinOllama server;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AiChatRunCoordinator> coordinator;
    std::vector<std::int64_t> openIds;

    void SetUp() override {
        auto overrides = fixture.overrides();
        overrides.push_back(aiAssetsRootProvider.overrideWithValue(
            std::filesystem::path(KESTROVA_SOURCE_DIR) / "assets"));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        server.addModel("qwen3:8b", 100, toolModel());
        container->notifier(ollamaEndpointProvider)->setPreference(server.baseUrl());
        container->read(aiRunAppHooksProvider)->openThoughtIds = [this] { return openIds; };
        coordinator = container->read(aiChatRunCoordinatorProvider);
        wait(coordinator->ready());
    }

    void TearDown() override {
        if (coordinator) {
            wait(container->read(aiBackgroundReviewProvider)->idle());
            wait(coordinator->releaseAllRunsWithin());
        }
        coordinator.reset();
        container.reset();
        kestrova::testing::drainDetachedTasks();
    }

    std::int64_t insert(const std::string& sql, std::vector<db::SqlValue> args = {}) {
        return wait(container->read(databaseProvider)->customInsert(sql, std::move(args), {}));
    }

    std::string ask(const std::string& question) {
        const auto controller = coordinator->current();
        wait(controller->defaultSettingsLoaded());
        wait(controller->setChatModel("ollama:qwen3:8b"));
        wait(controller->submit(question));
        return replyRequestText(server);
    }
};

TEST_F(OpenNoteChat, TheOpenNotesAndFolderAreTheTurnsContext) {
    const auto garden = insert(
        "INSERT INTO rivers (name, sync_id, created_at, updated_at) VALUES ('Garden', 'r1', 0, 0)");
    const auto plan = insert(
        "INSERT INTO thoughts (title, body, sync_id, river_id) VALUES ('Tomato plan', 'Sow in "
        "March.', 't1', ?)",
        {garden});
    const auto diary = insert(
        "INSERT INTO thoughts (title, body, sync_id, is_sensitive) VALUES ('Diary', 'private', "
        "'t2', 1)");
    container->notifier(notes::selectedRiverIdProvider)->select(garden);
    coordinator->setWorkspaceContext({.isDesktop = true, .openThoughtIds = {}});
    openIds = {plan, diary};

    const std::string sent = ask("What does this note say?");
    EXPECT_NE(sent.find("The user has the note \"Garden/Tomato plan\" open."), std::string::npos)
        << sent;
    EXPECT_NE(sent.find("The user has the folder \"Garden\" open."), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Diary"), std::string::npos) << sent;
    const auto notice = coordinator->lastNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message,
              "Left out a sensitive note. Turn on sensitive notes in chat settings to include it.");
}

// The notes of the tabs are read as they open, so each open note enters the turn under its own
// label, and a sensitive one the chat leaves out is named by its title in the left-out step. A
// note not read yet keeps its numbered label until its row arrives.
TEST_F(OpenNoteChat, OpenNotesAreLabelledByTheirTitles) {
    wait(container->notifier(sensitive::sensitiveVaultProvider)->unlock());
    const auto plan =
        insert("INSERT INTO thoughts (title, body, sync_id) VALUES ('Tomato plan', 'Sow.', 't1')");
    const auto diary = insert(
        "INSERT INTO thoughts (title, body, sync_id, is_sensitive) VALUES ('Diary', 'private', "
        "'t2', 1)");
    const auto untitled = insert(
        "INSERT INTO thoughts (title, body, sync_id) VALUES ('', 'Buy   seed\ntrays and compost "
        "before the frost comes in April', 't3')");
    const auto later =
        insert("INSERT INTO thoughts (title, body, sync_id) VALUES ('Later', 'x', 't4')");
    const ProviderSubscription reading = app::readOpenNotesAsTheyOpen(*container);
    container->notifier(notes::openThoughtIdsKeyStateProvider)
        ->set(std::to_string(plan) + "," + std::to_string(diary) + "," + std::to_string(untitled));
    coordinator->setWorkspaceContext({.isDesktop = true, .openThoughtIds = {}});
    openIds = {plan, diary, untitled};

    std::vector<std::string> labels;
    const auto labelsAre = [&](const std::vector<std::string>& expected) {
        return kestrova::testing::pumpUntil([&] {
            labels.clear();
            for (const auto& attachment : coordinator->current()->thoughtContextAttachments()) {
                labels.push_back(attachment.label);
            }
            return labels == expected;
        });
    };
    const std::vector<std::string> known{"Tomato plan", "Diary",
                                         "Buy seed trays and compost before the frost…"};
    EXPECT_TRUE(labelsAre(known)) << ::testing::PrintToString(labels);

    openIds.push_back(later);
    const auto first = coordinator->current()->thoughtContextAttachments();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[3].label, "Thought " + std::to_string(later));
    std::vector<std::string> all = known;
    all.push_back("Later");
    EXPECT_TRUE(labelsAre(all)) << ::testing::PrintToString(labels);

    const auto sessions = container->read(aiTaskSessionsProvider);
    std::optional<std::string> leftOut;
    const int listening = sessions->addListener([&] {
        const auto controller = coordinator->current();
        const auto id = controller ? controller->conversationId() : std::nullopt;
        const auto session = id ? sessions->value(*id) : std::nullopt;
        for (const auto& item : session ? session->progressItems : std::vector<AiProgressItem>{}) {
            if (item.key == "thought_context_sensitive") {
                leftOut = item.details;
            }
        }
    });
    ask("What is open?");
    sessions->removeListener(listening);
    EXPECT_EQ(leftOut, "Diary — turn on sensitive notes in chat settings to include them.");
}

// What a label is made of is held while a tab shows the note and let go once the tab closes:
// held on, a closed 20 MB note kept its three forms (70 MB) for the rest of the session. The long
// texts are not read for it (the whole row was read again after each save).
TEST_F(OpenNoteChat, AClosedNotesRowIsLetGo) {
    const auto plan =
        insert("INSERT INTO thoughts (title, body, sync_id) VALUES ('Tomato plan', 'Sow.', 't1')");
    const auto soup =
        insert("INSERT INTO thoughts (title, body, sync_id) VALUES ('Soup', 'Boil.', 't2')");
    const ProviderSubscription reading = app::readOpenNotesAsTheyOpen(*container);
    const auto open = [&](const std::string& key) {
        container->notifier(notes::openThoughtIdsKeyStateProvider)->set(key);
    };
    const auto held = [&](std::int64_t id) {
        return container->contains(notes::thoughtHeadByIdProvider(id));
    };
    const auto loaded = [&](std::int64_t id) -> std::optional<db::Thought> {
        const auto value = container->read(notes::thoughtHeadByIdProvider(id));
        const auto* note = value.valueOrNull();
        return note != nullptr ? *note : std::nullopt;
    };
    open(std::to_string(plan) + "," + std::to_string(soup));
    EXPECT_TRUE(kestrova::testing::pumpUntil([&] { return loaded(plan) && loaded(soup); }));
    const auto head = loaded(plan);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->title, "Tomato plan");
    EXPECT_EQ(head->body, "") << "a titled note's label needs none of its body";
    EXPECT_FALSE(head->bodyJson);
    EXPECT_FALSE(container->contains(notes::thoughtByIdProvider(plan)));

    open(std::to_string(soup));
    EXPECT_TRUE(kestrova::testing::pumpUntil([&] { return !held(plan); }));
    EXPECT_TRUE(loaded(soup)) << "the open note's row stays";

    open(std::to_string(soup) + "," + std::to_string(plan));
    EXPECT_TRUE(kestrova::testing::pumpUntil([&] { return loaded(plan).has_value(); }))
        << "read again";
    open("");
    EXPECT_TRUE(kestrova::testing::pumpUntil([&] { return !held(plan) && !held(soup); }));
}

TEST_F(OpenNoteChat, OutsideTheDesktopLayoutOnlyAttachedNotesCount) {
    const auto plan = insert(
        "INSERT INTO thoughts (title, body, sync_id) VALUES ('Tomato plan', 'Sow in March.', "
        "'t1')");
    const auto recipe =
        insert("INSERT INTO thoughts (title, body, sync_id) VALUES ('Soup', 'Boil.', 't3')");
    coordinator->setWorkspaceContext({.isDesktop = false, .openThoughtIds = {}});
    openIds = {recipe};
    // The AI sheet over a note starts its chat from that note.
    coordinator->current()->setManualThoughtContext({{plan, "Tomato plan", ""}});

    const std::string sent = ask("Summarise it");
    EXPECT_NE(sent.find("The user has the note \"Tomato plan\" open."), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Soup"), std::string::npos) << sent;
}

TEST_F(OpenNoteChat, TheFirstReplyNamesTheChat) {
    // The short routing question first, then the reply, then the naming request.
    server.queueChat({200, {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    server.queueChat(
        {200, {standin::ollamaContentLine("Sow tomatoes in March."), standin::ollamaDoneLine()}});
    server.queueChat({200,
                      {standin::ollamaContentLine("**Title:** \"Tomato sowing plan.\""),
                       standin::ollamaDoneLine()}});
    ask("When should I sow tomatoes?");
    wait(container->read(aiBackgroundReviewProvider)->idle());

    const auto naming = namingRequests(server);
    ASSERT_EQ(naming.size(), 1u);
    EXPECT_EQ(naming[0][1]["content"],
              chatNamingRequest("When should I sow tomatoes?", "Sow tomatoes in March."));
    const auto rows = wait(container->read(databaseProvider)
                               ->customSelect("SELECT title FROM ai_chats WHERE deleted = 0"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(db::readAs<std::string>(rows[0].value(0)), "Tomato sowing plan");

    // A second reply of the same chat asks for no name again.
    ask("And peppers?");
    wait(container->read(aiBackgroundReviewProvider)->idle());
    EXPECT_EQ(namingRequests(server).size(), 1u);
}

// Stop in the middle of a streamed reply: the row keeps the text so far, marked stopped, whether
// the server's stream ends quietly or not.
TEST_F(OpenNoteChat, StoppingAReplyMarksItStopped) {
    server.queueChat({200, {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    standin::OllamaChatScript slow;
    for (int i = 0; i < 40; ++i)
        slow.lines.push_back(standin::ollamaContentLine("word" + std::to_string(i) + " "));
    slow.lines.push_back(standin::ollamaDoneLine());
    slow.delayBetweenLines = std::chrono::milliseconds(50);
    server.queueChat(slow);
    const auto controller = coordinator->current();
    wait(controller->defaultSettingsLoaded());
    wait(controller->setChatModel("ollama:qwen3:8b"));
    bool submitted = false;
    spawn(
        [](std::shared_ptr<AiChatSessionController> c, bool* done) -> Task<void> {
            co_await c->submit("Count slowly");
            *done = true;
        }(controller, &submitted),
        "submit");
    const auto database = container->read(databaseProvider);
    const auto assistant = [&](const std::string& column) {
        const auto rows = wait(database->customSelect(
            "SELECT " + column + " FROM ai_chat_messages WHERE role = 'assistant'"));
        return rows.empty() ? std::string() : db::readAs<std::string>(rows[0].value(0));
    };
    const auto streamed = [&] {
        for (const auto& [id, reply] : container->read(aiStreamingReplyTextProvider)) {
            if (reply.text.find("word3") != std::string::npos)
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!streamed() && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, false))
            g_usleep(1000);
    ASSERT_TRUE(streamed());
    wait(controller->stop());
    while (!submitted && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, false))
            g_usleep(1000);
    EXPECT_EQ(assistant("status"), "cancelled");
    EXPECT_NE(assistant("content").find("word3"), std::string::npos) << assistant("content");
    EXPECT_EQ(assistant("content").find("word39"), std::string::npos) << assistant("content");
}

// Quitting in the middle of a streamed reply saves it for the next start: the turn stays
// unfinished with its latest write "app_closed" and what had arrived, its lease is released, and
// the reply has stopped (its turn ended) by the time the exit goes on.
TEST_F(OpenNoteChat, QuittingDuringAReplySavesItForTheNextStart) {
    server.queueChat({200, {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    standin::OllamaChatScript slow;
    for (int i = 0; i < 40; ++i)
        slow.lines.push_back(standin::ollamaContentLine("word" + std::to_string(i) + " "));
    slow.lines.push_back(standin::ollamaDoneLine());
    slow.delayBetweenLines = std::chrono::milliseconds(50);
    server.queueChat(slow);
    const auto controller = coordinator->current();
    wait(controller->defaultSettingsLoaded());
    wait(controller->setChatModel("ollama:qwen3:8b"));
    bool submitted = false;
    spawn(
        [](std::shared_ptr<AiChatSessionController> c, bool* done) -> Task<void> {
            co_await c->submit("Count slowly");
            *done = true;
        }(controller, &submitted),
        "submit");
    const auto database = container->read(databaseProvider);
    const auto value = [&](const std::string& sql) {
        const auto rows = wait(database->customSelect(sql));
        return rows.empty() ? std::string() : db::readAs<std::string>(rows[0].value(0));
    };
    const std::string saved =
        "SELECT json_extract(checkpoint_json, '$.partialAnswer') FROM "
        "ai_turn_checkpoints";
    ASSERT_TRUE(kestrova::testing::pumpUntil(
        [&] { return value(saved).find("word3") != std::string::npos; }, std::chrono::seconds(10)));
    wait(coordinator->releaseAllRunsWithin());
    // The exit waited for the turn to end, not only for its own bound.
    EXPECT_TRUE(submitted);
    EXPECT_TRUE(coordinator->isDisposed());
    EXPECT_EQ(value("SELECT status FROM ai_turn_checkpoints"), "running");
    EXPECT_EQ(value("SELECT count(*) FROM ai_turn_checkpoints WHERE lease_owner_id IS NOT NULL"),
              "0");
    EXPECT_EQ(value("SELECT json_extract(event_json, '$.kind') FROM ai_turn_journal ORDER BY "
                    "sequence DESC LIMIT 1"),
              "app_closed");
    const std::string partial = value(saved);
    EXPECT_NE(partial.find("word3"), std::string::npos) << partial;
    EXPECT_EQ(partial.find("word39"), std::string::npos) << partial;
    // The reply row is left for the next start's recovery to end with the saved answer.
    EXPECT_EQ(value("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "streaming");
}

// The shipped food table behind the app's food tools: a reply whose turn looked a food up keeps
// that food's card; a turn that only searched keeps none.
TEST(FoodCards, AReplyKeepsTheCardsOfItsLookups) {
    const auto table =
        std::make_shared<AiFoodTable>(std::filesystem::path(KESTROVA_SOURCE_DIR) / "assets");
    const auto tools = foodToolsOf(table);
    const AiFoodCardLoader load = [tools](std::vector<std::string> ids) {
        return tools->foodCards(std::move(ids));
    };
    const Json lookup = wait(tools->foodNutrition({{"items", {{{"food_id", "A001"}}}}}));
    const Json search = wait(tools->foodSearch({{"query", "amaranth"}}));

    AiTurnTrace searched;
    searched.calls.push_back({"food_search", Json{{"query", "amaranth"}}, search});
    EXPECT_EQ(wait(replyCardsFromTrace(searched, load)), std::nullopt);

    AiTurnTrace looked = searched;
    looked.calls.push_back({"food_nutrition", Json{{"items", Json::array()}}, lookup});
    const auto cards = wait(replyCardsFromTrace(looked, load));
    ASSERT_TRUE(cards);
    const Json parsed = Json::parse(*cards);
    EXPECT_EQ(parsed["v"], 1);
    ASSERT_EQ(parsed["foods"].size(), 1u);
    EXPECT_EQ(parsed["foods"][0]["id"], "A001");
}

}  // namespace
}  // namespace ollama_chat
}  // namespace kestrova::ai::testing
