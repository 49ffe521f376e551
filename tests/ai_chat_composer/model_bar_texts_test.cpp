// The model bar's, circles' and thinking slider's words and numbers.
#include <gtest/gtest.h>

#include "features/ai/chat/services/ai_chat_model_bar_texts.h"
#include "features/ai/harness/common/ai_runtime_budget.h"

namespace kestrova::ai {
namespace {

// Evidence and date are fixed, so the tests that use this vary nothing but the score.
AiModelRating rated(int score) {
    return {score, AiRatingEvidence::supported, "2026-01-01"};
}

TEST(ModelBarTexts, SizeLabelsComeFromTheId) {
    // The size has to be a dash-separated part of its own, which is why "gemma4b" gives "?". An
    // "e" in front of the number is dropped and case does not matter, so both "e4b" and "E2B" are
    // read.
    const std::pair<const char*, const char*> cases[] = {{"gemma-4-e4b", "4B"},
                                                         {"qwen-27b-q4", "27B"},
                                                         {"E2B", "2B"},
                                                         {"mystery", "?"},
                                                         {"gemma4b", "?"}};
    for (const auto& [id, label] : cases)
        EXPECT_EQ(modelSizeLabel(id), label) << id;
}

TEST(ModelBarTexts, CreditsUsed) {
    // No figure, zero and a negative figure give no text at all. A positive amount below one half
    // is not rounded away but shown as "<1 credit". Others round to the nearest whole, so 1.4 is
    // the singular "1 credit" and 1.5 is "2 credits".
    const std::pair<std::optional<double>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt}, {0.0, std::nullopt}, {-2.0, std::nullopt},
        {0.4, "<1 credit"},           {1.4, "1 credit"},   {1.5, "2 credits"},
        {1234.4, "1,234 credits"},
    };
    for (const auto& [credits, text] : cases)
        EXPECT_EQ(creditsUsedText(credits), text) << credits.value_or(-99);
}

TEST(ModelBarTexts, MultiplierFromCreditWeight) {
    AiCloudModelEntry model;
    model.modelKey = "k";
    // The weight is divided by the baseline of 10000 and rounded: 200000 gives 20, 14999 gives 1
    // and 15000 gives 2. A weight at or below the baseline has no multiplier.
    const std::pair<int, std::optional<int>> cases[] = {
        {10000, std::nullopt}, {9000, std::nullopt}, {200000, 20}, {14999, 1}, {15000, 2}};
    for (const auto& [weight, multiplier] : cases) {
        AiPricing pricing;
        // The weight is stored under the model's modelKey, so the two have to match for the lookup
        // to find it.
        pricing.creditWeights["k"] = weight;
        EXPECT_EQ(creditMultiplier(pricing, model), multiplier) << weight;
    }
    EXPECT_EQ(creditMultiplierText(20), "20×");
    EXPECT_EQ(creditMultiplierTooltip(20), "Uses about 20× the credits of the baseline model");
}

TEST(ModelBarTexts, TitleAndSelection) {
    AiModelChoice a;
    a.id = "a";
    a.name = "Model A";
    const std::vector<AiModelChoice> choices{a};
    EXPECT_EQ(modelBarTitle(selectedModelChoice(choices, "a"), false), "Model A");
    EXPECT_EQ(modelBarTitle(selectedModelChoice(choices, "a"), true), "Model A · on device");
    // An id that is not in the list gives a null pointer, which modelBarTitle accepts and turns
    // into the prompt to choose.
    EXPECT_EQ(selectedModelChoice(choices, "b"), nullptr);
    EXPECT_EQ(modelBarTitle(nullptr, false), "Choose AI");
}

TEST(ModelBarTexts, BadgeAndDisclosures) {
    // A default rating counts as not rated, so the badge shows a dash instead of a 0 that would
    // look like a score.
    EXPECT_EQ(intelligenceBadgeText({}), "—");
    EXPECT_EQ(intelligenceBadgeTooltip({}), "Intelligence not rated");
    // The badge does not show the raw score: 21 appears as 50. The tooltip names both figures so
    // that they can be told apart.
    EXPECT_EQ(intelligenceBadgeText(rated(21)), "50");
    EXPECT_EQ(intelligenceBadgeTooltip(rated(21)),
              "Intelligence 50 (21 on the Artificial Analysis index) · standard harness");
    EXPECT_EQ(disclosureText(AiProviderDisclosure::onDevice()), "Private, runs on this device");
    EXPECT_EQ(disclosureText({"Box", AiProviderAssurance::selfHosted}),
              "Private, runs on your own server: Box");
    EXPECT_EQ(disclosureText({"Acme", AiProviderAssurance::standard}),
              "Processed in the cloud by Acme");
    EXPECT_EQ(disclosureText({"Near", AiProviderAssurance::attestedEnclave}),
              "Private, processed in a hardware enclave at Near");

    AiModelChoice cloud;
    cloud.name = "Big";
    cloud.disclosure = {"Acme", AiProviderAssurance::standard};
    EXPECT_EQ(modelCircleAccessibleLabel(cloud), "Big. Processed in the cloud by Acme");
    // With a multiplier set, the label gains a phrase between the name and the disclosure. Without
    // one, as above, it leaves no gap or stray comma.
    cloud.creditMultiplier = 20;
    EXPECT_EQ(modelCircleAccessibleLabel(cloud),
              "Big, 20 times the credits. Processed in the cloud by Acme");
}

