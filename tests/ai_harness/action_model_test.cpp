// The action model chosen for a chat model id, the confirmation rule and disclosure markers.
#include <gtest/gtest.h>

#include "features/ai/harness/common/ai_action_model.h"

namespace kestrova::ai {
namespace {

// Checks how a requested model id becomes a ready or an unavailable choice, then the confirmation
// rule and the disclosure markers. The inputs built here know two cloud ids by name and offer one
// local model for every id. The flag paired with that model is true when the id asked for was a
// cloud one.
AiActionModelInputs inputs(bool cloud, bool onDevice) {
    AiActionModelInputs in;
    in.cloudAvailable = cloud;
    in.onDeviceEnabled = onDevice;
    in.cloudModelName = [](const std::string& id) -> std::optional<std::string> {
        if (id == "sarvo-cloud")
            return "GPT-6 Sarvo";
        if (id == "other-cloud")
            return "Other";
        return std::nullopt;
    };
    in.effectiveLocalModel = [](const std::string& id) {
        AiTurnModel m;
        m.id = "gemma-4-e4b";
        m.displayName = "Gemma 4 E4B";
        return std::pair{m, id == "sarvo-cloud" || id == "other-cloud"};
    };
    return in;
}

TEST(ActionModelTest, Choices) {
    // A local id with only the cloud available falls back to the default cloud model. std::get
    // throws if the choice is of the other kind, which fails the test.
    auto ready =
        std::get<AiActionModelReady>(chooseAiActionModel("gemma-4-e2b", inputs(true, false)));
    EXPECT_EQ(ready.id, "sarvo-cloud");
    EXPECT_TRUE(ready.runsInCloud());
    ready = std::get<AiActionModelReady>(chooseAiActionModel("other-cloud", inputs(true, false)));
    EXPECT_EQ(ready.name, "Other");
    // With no id given, the message names the default cloud model.
    EXPECT_EQ(
        std::get<AiActionModelUnavailable>(chooseAiActionModel(std::nullopt, inputs(false, false)))
            .reason,
        "GPT-6 Sarvo is unavailable, and this platform has no on-device AI.");
    // The reverse fallback: a cloud id runs on the local model and is marked as replaced.
    ready = std::get<AiActionModelReady>(chooseAiActionModel("other-cloud", inputs(false, true)));
    EXPECT_EQ(ready.id, "gemma-4-e4b");
    EXPECT_TRUE(ready.replacesCloudModel);
    EXPECT_FALSE(ready.runsInCloud());
}

TEST(ActionModelTest, ConfirmationAndMarkers) {
    // Confirmation needs both flags; either one alone is not enough.
    EXPECT_FALSE(needsSensitiveConfirmation(true, false));
    EXPECT_TRUE(needsSensitiveConfirmation(true, true));
    EXPECT_FALSE(needsSensitiveConfirmation(false, true));
    EXPECT_EQ(AiSensitiveActionTexts::body("GPT-6 Sarvo"),
              "GPT-6 Sarvo runs on servers, not your device. This thought leaves this computer to "
              "be read.");
    using M = AiDisclosureMarker;
    using A = AiProviderAssurance;
    EXPECT_EQ(disclosureMarkers(A::onDevice), std::vector<M>{M::privateLock});
    EXPECT_EQ(disclosureMarkers(A::standard), std::vector<M>{M::cloud});
    // The gap separates the lock from the marker that follows it.
    EXPECT_EQ(disclosureMarkers(A::selfHosted),
              (std::vector<M>{M::privateLock, M::gap, M::server}));
    EXPECT_EQ(disclosureMarkers(A::attestedEnclave),
              (std::vector<M>{M::privateLock, M::gap, M::cloud}));
}

}  // namespace
}  // namespace kestrova::ai
