// The app-wide holders of the chat's runs publish only real changes.
#include <gtest/gtest.h>

#include "core/state/provider_container.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"

namespace kestrova::ai {
namespace {

TEST(ChatRunHolders, RunsJobsAndStreamedText) {
    ProviderContainer container;
    int published = 0;
    auto sub = container.listen(aiActiveConversationRunsProvider,
                                [&](const std::set<std::string>&) { ++published; });
    auto runs = container.notifier(aiActiveConversationRunsProvider);
    // Runs are tracked by conversation and turn, but what is published is the set of
    // conversations.
    runs->registerRun("c1", "t1");
    runs->registerRun("c1", "t1");  // the same run again publishes nothing
    EXPECT_EQ(published, 1);
    runs->registerRun("c1", "t2");
    // t2 is still running, so c1 stays listed; only removing its last turn takes the conversation
    // out.
    runs->unregisterRun("c1", "t1");
    EXPECT_EQ(container.read(aiActiveConversationRunsProvider), std::set<std::string>{"c1"});
    runs->unregisterRun("c1", "t2");
    EXPECT_TRUE(container.read(aiActiveConversationRunsProvider).empty());
    // Unregistering a conversation that was never registered must be harmless.
    runs->unregisterRun("c9", "x");

    auto busy = container.notifier(aiChatRuntimeBusyProvider);
    busy->add("job");
    // Jobs form a set, not a count: after two adds of the same name, one remove is enough to clear
    // the busy state. A counter would still be at 1 here.
    busy->add("job");
    busy->remove("job");
    EXPECT_FALSE(container.read(aiChatRuntimeBusyProvider));

    auto text = container.notifier(aiStreamingReplyTextProvider);
    int textChanges = 0;
    auto textSub = container.listen(
        aiStreamingReplyTextProvider,
        [&](const std::map<std::string, AiStreamingReplyText>&) { ++textChanges; });
    text->clear("none");  // nothing streamed: nothing published
    EXPECT_EQ(textChanges, 0);
    text->put("c1", 7, "Hel");
    EXPECT_EQ(container.read(aiStreamingReplyTextProvider).at("c1").text, "Hel");
    text->clear("c1");
    // One change for the put and one for the clear; the earlier clear of "none" added nothing.
    EXPECT_EQ(textChanges, 2);
}

}  // namespace
}  // namespace kestrova::ai