TEST(ModelBarTexts, MenuPutsOwnServerModelsBetweenDeviceAndCloud) {
    AiModelChoice device, server, cloud;
    // The device entry sets no kind, so its place at the front relies on the default kind. The
    // entries are passed in reverse order, which means the expected order can only come from
    // sorting.
    device.id = "d";
    server.id = "s";
    server.kind = AiModelChoiceKind::server;
    cloud.id = "c";
    cloud.kind = AiModelChoiceKind::cloud;
    std::vector<std::string> ids;
    for (const auto& entry : modelMenuEntries({cloud, server, device}))
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"d", "s", "c"}));
}

TEST(ModelBarTexts, CircleGrid) {
    struct Case {
        std::optional<double> width;
        int count;
        int perRow;
        double cell;
    };
    // A cell needs 88, so a width of 200 fits two, which then stretch to 100 each. At 1000 the
    // count of 3 is the limit, and at 50 a single cell shrinks to the width. An unknown width puts
    // all cells in one row at 88. A count of 0 still gives one per row, so the width is never
    // divided by zero.
    const Case cases[] = {
        {200, 5, 2, 100},         {88, 5, 1, 88},           {50, 5, 1, 50},
        {1000, 3, 3, 1000.0 / 3}, {std::nullopt, 4, 4, 88}, {200, 0, 1, 200},
    };
    for (const auto& c : cases) {
        const auto grid = modelCircleGrid(c.width, c.count);
        EXPECT_EQ(grid.perRow, c.perRow) << c.width.value_or(-1) << " " << c.count;
        EXPECT_DOUBLE_EQ(grid.cellWidth, c.cell);
    }
    // The third argument raises the space a cell needs to 110, and 200 then fits only one.
    EXPECT_EQ(modelCircleGrid(200, 5, 110).perRow, 1);  // text scaled up
}

TEST(ThinkingSlider, StandsOnTheLevelAndSteps) {
    using L = AiThinkingLevel;
    // The last field marks options that are tiered by rating. That is why the line below says Full
    // for the higher level and Compact for the lower one.
    AiThinkingOptions two{{{L::off, rated(10)}, {L::on, rated(30)}}, L::on, true};
    auto s = thinkingSliderState(two, L::on, true);
    EXPECT_EQ(s.index, 1);
    EXPECT_TRUE(s.interactive);
    EXPECT_FALSE(s.canIncrease);
    EXPECT_TRUE(s.canDecrease);
    EXPECT_EQ(s.heading, "Thinking");
    EXPECT_EQ(s.intelligenceLine, "Intelligence 71 · Full");
    EXPECT_EQ(s.accessibleValue, "Thinking, Intelligence 71 · Full");

    s = thinkingSliderState(two, L::max, true);  // not offered: the first option
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(s.heading, "No thinking");
    EXPECT_EQ(s.intelligenceLine, "Intelligence 24 · Compact");

    // Disabling the slider also blocks the step up, although a higher level exists.
    s = thinkingSliderState(two, L::off, false);
    EXPECT_FALSE(s.interactive);
    EXPECT_FALSE(s.canIncrease);

    // With a single option there is nothing to choose, so the slider is not interactive even when
    // enabled, and a missing level is accepted.
    AiThinkingOptions one{{{L::on, {}}}, L::on, true};
    s = thinkingSliderState(one, std::nullopt, true);
    EXPECT_FALSE(s.interactive);
    EXPECT_EQ(s.intelligenceLine, "Intelligence not rated");

    // Cloud options are not tiered by rating: always the full tier.
    AiThinkingOptions cloud{{{L::low, rated(5)}, {L::high, rated(40)}}, L::high, false};
    EXPECT_EQ(thinkingSliderState(cloud, L::low, true).intelligenceLine, "Intelligence 12 · Full");

    // The position is rounded to the nearest option and held inside the range. From off, 0.7
    // becomes index 1 and gives on, while 0.2 becomes index 0, the level already set, and gives
    // nothing. Likewise 7 is held at 1, which is no change from on, and -3 at 0, which is off.
    EXPECT_EQ(thinkingLevelAtPosition(two, L::off, 0.7), L::on);
    EXPECT_EQ(thinkingLevelAtPosition(two, L::off, 0.2), std::nullopt);
    EXPECT_EQ(thinkingLevelAtPosition(two, L::on, 7), std::nullopt);
    EXPECT_EQ(thinkingLevelAtPosition(two, L::on, -3), L::off);
}

TEST(ThinkingSlider, LevelLabels) {
    using L = AiThinkingLevel;
    const std::pair<L, const char*> cases[] = {
        {L::off, "No thinking"}, {L::on, "Thinking"},      {L::low, "Low"}, {L::medium, "Medium"},
        {L::high, "High"},       {L::xhigh, "Extra high"}, {L::max, "Max"}};
    for (const auto& [level, label] : cases)
        EXPECT_EQ(thinkingLevelLabel(level), label);
}

}  // namespace
}  // namespace kestrova::ai
