// The chooser's plain values as the reply run's model (turn-engine side).
#include <gtest/gtest.h>

#include "features/ai/chat/application/ai_chat_run_model.h"

namespace kestrova::ai {
namespace {

TEST(ChatRunModel, PlainValuesBecomeTheRunsModel) {
    AiChatChosenModel chosen;
    chosen.id = "mid";
    chosen.displayName = "Mid";
    chosen.contextTokens = 8192;
    // The review score comes from this rating, so 41 is expected below and not the 12 of the
    // rating without thinking.
    chosen.rating = {41, "supported", "2026-01-02"};
    // An evidence word that is not recognised becomes unrated instead of failing the conversion.
    chosen.ratingWithoutThinking = {12, "bogus", ""};
    chosen.fallbackMessage = "Using Mid fallback";
    const AiChatRunModel onDevice = toRunModel(chosen);
    EXPECT_FALSE(onDevice.isCloud());
    EXPECT_EQ(onDevice.model.contextTokens, 8192);
    EXPECT_EQ(onDevice.model.rating.evidence, AiRatingEvidence::supported);
    EXPECT_EQ(onDevice.model.ratingWithoutThinking.evidence, AiRatingEvidence::unrated);
    EXPECT_EQ(onDevice.reviewScore, 41);
    EXPECT_EQ(onDevice.fallbackMessage, "Using Mid fallback");

    // Only the cloud id changes, and that alone turns the same chosen values into a cloud model;
    // the label then follows the cloud model's display name.
    chosen.cloudModelId = "sarvo-cloud";
    const AiChatRunModel cloud = toRunModel(chosen);
    ASSERT_TRUE(cloud.isCloud());
    EXPECT_EQ(cloud.cloudModel->id, "sarvo-cloud");
    EXPECT_EQ(cloud.cloudLabel, cloud.cloudModel->displayName);
}

}  // namespace
}  // namespace kestrova::ai
