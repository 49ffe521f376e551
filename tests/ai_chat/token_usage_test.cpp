// The context estimates and the on-device history fitting.
#include <gtest/gtest.h>

#include "features/ai/chat/services/ai_token_usage.h"
#include "features/ai/harness/tools/ai_token_estimator.h"

namespace kestrova::ai {
namespace {

// Builds a history message. The images are copies of a one-byte placeholder, since these tests
// depend on how many there are and not on what they show.
LocalAiChatMessage message(const std::string& role, const std::string& content, int images = 0) {
    LocalAiChatMessage m{role, content};
    m.images.resize(images, LocalAiImageInput{"i", {1}, std::nullopt});
    return m;
}

TEST(ChatTokenUsage, NormalisingAndTheTurnEstimate) {
    // Both \r\n and a lone \r become \n. The control character and the run of spaces and tab after
    // c shrink to one space, and the blank line is kept.
    EXPECT_EQ(normalizeForEstimate("a\r\nb\rc\x01  \t d\n\ne"), "a\nb\nc d\n\ne");
    // The instruction is counted here rather than written as a number, so a change to its wording
    // doesn't break the sums.
    const int base = AiTokenEstimator::countText(builtInAssistantInstruction());
    const auto none = estimateTurn(100000, {}, 0, 1000, "");
    EXPECT_EQ(none.tokens, base);
    // A message too large for the room is skipped while a smaller, older one still counts.
    const int contextTokens = base + 512 + 1000 + 100;
    // Oldest first. The window leaves 100 tokens for history, too few for the 4000 characters of
    // the newest message but enough for the short one, which costs its text plus 8.
    const std::vector<LocalAiChatMessage> history = {message("user", "small words here"),
                                                     message("assistant", std::string(4000, 'x'))};
    const auto turn = estimateTurn(contextTokens, history, 0, 1000, "");
    EXPECT_EQ(turn.tokens, base + AiTokenEstimator::countText("small words here") + 8);
    // The instruction alone is larger than a window of 10, so the result is cut to 10.
    EXPECT_EQ(estimateTurn(10, history, 1, 0, "hi").tokens, 10);  // clamped to the window
}

TEST(ChatTokenUsage, NextMessageEstimate) {
    AiChatModelSettings settings;
    const int base = AiTokenEstimator::countText(builtInAssistantInstruction());
    EXPECT_EQ(estimateNextMessageUsage({}, 1'000'000, "", {}, true, settings).tokens, base + 256);
    // Only the text differs from the call above, so typing something raises the fixed part from
    // 256 to 7756, besides the tokens of the text itself.
    EXPECT_EQ(estimateNextMessageUsage({}, 1'000'000, "hi", {}, true, settings).tokens,
              base + AiTokenEstimator::countText("hi") + 7756);
    AiIngestedAttachment image;
    image.bytes = std::vector<std::uint8_t>{1};
    settings.systemPrompt = "be brief";
    // The custom prompt is added to the built-in one. The attached image costs 257, the past
    // message 257 for its image plus 8, and 256 is the fixed part seen above without text.
    EXPECT_EQ(
        estimateNextMessageUsage({image}, 1'000'000, "", {message("user", "", 1)}, false, settings)
            .tokens,
        base + AiTokenEstimator::countText("be brief") + 257 + (257 + 8) + 256);
}

TEST(ChatTokenUsage, OnDeviceHistoryKeepsFourImagesAndDropsTheOldest) {
    LocalAiGenerateRequest request;
    // The request's own images count first: three of the four places are taken, so history gets
    // one, and it goes to the newest message.
    request.images.resize(3);
    request.history = {message("user", "old", 2), message("assistant", "mid", 1),
                       message("user", "new", 1)};
    auto prepared = prepareOnDeviceHistory(request, 100000);
    ASSERT_EQ(prepared.messages.size(), 3u);
    EXPECT_EQ(prepared.messages[2].images.size(), 1u);  // only the newest image stays
    EXPECT_EQ(prepared.messages[1].images.size(), 0u);
    EXPECT_EQ(prepared.messages[0].images.size(), 0u);
    // Dropping images alone sets no status; the text of all three messages is still there.
    EXPECT_FALSE(prepared.status);
    // Five images leave no place for history. The past message has no text either, so it is
    // removed as a whole.
    request.images.resize(5);
    request.history = {message("user", "", 2)};  // nothing left once its images go
    EXPECT_TRUE(prepareOnDeviceHistory(request, 100000).messages.empty());

    request.images.clear();
    request.maxOutputTokens = 0;
    request.history = {message("user", std::string(4000, 'a')), message("user", "recent")};
    // The long message doesn't fit in 600 tokens and the recent one does. Losing a message's text
    // is what sets the status.
    prepared = prepareOnDeviceHistory(request, 600);
    ASSERT_EQ(prepared.messages.size(), 1u);
    EXPECT_EQ(prepared.messages[0].content, "recent");
    EXPECT_EQ(prepared.status,
              "Compacting older chat context to stay within the available window.");
    const auto text = withoutImages(request);
    EXPECT_TRUE(text.images.empty());
}

}  // namespace
}  // namespace kestrova::ai
