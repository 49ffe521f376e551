// A reply cut off at exit resumes at the next start through the app's controller ports: the
// first start sends to the default cloud model over the backend stand-in and closes while the
// relay is between two pieces; the second start's recovery pass finds the saved run, checks its
// context and resumes it, and the reply lands complete.
#include "cloud_profile.h"

namespace kestrova::ai::testing {
namespace {

TEST(CloudResume, AReplyCutOffAtExitResumesThroughTheAppsPorts) {
    CloudProfile profile;
    // The first answer pauses long between its pieces, so the exit comes in the middle.
    profile.queueReply({standin::aiStatusEvent("r1"), standin::aiTextEvent("Pack "),
                        standin::aiTextEvent("light."), standin::aiCompletionEvent(20, 3)},
                       std::chrono::milliseconds(1500));
    profile.queueReply(
        {standin::aiTextEvent("Pack light and early."), standin::aiCompletionEvent(24, 5)});
    std::string conversation;
    {
        auto first = profile.start();
        auto coordinator = first->container->read(aiChatRunCoordinatorProvider);
        runUntilComplete(coordinator->ready());
        auto composer = coordinator->current();
        runUntilComplete(composer->setChatModel(kDefaultCloudChatModelId));
        spawn(composer->submit("How should I pack?"), "test send");
        ASSERT_TRUE(pumpUntil([&] { return profile.server.receivedAiRequests().size() == 1; },
                              std::chrono::seconds(30)));
        ASSERT_TRUE(composer->conversationId());
        conversation = *composer->conversationId();
        runUntilComplete(coordinator->releaseAllRunsWithin());
        // Saved unfinished: the exit writes the checkpoint and leaves its status open.
        const std::string saved = first->text("SELECT status FROM ai_turn_checkpoints");
        EXPECT_NE(saved, "NULL");
        EXPECT_NE(saved, "completed");
        EXPECT_NE(saved, "cancelled");
    }
    auto second = profile.start();
    auto coordinator = second->container->read(aiChatRunCoordinatorProvider);
    runUntilComplete(coordinator->ready());
    ASSERT_TRUE(pumpUntil(
        [&] { return second->text("SELECT status FROM ai_turn_checkpoints") == "completed"; },
        std::chrono::seconds(60)))
        << second->text("SELECT status FROM ai_turn_checkpoints");
    const auto requests = profile.server.receivedAiRequests();
    EXPECT_EQ(requests.size(), 2u) << [&] {
        std::string bodies;
        for (const auto& request : requests) {
            bodies += "\n" + request.body.substr(0, 600);
        }
        return bodies;
    }();
    EXPECT_EQ(second->text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"),
              "complete");
    EXPECT_EQ(second->text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"),
              "Pack light and early.");
    EXPECT_EQ(second->text("SELECT COUNT(*) FROM ai_chat_messages WHERE conversation_id = '" +
                           conversation + "'"),
              "2");
}

}  // namespace
}  // namespace kestrova::ai::testing
