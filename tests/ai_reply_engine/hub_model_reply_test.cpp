// From a fresh profile to a stored reply: the app container downloads the tiny model from the hub
// stand-in, checks it against the hub's published digest and installs it; a controller made by
// the app's reply engine answers a question and the streamed reply lands as a stored assistant
// message. A tampered download is refused and leaves the chat without a model.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "hub_model_fixture.h"

namespace kestrova::ai::testing {
namespace {
namespace fs = std::filesystem;

// Blocks the test until the task has ended and hands back its result, which lets the tests read as
// plain sequential steps.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// The first read builds the provider before its notifier is used. A refused download does not
// throw here: it ends in the returned state, so callers have to look at status and message.
LocalModelDownloadState install(ProviderContainer& container, const std::string& id) {
    container.read(localModelDownloadsProvider);
    wait(container.notifier(localModelDownloadsProvider)->ensureDownload(id));
    return container.notifier(localModelDownloadsProvider)->stateFor(id);
}

// Kept behind a unique_ptr so that its address stays fixed, because the notice callback holds a
// plain pointer to it.
struct Chat {
    std::shared_ptr<AiChatSessionController> controller;
    std::vector<std::string> notices;
};

std::unique_ptr<Chat> openChat(ProviderContainer& container, const std::string& modelId) {
    auto chat = std::make_unique<Chat>();
    AiChatSessionPorts ports = container.read(aiChatControllerPortsProvider)("executor-e2e");
    Chat* raw = chat.get();
    // Set before create() receives the ports, so notices raised from the first step on are
    // recorded.
    ports.showNotice = [raw](const std::string& message, bool) { raw->notices.push_back(message); };
    chat->controller = AiChatSessionController::create(ports);
    // The defaults finish loading before the model is chosen, so the two steps cannot overlap.
    wait(chat->controller->defaultSettingsLoaded());
    wait(chat->controller->setChatModel(modelId));
    return chat;
}

std::string text(ProviderContainer& container, std::string sql) {
    const auto rows = wait(container.read(databaseProvider)->customSelect(std::move(sql)));
    if (rows.empty()) {
        return "<none>";
    }
    const auto& v = rows.at(0).value(0);
    return db::isSqlNull(v) ? "NULL" : db::readAs<std::string>(v);
}

TEST(HubModelReply, ADownloadedModelAnswersAndTheReplyIsStored) {
    HubModelFixture fixture;
    // Skips before the download, since an installed model could not answer without the runtime.
    if (!fixture.llamaAvailable()) {
        GTEST_SKIP() << "llama.cpp is not in this build";
    }
    auto& container = fixture.container();
    const auto state = install(container, fixture.entry().id);
    ASSERT_EQ(state.status, LocalModelDownloadStatus::ready) << state.message.value_or("");
    // Exactly one HEAD and one GET: the file was fetched in a single request, with no retry.
    EXPECT_EQ(fixture.hub().methods(), (std::vector<std::string>{"HEAD", "GET"}));
    EXPECT_FALSE(fs::exists(verificationPendingMarker(fixture.modelPath())));

    auto chat = openChat(container, fixture.entry().id);
    // The reply row while it streamed (a reply this short may end before its first text flush).
    std::vector<std::int64_t> streamed;
    // Runs at each change the controller reports, so the same id can be recorded many times. It
    // refers to local variables and is therefore removed as soon as the reply has ended.
    const int listener = chat->controller->addListener([&] {
        if (const auto id = chat->controller->streamingMessageId()) {
            streamed.push_back(*id);
        }
    });
    wait(chat->controller->submit("What did I plan for Friday?"));
    chat->controller->removeListener(listener);
    ASSERT_TRUE(chat->controller->conversationId());
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(chat->notices.empty()) << chat->notices.front();
    EXPECT_FALSE(chat->controller->isGenerating());

    EXPECT_EQ(text(container, "SELECT content FROM ai_chat_messages WHERE role = 'user'"),
              "What did I plan for Friday?");
    EXPECT_EQ(text(container, "SELECT status FROM ai_chat_messages WHERE role = 'assistant'"),
              "complete");
    const std::string reply =
        text(container, "SELECT content FROM ai_chat_messages WHERE role = 'assistant'");
    // The model's output is random, so the words cannot be compared; the status read above already
    // shows that the row exists.
    EXPECT_FALSE(reply.empty());
    ASSERT_FALSE(streamed.empty());
    // The last streamed id has to be the stored row's id, which shows that the reply was finished
    // in the row it streamed into. The cast is there because text() reads a string.
    EXPECT_EQ(
        text(container, "SELECT CAST(id AS TEXT) FROM ai_chat_messages WHERE role = 'assistant'"),
        std::to_string(streamed.back()));
    EXPECT_EQ(text(container, "SELECT status FROM ai_turn_checkpoints"), "completed");
    EXPECT_EQ(text(container, "SELECT lease_owner_id FROM ai_turn_checkpoints"), "NULL");
    // Unloads the model while the container that owns the host is still alive.
    wait(container.read(llamaRuntimeHostProvider)->unload());
}

TEST(HubModelReply, ATamperedDownloadIsRefusedAndTheChatHasNoModel) {
    HubModelFixture fixture;
    // Comes before the download, so the hub serves the changed bytes from the first request.
    fixture.tamperServedFile();
    auto& container = fixture.container();
    const auto state = install(container, fixture.entry().id);
    EXPECT_EQ(state.status, LocalModelDownloadStatus::error);
    EXPECT_EQ(state.message.value_or(""),
              fixture.entry().displayName +
                  " did not match its published checksum, so it was removed. Retry to download a "
                  "clean copy.");
    // Neither the refused file nor its pending marker may stay behind, or a later look at the
    // folder could find a model there.
    EXPECT_FALSE(fs::exists(fixture.modelPath()));
    EXPECT_FALSE(fs::exists(verificationPendingMarker(fixture.modelPath())));

    // Choosing the model still goes through although nothing is installed; the refusal shows only
    // when a question is submitted.
    auto chat = openChat(container, fixture.entry().id);
    wait(chat->controller->submit("Anyone there?"));
    // Comparing the whole list also proves that the notice is shown once.
    EXPECT_EQ(chat->notices, std::vector<std::string>{"Download the on-device AI before starting a "
                                                      "chat."});
    EXPECT_EQ(text(container, "SELECT COUNT(*) FROM ai_chat_messages WHERE role = 'assistant'"),
              "0");
}

}  // namespace
}  // namespace kestrova::ai::testing
