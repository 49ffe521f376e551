// Budgets, tiers, thinking options and the texts shown for ratings.
#include <gtest/gtest.h>

#include "features/ai/harness/common/ai_recovery_field_error.h"
#include "features/ai/harness/common/ai_runtime_budget.h"
#include "features/ai/harness/common/ai_thinking.h"

namespace kestrova::ai {
namespace {

using P = AiExecutionProfile;
using L = AiThinkingLevel;
using Json = nlohmann::ordered_json;

// A rating with just the score set. An empty value stands for a model without a rating.
AiModelRating rated(std::optional<int> score) {
    AiModelRating r;
    r.score = score;
    return r;
}

AiThinkingOption option(L level) {
    AiThinkingOption o;
    o.level = level;
    return o;
}

TEST(RuntimeBudgetTest, ResolvingCapacities) {
    struct Case {
        AiModelCapacity capacity;
        P profile;
        int context, output;
        bool tools;
    };
    // A context of 1024 is raised to the minimum of 2048. With 4096 for both context and output,
    // the profile sets the share of the output: 2560 for direct, 1024 for grounded and 2048 for
    // deep. A model limit of 2048 still caps the output in a window of 32768. Only direct starts
    // with tools off.
    const Case cases[] = {
        {{1024, 4096, 0}, P::deep, 2048, 512, true},
        {{2048, 4096, 0}, P::grounded, 2048, 512, true},
        {{32768, 2048, 0}, P::direct, 32768, 2048, false},
        {{32768, 2048, 0}, P::grounded, 32768, 2048, true},
        {{4096, 4096, 0}, P::direct, 4096, 2560, false},
        {{4096, 4096, 0}, P::grounded, 4096, 1024, true},
        {{4096, 4096, 0}, P::deep, 4096, 2048, true},
    };
    for (const auto& c : cases) {
        const auto b = AiBudgetResolver::resolve(c.capacity, c.profile);
        EXPECT_EQ(b.contextTokens, c.context);
        EXPECT_EQ(b.outputTokens, c.output);
        EXPECT_EQ(b.toolsEnabled, c.tools);
        EXPECT_EQ(b.maxContinuationRounds, 4);
    }
    const auto direct = AiBudgetResolver::resolve({4096, 4096, 9}, P::direct);
    // Comparing with a copy in which only the flag differs shows that turning tools on leaves the
    // token limits alone.
    auto on = direct;
    on.toolsEnabled = true;
    EXPECT_EQ(direct.withToolsEnabled(), on);
}

TEST(RuntimeBudgetTest, AllowancesSummaryLimitsAndLabels) {
    EXPECT_EQ(toolResultAllowance("gemma-4-e4b", 1.0), 7000);
    // A known name decides before the size does: 20 billion parameters would earn 7000 under
    // another name. For other names the step is at 3.5, and an unknown size gets the lowest
    // allowance.
    EXPECT_EQ(toolResultAllowance("gemma-4-e2b", 20.0), 4000);
    EXPECT_EQ(toolResultAllowance("gemma-4-31b", std::nullopt), 10000);
    EXPECT_EQ(toolResultAllowance("other", 3.5), 7000);
    EXPECT_EQ(toolResultAllowance("other", 3.4), 4000);
    EXPECT_EQ(toolResultAllowance("other", std::nullopt), 4000);

    AiTurnModel m;
    // An unknown size gets a chunk between the 1600 of a small model and the 7000 of a large one.
    EXPECT_EQ(summaryLimitsFor(m).chunkCharacters, 2800);
    m.parameterBillions = 1.0;
    EXPECT_EQ(summaryLimitsFor(m), (AiSummaryLimits{1600, 6, 220, 450}));
    m.parameterBillions = 9.0;
    EXPECT_EQ(summaryLimitsFor(m), (AiSummaryLimits{7000, 10, 220, 700}));
    m.maxContextTokens = 8192;
    m.contextTokens = 4096;
    // A requested context is capped at the model's maximum, so 16384 becomes 8192. Without a
    // request the model's current context of 4096 is used.
    EXPECT_EQ(capacityOf(m, 16384).contextTokens, 8192);
    EXPECT_EQ(capacityOf(m, std::nullopt).contextTokens, 4096);

    EXPECT_EQ(modelSizeLabel("gemma-4-e2b"), "2B");
    EXPECT_EQ(modelSizeLabel("gemma-4-26b-a4b"), "26B");
    EXPECT_EQ(modelSizeLabel("k2-horizon-3.7b"), "?");
    EXPECT_EQ(modelShortLabel("Gemma 4 E2B"), "E2B");
    EXPECT_EQ(creditMultiplier(200000), 20);
    // 200000 gives 20, and 10000 would be 1 on the same scale. That is no multiplier worth
    // showing, so the result is empty.
    EXPECT_EQ(creditMultiplier(10000), std::nullopt);
}

TEST(RuntimeBudgetTest, RatingsAndTiers) {
    struct Case {
        std::optional<int> score;
        std::optional<AiHarnessTier> tier;
        std::string label;
    };
    // The percentage is the score out of 42, rounded: 15 / 42 = 35.7 gives 36 and 14 / 42 = 33.3
    // gives 33. The pairs 14 and 15, and 29 and 30, sit on either side of the tier limits.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Intelligence not rated"},
        {14, AiHarnessTier::compact, "Intelligence 33 · Compact"},
        {15, AiHarnessTier::standard, "Intelligence 36 · Standard"},
        {29, AiHarnessTier::standard, "Intelligence 69 · Standard"},
        {30, AiHarnessTier::full, "Intelligence 71 · Full"},
        {42, AiHarnessTier::full, "Intelligence 100 · Full"},
        {9, AiHarnessTier::compact, "Intelligence 21 · Compact"},
    };
    for (const auto& c : cases) {
        const auto r = rated(c.score);
        EXPECT_EQ(r.harnessTier(), c.tier);
        EXPECT_EQ(r.intelligenceLabel(), c.label);
    }
    EXPECT_EQ(AiModelRating{}.percentText(), "—");
    EXPECT_EQ(harnessTierFor(AiModelRating{}, true), AiHarnessTier::standard);
    // With the flag false even a score of 5 gets the full tier. With it true, as above, a missing
    // rating falls back to standard.
    EXPECT_EQ(harnessTierFor(rated(5), false), AiHarnessTier::full);
    // 18 is the lowest score that allows a background review, and the flag rules it out even then.
    EXPECT_TRUE(rated(18).supportsBackgroundReview(false));
    EXPECT_FALSE(rated(18).supportsBackgroundReview(true));
    EXPECT_FALSE(rated(17).supportsBackgroundReview(false));
}

TEST(RuntimeBudgetTest, ThinkingOptions) {
    AiTurnModel m;
    m.supportsThinking = true;
    m.thinkingOptional = true;
    // The two scores lie in different tiers, so switching thinking off moves the model from
    // standard to compact.
    m.rating = rated(20);
    m.ratingWithoutThinking = rated(10);
    const auto o = AiThinkingOptions::forModel(m);
    // A level the model does not offer falls back to one it has: this model knows only on and off,
    // so high becomes on.
    EXPECT_EQ(o.optionFor(L::high).level, L::on);
    EXPECT_EQ(o.optionFor(L::off).level, L::off);
    EXPECT_EQ(o.optionFor(std::nullopt).level, L::on);
    EXPECT_EQ(o.tierFor(o.optionForThinking(false)), AiHarnessTier::compact);
    EXPECT_EQ(o.tierFor(o.optionForThinking(true)), AiHarnessTier::standard);
    // With a single option, any request and a missing one both lead to it.
    const AiThinkingOptions single{{option(L::low)}, L::low, false};
    EXPECT_EQ(single.optionFor(L::max).level, L::low);
    EXPECT_EQ(single.tierFor(single.optionFor(std::nullopt)), AiHarnessTier::full);
    EXPECT_EQ(tryParseThinkingLevel("xhigh"), L::xhigh);
    // Names are matched exactly, so a capital letter is enough to be refused.
    EXPECT_EQ(tryParseThinkingLevel("High"), std::nullopt);
}

TEST(RuntimeBudgetTest, JsonRoundTripAndErrors) {
    const AiRuntimeBudget b{8192, 2048, 4, true, 7000};
    EXPECT_EQ(AiRuntimeBudget::fromJson(b.toJson()), b);
    EXPECT_EQ(b.toJson().dump(),
              R"({"contextTokens":8192,"outputTokens":2048,"maxContinuationRounds":4,)"
              R"("toolsEnabled":true,"maxFunctionResultCharacters":7000})");
    auto old = b.toJson();
    // Older records have no flag but a call limit, and the flag is derived from it: zero means
    // tools off and a positive number means on. With neither field, as at the end of this test,
    // reading fails.
    old.erase("toolsEnabled");
    old["maxFunctionCalls"] = 0;
    EXPECT_FALSE(AiRuntimeBudget::fromJson(old).toolsEnabled);
    old["maxFunctionCalls"] = 3;
    EXPECT_TRUE(AiRuntimeBudget::fromJson(old).toolsEnabled);

    struct Case {
        const char* key;
        Json value;
        const char* message;
    };
    const Case cases[] = {
        {"contextTokens", -1, "Invalid AI recovery field: budget.contextTokens."},
        {"outputTokens", "9", "Invalid AI recovery field: budget.outputTokens."},
        {"maxContinuationRounds", 1.5, "Invalid AI recovery field: budget.maxContinuationRounds."},
        {"toolsEnabled", 1, "Invalid AI recovery field: budget.toolsEnabled."},
        {"maxFunctionResultCharacters", nullptr,
         "Invalid AI recovery field: budget.maxFunctionResultCharacters."},
    };
    for (const auto& c : cases) {
        // Each case spoils one field of a fresh valid copy, so the message can only be about that
        // field.
        auto json = b.toJson();
        json[c.key] = c.value;
        try {
            AiRuntimeBudget::fromJson(json);
            ADD_FAILURE() << c.key;
        } catch (const AiRecoveryFieldError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    old.erase("maxFunctionCalls");
    EXPECT_THROW(AiRuntimeBudget::fromJson(old), AiRecoveryFieldError);
}

}  // namespace
}  // namespace kestrova::ai
