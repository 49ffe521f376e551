// The app's reply engine with the default cloud model over the backend stand-in: typing warms
// the relay connection the reply then uses, and after a reply the background review can write
// a memory that "Skills and memory" lists and the next chat's request carries.
#include "cloud_profile.h"
#include "features/ai/chat/providers/ai_background_review_provider.h"
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "features/ai/harness/skills/ai_skills_and_memory.h"
#include "support/drain_tasks.h"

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

// A reply that used a function leaves a review due for both memory and skills; the review's
// model saves a fact about the user and writes a skill, "Skills and memory" lists both, and the
// next chat's request carries the fact.
TEST(CloudChat, TheReviewAfterAReplyWritesAMemoryAndASkill) {
    CloudProfile profile;
    const std::string fact = "The user is vegetarian.";
    const std::string skill =
        "---\nname: meal-planning\ndescription: Use when planning meals. Keeps them "
        "vegetarian.\n---\n# Meal planning\n\n## When to Use\nPlanning a week of meals.\n\n## "
        "Procedure\n1. Leave out meat and fish.\n";
    // The reply: a calculation, then the answer.
    profile.queueReply({standin::aiStatusEvent("r1"),
                        standin::aiToolCallEvent("c1", "calculate", R"({"expression":"7*3"})"),
                        standin::aiCompletionEvent(30, 4)});
    profile.queueReply({standin::aiStatusEvent("r2"),
                        standin::aiTextEvent("21 meals, none with meat."),
                        standin::aiProviderStateEvent(R"({"type":"message","id":"m1"})"),
                        standin::aiCompletionEvent(40, 6)});
    // The chat's name, then the review: both writes at once, then its closing words.
    profile.queueReply({standin::aiTextEvent("Meal plan"), standin::aiCompletionEvent(20, 2)});
    profile.queueReply(
        {standin::aiStatusEvent("r3"),
         standin::aiToolCallEvent(
             "c2", "memory", Json{{"target", "user"}, {"action", "add"}, {"content", fact}}.dump()),
         standin::aiToolCallEvent(
             "c3", "skill_manage",
             Json{{"action", "create"}, {"name", "meal-planning"}, {"content", skill}}.dump()),
         standin::aiCompletionEvent(50, 8)});
    profile.queueReply({standin::aiTextEvent("Saved."), standin::aiCompletionEvent(60, 1)});
    profile.queueReply({standin::aiTextEvent("Lentil soup."), standin::aiCompletionEvent(70, 2)});

    auto start = profile.start();
    auto& container = *start->container;
    auto coordinator = container.read(aiChatRunCoordinatorProvider);
    runUntilComplete(coordinator->ready());
    auto composer = coordinator->current();
    runUntilComplete(composer->setChatModel(kDefaultCloudChatModelId));
    runUntilComplete(composer->submit("I cook 3 meals a day, 7 days. How many meals is that?"));
    const auto reviews = container.read(aiBackgroundReviewProvider);
    // The review counts turns in the app's one tracker.
    EXPECT_EQ(&reviews->tracker(), container.read(aiReviewTrackerProvider).get());
    ASSERT_TRUE(pumpUntil([&] { return profile.server.receivedAiRequests().size() >= 5; },
                          std::chrono::seconds(30)));
    runUntilComplete(reviews->idle());

    AiSkillsAndMemorySource source;
    source.sensitiveNotesShown = [] { return false; };
    source.normalMemory = container.read(aiAgentMemoryProvider(SensitiveSide::normal));
    source.sensitiveMemory = container.read(aiAgentMemoryProvider(SensitiveSide::sensitive));
    source.normalSkills = container.read(aiSkillLibraryProvider(SensitiveSide::normal));
    source.sensitiveSkills = container.read(aiSkillLibraryProvider(SensitiveSide::sensitive));
    const auto shown = runUntilComplete(loadSkillsAndMemory(source));
    EXPECT_EQ(shown.user, std::vector<std::string>{fact});
    EXPECT_TRUE(std::any_of(shown.skills.begin(), shown.skills.end(),
                            [](const AiSkill& s) { return s.name == "meal-planning"; }));
    EXPECT_EQ(start->text("SELECT title FROM ai_chats"), "Meal plan");

    // A conversation keeps the memory of its first turn; the next one starts with the fact.
    const auto next = runUntilComplete(coordinator->openConversation(std::nullopt));
    ASSERT_TRUE(next);
    runUntilComplete(next->setChatModel(kDefaultCloudChatModelId));
    runUntilComplete(next->submit("Something for tonight?"));
    const auto bodies = profile.server.receivedAiRequests();
    ASSERT_GE(bodies.size(), 6u);
    EXPECT_NE(bodies[5].body.find("Something for tonight?"), std::string::npos);
    EXPECT_NE(bodies[5].body.find(fact), std::string::npos) << bodies[5].body;
    runUntilComplete(reviews->idle());
    runUntilComplete(coordinator->releaseAllRunsWithin());
    kestrova::testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::ai::testing
