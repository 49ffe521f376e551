// A chat action's sync trigger as the app wires it: the chat tables go up at once, "ai_chats"
// before "ai_chat_messages", and only while cloud sync may run.
#include <gtest/gtest.h>

#include "ai_reply_engine/hub_model_fixture.h"
#include "app/ai_reply_engine_wiring.h"
#include "core/async/run_until_complete.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/providers/ai_background_review_provider.h"

namespace kestrova::ai::testing {
namespace {

Task<void> recordUpload(std::vector<std::string>& uploads, std::string table) {
    uploads.push_back(std::move(table));
    co_return;
}

TEST(ChatSyncTrigger, ChatActionsUploadBothTablesAtOnceOnlyWhileSyncMayRun) {
    HubModelFixture fixture;
    bool allowed = false;
    std::vector<std::string> uploads;
    const auto hooks = fixture.container().read(aiRunAppHooksProvider);
    hooks->cloudSyncAllowed = [&allowed] { return allowed; };
    hooks->uploadChatTable = [&uploads](std::string table) {
        return recordUpload(uploads, std::move(table));
    };
    const auto controller = AiChatSessionController::create(
        app::replyEnginePorts(fixture.container(), "executor-sync"));

    controller->replyChatSync("conversation-renamed");
    EXPECT_TRUE(uploads.empty());

    allowed = true;
    controller->replyChatSync("conversation-pinned");
    EXPECT_EQ(uploads, (std::vector<std::string>{"ai_chats", "ai_chat_messages"}));
}

}  // namespace
}  // namespace kestrova::ai::testing
