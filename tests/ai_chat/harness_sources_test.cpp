// The memory and skills of a side as a reply's harness reads them.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "features/ai/chat/services/ai_chat_harness_sources.h"
#include "harness_sources_support.h"

namespace kestrova::ai::testing {
namespace {

TEST(HarnessSources, MemoryAndSkillsOfOneSide) {
    SideObjects side = normalSideObjects();
    rememberUserFact(*side.memory, "Prefers tea");
    AiChatMemorySource memory(side.memory);
    const AiHarnessMemory seen = runUntilComplete(memory.snapshot("conv-1"));
    EXPECT_NE(seen.promptText.find("Prefers tea"), std::string::npos);
    EXPECT_NE(seen.compactBlock.find("Prefers tea"), std::string::npos);

    AiChatSkillSource skills(side.skills);
    const auto catalogue = runUntilComplete(skills.loadSkills());
    ASSERT_EQ(catalogue.size(), 2u);  // the shipped ones
    EXPECT_TRUE(catalogue[0].builtIn);
    EXPECT_FALSE(catalogue[0].skill.content.empty());
}

}  // namespace
}  // namespace kestrova::ai::testing
