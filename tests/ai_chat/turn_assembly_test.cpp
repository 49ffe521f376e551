// The rules of a reply's harness turn: budget, summary limits, tier, and a restored turn.
#include <gtest/gtest.h>

#include "features/ai/chat/services/ai_chat_local_runtime.h"
#include "features/ai/chat/services/ai_chat_turn_assembly.h"
#include "features/ai/chat/services/ai_chat_turn_service.h"

namespace kestrova::ai {
namespace {

// Both ratings get the same score, so a result doesn't depend on which of the two the tested code
// picks. Without a score both stay unset.
AiTurnModel modelOf(std::optional<double> billions, std::optional<int> score = std::nullopt) {
    AiTurnModel model;
    model.id = "m";
    model.parameterBillions = billions;
    model.rating.score = score;
    model.ratingWithoutThinking.score = score;
    return model;
}

// The parts keep a pointer to facts, not a copy, so the caller's facts must outlive them. The time
// is fixed, so two turns built from the same parts don't differ by the clock.
AiChatNewTurnParts parts(const AiChatTurnFacts& facts) {
    AiChatNewTurnParts p;
    p.text = "What changed?";
    p.facts = &facts;
    p.model = modelOf(2.0);
    p.conversationId = "conv-1";
    p.now = DateTime{.epochMicros = 1'700'000'000'000'000, .utc = false};
    return p;
}

TEST(TurnAssembly, SummaryLimitsFollowTheModelSize) {
    EXPECT_EQ(chatSummaryLimits(false, modelOf(1.0)), (AiSummaryLimits{1600, 6, 220, 450}));
    EXPECT_EQ(chatSummaryLimits(false, modelOf(12)), (AiSummaryLimits{7000, 10, 220, 700}));
    // An unknown size gets limits of its own: 2800 lies between the 1600 of the small model and
    // the 7000 of the large one.
    EXPECT_EQ(chatSummaryLimits(false, modelOf(std::nullopt)),
              (AiSummaryLimits{2800, 6, 220, 450}));
    // With the first argument true the size no longer matters: a model of 1.0 gets the same limits
    // as one of 12.
    EXPECT_EQ(chatSummaryLimits(true, modelOf(1.0)), (AiSummaryLimits{7000, 10, 220, 700}));
}

TEST(TurnAssembly, HarnessTierFollowsTheMatchingRating) {
    EXPECT_EQ(chatHarnessTier(false, modelOf(2, 14), false), AiHarnessTier::compact);
    // 29 and 30 pin the edge: full starts at exactly 30. A model without a score is treated as
    // standard rather than as the weakest.
    EXPECT_EQ(chatHarnessTier(false, modelOf(2, 29), false), AiHarnessTier::standard);
    EXPECT_EQ(chatHarnessTier(false, modelOf(2, 30), false), AiHarnessTier::full);
    EXPECT_EQ(chatHarnessTier(false, modelOf(2), false), AiHarnessTier::standard);
    // The first argument overrides the score here too, so even a 5 gives full.
    EXPECT_EQ(chatHarnessTier(true, modelOf(2, 5), false), AiHarnessTier::full);
}

TEST(TurnAssembly, NewTurnTakesItsFieldsAndEnablesToolsForContextNotes) {
    AiChatTurnFacts facts;
    // Outer spaces are trimmed from the name. A prompt of spaces only counts as no custom
    // instruction, so the turn carries none rather than a blank one.
    facts.preferredName = "  Ana ";
    facts.systemPrompt = "   ";
    facts.attachmentContext = "Attached local context:\nx";
    auto p = parts(facts);
    // Tools start switched off to show what turns them on. An open note and an open folder don't,
    // as the plain turn shows.
    p.prepared.budget.toolsEnabled = false;
    p.openNoteIds = {4};
    p.openFolderId = 9;
    AiHarnessTurn plain = newHarnessTurn(p);
    EXPECT_FALSE(plain.runtimeBudget.toolsEnabled);
    EXPECT_EQ(plain.preferredName, "Ana");
    EXPECT_FALSE(plain.customInstruction);
    EXPECT_EQ(plain.temperature, 0.7);
    EXPECT_EQ(plain.openNoteIds, std::vector<std::int64_t>{4});
    EXPECT_EQ(plain.openFolderId, 9);
    EXPECT_EQ(plain.attachmentContext, facts.attachmentContext);

    // Context notes switch tools on although the budget said no. The ids are given as 5, 3 and
    // come out as 3, 5, so the editable list is sorted.
    p.contextThoughtIds = {5, 3};
    AiHarnessTurn withNotes = newHarnessTurn(p);
    EXPECT_TRUE(withNotes.runtimeBudget.toolsEnabled);
    EXPECT_EQ(withNotes.editableNoteIds, (std::vector<std::int64_t>{3, 5}));
}

TEST(TurnAssembly, RestoredTurnKeepsEverythingButItsHistory) {
    AiChatTurnFacts facts;
    auto p = parts(facts);
    p.model = modelOf(12, 31);
    p.openNoteIds = {1, 2};
    // This message carries provider state as its third field, and the scoped one below does not.
    // The two histories therefore differ, and the test can tell which one a restored turn holds.
    p.scopedHistory = {{"user", "old", std::string("{\"citations\":{}}"), {}}};
    const AiHarnessTurn saved = newHarnessTurn(p);

    AiTurnCheckpointFields f;
    f.conversationId = "conv-1";
    f.turnId = "t";
    f.replyMessageId = "7";
    // The turn passes through its JSON form here, so a field that toJson leaves out or that is
    // read back wrongly shows up in the comparison at the end.
    f.request = freezeAiCheckpointJson(saved.toJson());
    const AiTurnCheckpoint checkpoint(f);
    EXPECT_EQ(savedHistoryOf(checkpoint), saved.history);
    EXPECT_FALSE(restartExecutionOf(checkpoint));

    const std::vector<AiTurnMessage> scoped = {{"user", "old", std::nullopt, {}}};
    AiHarnessTurn restored = restoredHarnessTurn(checkpoint, scoped);
    // The history comes from the caller and not from the checkpoint, whose own copy is still
    // available through savedHistoryOf.
    EXPECT_EQ(restored.history, scoped);
    // Putting the saved history back removes the one expected difference, so comparing the dumps
    // checks all the other written fields at once.
    restored.history = saved.history;
    EXPECT_EQ(restored.toJson().dump(), saved.toJson().dump());
}

TEST(TurnAssembly, InputsCarryTheFacts) {
    AiChatTurnFacts facts;
    // The level is a plain string in the facts and becomes an enum value in the inputs.
    facts.thinkingLevel = "high";
    facts.hasAttachments = true;
    facts.history = {{"user", "hi", std::nullopt, {}}, {"assistant", "hello", "{}", {}}};
    const AiTurnInputs inputs = turnInputsOf(facts, "next", std::nullopt, modelOf(2), 8192);
    EXPECT_EQ(inputs.thinkingLevel, AiThinkingLevel::high);
    EXPECT_TRUE(inputs.hasAttachments);
    ASSERT_EQ(inputs.history.size(), 2u);
    EXPECT_EQ(inputs.history[1].text, "hello");
    EXPECT_EQ(inputs.requestedContextTokens, 8192);
    // The third field of a history entry must come through as the provider state, here "{}" on the
    // assistant's reply.
    EXPECT_EQ(turnMessagesOf(facts.history)[1].providerStateJson, "{}");
}

// The turn's request reaches the runtime with its profile and limits unchanged.
TEST(TurnAssembly, GenerationRequestCrossesToTheRuntimeAsItIs) {
    for (const auto profile :
         {AiExecutionProfile::direct, AiExecutionProfile::grounded, AiExecutionProfile::deep}) {
        // Built anew for each profile, because the request is moved away further down.
        AiTurnGenerateRequest turn;
        turn.prompt = "Plan my week";
        turn.executionProfile = profile;
        turn.maxOutputTokens = 900;
        turn.maxContinuationRounds = 3;
        turn.decisions = std::make_shared<AiTurnDecisions>(false, false, false, "Plan my week");
        // Keeps a second pointer before the move empties turn. The check below compares pointers,
        // so the runtime must receive the same decisions object and not an equal copy.
        const auto decisions = turn.decisions;
        const LocalAiGenerateRequest request =
            localRequestOf(AiChatTurnService::factsOf(std::move(turn)));
        EXPECT_EQ(request.executionProfile, profile) << executionProfileName(profile);
        EXPECT_EQ(request.prompt, "Plan my week");
        EXPECT_EQ(request.maxOutputTokens, 900);
        EXPECT_EQ(request.maxContinuationRounds, 3);
        EXPECT_EQ(request.decisions, decisions);
    }
}

}  // namespace
}  // namespace kestrova::ai
