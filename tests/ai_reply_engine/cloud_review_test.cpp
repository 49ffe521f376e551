// The app's reply engine with the default cloud model over the backend stand-in: typing warms
// the relay connection the reply then uses.
#include "cloud_profile.h"
#include "features/ai/chat/providers/ai_background_review_provider.h"

namespace kestrova::ai::testing {
namespace {

// Typing warms the relay connection of the chat's cloud model through the bridge the reply
// then uses: the warm-ups of one model are 30 s apart, and the reply itself is not held back.
TEST(CloudChat, TypingWarmsTheRelayOfTheChatsCloudModel) {
    CloudProfile profile;
    profile.queueReply({standin::aiTextEvent("Hi."), standin::aiCompletionEvent(4, 1)});
    auto start = profile.start();
    auto coordinator = start->container->read(aiChatRunCoordinatorProvider);
    runUntilComplete(coordinator->ready());
    auto composer = coordinator->current();
    runUntilComplete(composer->setChatModel(kDefaultCloudChatModelId));
    const auto methods = [&profile] {
        std::vector<std::string> out;
        for (const auto& request : profile.server.receivedAiRequests()) {
            out.push_back(request.method);
        }
        return out;
    };
    composer->prewarmCloud();
    composer->prewarmCloud();
    ASSERT_TRUE(pumpUntil([&] { return !methods().empty(); }, std::chrono::seconds(30)));
    spawn(composer->submit("Hello"), "test send");
    ASSERT_TRUE(pumpUntil(
        [&] {
            return start->text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'") ==
                   "complete";
        },
        std::chrono::seconds(30)));
    // Later requests (the chat's naming) may follow the reply's.
    const auto seen = methods();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "OPTIONS");
    EXPECT_EQ(seen[1], "POST");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "OPTIONS"), 1);
    runUntilComplete(start->container->read(aiBackgroundReviewProvider)->idle());
    runUntilComplete(coordinator->releaseAllRunsWithin());
}

}  // namespace
}  // namespace kestrova::ai::testing
