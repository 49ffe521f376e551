// Planning a turn: the planner's readings of English and Norwegian messages, follow-ups over
// the recent history, and what `prepare` makes of them for on-device and cloud models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/ai/harness/common/ai_turn_engine.h"

namespace kestrova::ai {
namespace {

using History = std::vector<AiPlannerMessage>;

AiPlannerMessage user(std::string text) {
    return {"user", std::move(text)};
}

TEST(TurnPlannerTest, ReadingsOfMessages) {
    struct Case {
        std::string message;
        History history;
        AiTurnRequest expected;  // needsNotes, needsOverview, createsNote
    };
    // The same short reply is read against three histories. Here the notes request is followed by
    // one answer, so "yes, do it" inherits it.
    const History notesAsked{user("search my notes for the budget"), {"assistant", "Found it."}};
    const History smallTalk{user("hello there"), {"assistant", "Hi!"}};
    // Three later user messages stand between the notes request and the reply, which puts the
    // request out of the planner's reach.
    const History tooOld{user("search my notes for the budget"), user("hello"), user("nice"),
                         user("cool")};
    // Neighbouring cases differ in one thing. "cats" against "my cats" shows that a possessive
    // alone makes a web search need notes. `open "Budget"` comes with the history that gave "yes,
    // do it" its notes, yet needs none, so history counts for follow-ups and not for every
    // message.
    const std::vector<Case> cases = {
        {"   ", {}, {false, false, false}},
        {"Summarize my notes about the trip", {}, {true, true, false}},
        {"yes, do it", notesAsked, {true, true, false}},
        {"yes, do it", smallTalk, {false, false, false}},
        {"yes, do it", tooOld, {false, false, false}},
        {"Who am I?", {}, {true, true, false}},
        {"Put the list into this note", {}, {true, false, false}},
        {"Create a thought from this", {}, {false, false, true}},
        {"Hei, hva har jeg skrevet?", {}, {true, false, false}},
        {"search the web for cats", {}, {false, false, false}},
        {"search the web for my cats", {}, {true, false, false}},
        {"open \"Budget\"", notesAsked, {false, false, false}},
        {"what rivers do I have, list them", {}, {true, true, false}},
        {"the note called Plans", {}, {true, false, false}},
        {"Hva står i vårt notat?", {}, {true, false, false}},
    };
    const AiTurnPlanner planner;
    for (const auto& c : cases) {
        EXPECT_EQ(planner.plan(c.message, c.history), c.expected) << c.message;
    }
}

TEST(TurnPlannerTest, FollowUpsAndQuotedPhrases) {
    using namespace AiRequestIntentRouter;
    // "it" must stand as a whole word: "is it done" points back at something, while "item" merely
    // starts with the same letters.
    EXPECT_TRUE(isFollowUp("is it done"));
    EXPECT_FALSE(isFollowUp("item"));
    EXPECT_TRUE(isFollowUp("and then?"));
    EXPECT_FALSE(isFollowUp("it a b c d e f g h i j k l"));  // 13 words
    // Five quotations leave two phrases. The full stop after "Trip plan" is cut, "trip PLAN" is
    // the same phrase in another case, "Ideas " loses its blank, "ab" is too short and the blank
    // one is dropped. The first spelling found is the one kept.
    EXPECT_EQ(AiTargetPhraseExtractor::quotedPhrases(
                  R"(open "Trip plan." and “trip PLAN” and 'Ideas ' and 'ab' and "  ")"),
              (std::vector<std::string>{"Trip plan", "Ideas"}));
    // A quoted phrase is not enough to name a note; the words around it decide.
    EXPECT_TRUE(AiTargetPhraseExtractor::namesANote(R"(open my "Budget")"));
    EXPECT_FALSE(AiTargetPhraseExtractor::namesANote(R"("Budget" please)"));
}

TEST(TurnPlannerTest, ThoroughTurns) {
    const std::string words12 = "a b c d e f g h i j k l";
    // Both limits are inclusive: 12 words or 500 characters still make a quick turn, 13 words or
    // 501 characters a thorough one. The long strings are a single word each, so they test the
    // character limit alone.
    EXPECT_FALSE(prefersThoroughTurn(words12, false, false));
    EXPECT_TRUE(prefersThoroughTurn(words12 + " m", false, false));
    EXPECT_FALSE(prefersThoroughTurn(std::string(500, 'x'), false, false));
    EXPECT_TRUE(prefersThoroughTurn(std::string(501, 'x'), false, false));
    // The first flag suffices however short the message is, and so does a question such as "Why?".
    EXPECT_TRUE(prefersThoroughTurn("ok", true, false));
    EXPECT_TRUE(prefersThoroughTurn("Why?", false, false));
}

AiThinkingOption option(AiThinkingLevel level) {
    AiThinkingOption o;
    o.level = level;
    return o;
}

// The two flags say whether the model can think and whether thinking may be switched off. The
// context figures differ on purpose, 8192 against 32768, so a budget built from the wrong one
// shows.
AiTurnModel gemma(bool thinks, bool optional) {
    AiTurnModel m;
    m.id = "gemma-4-e4b";
    m.contextTokens = 8192;
    m.maxContextTokens = 32768;
    m.maxOutputTokens = 2048;
    m.supportsThinking = thinks;
    m.thinkingOptional = optional;
    m.parameterBillions = 4;
    return m;
}

TEST(TurnEngineTest, ProfilesThinkingAndEffort) {
    const AiTurnEngine engine;
    AiTurnInputs in;
    in.localModel = gemma(true, true);
    in.message = "hello";
    auto turn = engine.prepare(in);
    EXPECT_EQ(turn.executionProfile, AiExecutionProfile::grounded);
    EXPECT_TRUE(turn.onDeviceThinking);
    EXPECT_FALSE(turn.reasoningEffort);
    // The budget takes the 8192 tokens in use and not the maximum of 32768.
    EXPECT_EQ(turn.budget, (AiRuntimeBudget{8192, 2048, 4, true, 7000}));

    // Attachments are enough for a deep turn, even with no text at all.
    in.message = "";
    in.hasAttachments = true;
    EXPECT_EQ(engine.prepare(in).executionProfile, AiExecutionProfile::deep);

    // The level asked for gives way to what the model can do: `max` can't make a model think that
    // doesn't support it, and `off` can't stop one whose thinking isn't optional.
    in.thinkingLevel = AiThinkingLevel::max;
    in.localModel = gemma(false, false);
    EXPECT_FALSE(engine.prepare(in).onDeviceThinking);
    in.thinkingLevel = AiThinkingLevel::off;
    in.localModel = gemma(true, false);
    EXPECT_TRUE(engine.prepare(in).onDeviceThinking);

    using L = AiThinkingLevel;
    AiThinkingOptions levels{{option(L::off), option(L::low), option(L::medium), option(L::high),
                              option(L::xhigh), option(L::max)},
                             L::medium,
                             false};
    // The local model stays set, but a cloud model takes precedence: the level now becomes an
    // effort text, and on-device thinking is off.
    in.cloudModel = AiCloudTurnModel{"cloud", {262144, 32768, 16000}, levels};
    in.thinkingLevel = L::max;
    turn = engine.prepare(in);
    EXPECT_EQ(turn.reasoningEffort, "max");
    EXPECT_FALSE(turn.onDeviceThinking);
    EXPECT_EQ(turn.budget.outputTokens, 32768);
    in.thinkingLevel = L::off;
    EXPECT_EQ(engine.prepare(in).reasoningEffort, "none");
    // "none" was sent because `off` was among the options. With `low` as the only option, `off`
    // can't be expressed, so no effort is given.
    in.cloudModel->thinking = {{option(L::low)}, L::low, false};
    EXPECT_FALSE(engine.prepare(in).reasoningEffort);
}

}  // namespace
}  // namespace kestrova::ai
