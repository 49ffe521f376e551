// The relay dialog's text says where chats run in this build: on the device, and through the
// relay only while cloud AI is turned on.
#include <gtest/gtest.h>

#include "features/ai/chat/services/ai_relay_info.h"

namespace kestrova::ai {
namespace {

std::string joined(bool cloudAiOn, bool ownServer = false) {
    std::string all;
    for (const auto& paragraph : aiRelayInfoParagraphs(cloudAiOn, ownServer)) {
        all += paragraph + "\n";
    }
    return all;
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

TEST(AiRelayInfo, SaysWhereChatsRunWithCloudAiOffAndOn) {
    const std::string off = joined(false);
    const std::string on = joined(true);
    EXPECT_EQ(aiRelayInfoParagraphs(false).size(), 3u);
    EXPECT_TRUE(has(off, "runs on this device"));
    EXPECT_TRUE(has(off, "Cloud AI is turned off"));
    EXPECT_FALSE(has(off, "go through the Kestrova AI relay"));
    EXPECT_TRUE(has(on, "go through the Kestrova AI relay"));
    EXPECT_TRUE(has(on, "processed only on this device"));
    for (const auto& text : {off, on}) {
        // The old claim that no relay path exists is false in a build with cloud AI.
        EXPECT_FALSE(has(text, "no provider relay path"));
        EXPECT_TRUE(has(text, "stored locally in the app database"));
        EXPECT_FALSE(has(text, "Ollama"));
    }
    // An Ollama endpoint is named only when one is set.
    for (const bool cloud : {false, true}) {
        EXPECT_TRUE(has(joined(cloud, true), "your own Ollama server are sent to that server"));
        EXPECT_EQ(aiRelayInfoParagraphs(cloud, true).size(), 4u);
    }
}

}  // namespace
}  // namespace kestrova::ai
