// The working card's wording, its status line and steps, and the tool icons of step rows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "features/ai/chat/logic/ai_status_wording.h"
#include "features/ai/chat/logic/ai_working_card_model.h"

namespace kestrova::ai {
namespace {

class WorkingCard : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Midday, so no night phrases take part unless a test asks for them.
    DateTime noon = DateTime::utcFrom(2026, 3, 10, 12, 0);
    AiWordingFestive plain;
    AiWordingFestive playful{.playful = true, .seasonalPhrases = {}};
};

TEST_F(WorkingCard, WorkingWordingByElapsedTime) {
    struct Case {
        std::int64_t seconds;
        bool playful;
        const char* text;
    };
    const Case cases[] = {
        {0, false, "pondering\u2026"},
        {42, true, "working out the answer to everything\u2026"},
        {43, true, "working out the answer to everything\u2026"},
        {42, false, "ruminating\u2026"},
        {43, false, "ruminating\u2026"},
        {64, false, "doing this properly\u2026"},
        {64, true, "doing this properly\u2026"},
        {68, false, "following the logic\u2026"},
        // Step 19 on this day is one the hash picks for a playful phrase (index 9).
        {76, true, "consulting my inner librarian\u2026"},
        {76, false, "chewing on it\u2026"},
        // Step 1 is not picked on this day: the usual phrase.
        {4, true, "contemplating\u2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AiStatusWording::working(c.seconds, c.playful ? playful : plain, noon), c.text)
            << c.seconds << (c.playful ? " playful" : "");
    }
}

TEST_F(WorkingCard, PlayfulPickPrefersTheSeasonAndTheNight) {
    const auto& list = AiStatusWording::playfulWorkingPhrases();
    EXPECT_EQ(AiStatusWording::playfulPick(19, 0, noon, list, {}), "consulting my inner librarian");
    EXPECT_EQ(AiStatusWording::playfulPick(1, 0, noon, list, {}), std::nullopt);
    // With a seasonal list the divisor is 6 and its phrases are taken instead.
    EXPECT_EQ(AiStatusWording::playfulPick(19, 0, noon, list, {"a", "b"}), "a");
    // Before five in the morning the night list is the seasonal one.
    EXPECT_EQ(AiStatusWording::playfulPick(19, 0, DateTime::utcFrom(2026, 3, 10, 3, 0), list, {}),
              "thinking by starlight");
    EXPECT_EQ(AiStatusWording::mix(0), 0);
    EXPECT_EQ(AiStatusWording::mix(7), 148231923);
}

TEST_F(WorkingCard, ReflectingWording) {
    for (const bool memory : {false, true}) {
        for (const bool skills : {false, true}) {
            EXPECT_EQ(AiStatusWording::reflecting(0, playful, memory, 7, skills, noon),
                      "reflecting on my work\u2026");
        }
    }
    // Later ticks step through the phrases from an offset that the message id decides.
    EXPECT_EQ(AiStatusWording::reflecting(1, plain, true, 7, false, noon),
              "filing away the good bits\u2026");
}

AiProgressItem item(std::string key, AiProgressItemState state, bool line = true) {
    AiProgressItem i;
    i.key = std::move(key);
    i.message = "Step";
    i.state = state;
    if (line) {
        AiActivityLine activity;
        activity.tool = "search";
        activity.verb = "Search";
        activity.preview = i.key;
        i.line = activity;
    }
    return i;
}

TEST_F(WorkingCard, StatusLineAndSteps) {
    AiTaskSession session;
    session.state = AiTaskState::synthesizingDraft;
    session.createdAt = noon;
    const DateTime later = DateTime::utcFrom(2026, 3, 10, 12, 1, 15);

    // A running tool step takes the status line's place; the others are history.
    session.progressItems = {item("a", AiProgressItemState::done),
                             item("b", AiProgressItemState::done),
                             item("c", AiProgressItemState::running)};
    AiWorkingCardModel model = workingCardModel(session, later);
    ASSERT_TRUE(model.visible);
    EXPECT_EQ(model.elapsedSeconds, 75);
    EXPECT_FALSE(model.status);
    ASSERT_TRUE(model.currentStep);
    EXPECT_EQ(model.currentStep->preview, "c");
    ASSERT_EQ(model.earlierSteps.size(), 2u);
    EXPECT_EQ(stepCountLabel(model.stepCount), "3 steps");

    // No running activity: the chosen wording, every step behind the toggle.
    session.progressItems[2].state = AiProgressItemState::done;
    model = workingCardModel(session, later);
    ASSERT_TRUE(model.status);
    EXPECT_TRUE(model.status->running);
    EXPECT_FALSE(model.status->text);
    EXPECT_FALSE(model.currentStep);
    EXPECT_EQ(model.earlierSteps.size(), 3u);

    session.state = AiTaskState::failed;
    EXPECT_EQ(workingCardModel(session, later).status->text, "Failed");
    session.failureMessage = "The model stopped";
    EXPECT_EQ(workingCardModel(session, later).status->text, "The model stopped");
    EXPECT_TRUE(workingCardModel(session, later).status->failed);
    session.state = AiTaskState::cancelled;
    model = workingCardModel(session, later);
    EXPECT_EQ(model.status->text, "Stopped");
    EXPECT_FALSE(model.status->running || model.status->failed);

    session.state = AiTaskState::done;
    EXPECT_FALSE(workingCardModel(session, later).visible);
    EXPECT_FALSE(workingCardModel(std::nullopt, later).visible);
    // The clock before the session's start counts as 0 seconds.
    session.state = AiTaskState::parsingRequest;
    EXPECT_EQ(workingCardModel(session, DateTime::utcFrom(2026, 3, 10, 11, 0)).elapsedSeconds, 0);
    EXPECT_EQ(stepCountLabel(1), "1 step");
}

TEST_F(WorkingCard, ToolIcons) {
    EXPECT_EQ(toolIconName("search"), "system-search-symbolic");
    EXPECT_EQ(toolIconName("list"), toolIconName("list_notes"));
    EXPECT_EQ(toolIconName("skill_view"), toolIconName("skill_manage"));
    EXPECT_EQ(toolIconName("answer"), "x-office-document-symbolic");
    EXPECT_EQ(toolIconName("unknown"), "radio-symbolic");
    EXPECT_EQ(toolIconName(""), "radio-symbolic");
}

}  // namespace
}  // namespace kestrova::ai
