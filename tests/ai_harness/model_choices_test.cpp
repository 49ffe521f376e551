// The model picker's entries and a cloud model's subtitle.
#include <gtest/gtest.h>

#include "features/ai/harness/common/ai_model_choices.h"

namespace kestrova::ai {
namespace {

// Builds local model decisions, two cloud entries and a price table by hand, then checks which of
// them become picker choices and with what label, size and credit multiplier. The same pricing
// object serves the whole test, so it is changed only at the end, after the checks that need an
// active key.
AiTurnModel local(std::string id, std::string name) {
    AiTurnModel m;
    m.id = std::move(id);
    m.displayName = std::move(name);
    return m;
}

TEST(ModelChoicesTest, EntriesAndSubtitle) {
    const std::vector<AiModelDecision> decisions = {
        {local("gemma-4-e2b", "Gemma 4 E2B"), true, false},
        {local("gemma-4-26b-a4b", "Gemma 4 26B A4B"), true, true},
        {local("k2-horizon-3.7b", "K2 Horizon"), false, false},
    };
    AiThinkingOption option;
    option.level = AiThinkingLevel::on;
    option.rating.score = 30;
    AiCloudModelEntry cloud{"sarvo-cloud",
                            "GPT-6",
                            "GPT-6 Sarvo",
                            "sarvo",
                            false,
                            "k1",
                            10000,
                            {{option}, AiThinkingLevel::on, false},
                            {"Sarvo", AiProviderAssurance::standard}};
    AiCloudModelEntry hidden = cloud;
    hidden.id = "debug";
    hidden.debugOnly = true;
    AiPricing pricing;
    // The key "k1" links this weight to the cloud entry. 200000 against the entry's 10000 is a
    // ratio of 20, the multiplier expected below and in the subtitle.
    pricing.creditWeights["k1"] = 200000;

    const auto choices = aiModelChoices(true, decisions, {cloud, hidden}, pricing, std::nullopt);
    // Five candidates give three choices: K2 Horizon, whose first flag is false, and the
    // debug-only copy drop out.
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].label, "E2B");
    EXPECT_EQ(choices[0].sizeLabel, "2B");
    EXPECT_EQ(choices[1].sizeLabel, "26B");
    // A decision with both flags true stays in the list but cannot be used.
    EXPECT_FALSE(choices[1].usable);
    EXPECT_EQ(choices[2].kind, AiModelChoiceKind::cloud);
    EXPECT_EQ(choices[2].creditMultiplier, 20);
    EXPECT_EQ(choices[2].rating.score, 30);
    // Only the count is checked here: two listed local models and one cloud entry shrink to one.
    EXPECT_EQ(
        aiModelChoices(false, decisions, {cloud}, pricing, std::set<std::string>{"gemma-4-e2b"})
            .size(),
        1u);
    EXPECT_EQ(cloudModelSubtitle(cloud, pricing),
              "GPT-6 · Intelligence 71 · Full · runs on Sarvo\u2019s servers · about 20× Sarvo's "
              "credits");
    // The weight for "k1" is still in the table, so the inactive key alone removes the entry.
    pricing.inactiveKeys.insert("k1");
    EXPECT_EQ(aiModelChoices(true, {}, {cloud}, pricing, std::nullopt).size(), 0u);
}

}  // namespace
}  // namespace kestrova::ai
