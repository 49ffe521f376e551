// The memory and skills of a side as a reply's harness reads them.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/chat/services/ai_chat_harness_factory.h"
#include "features/ai/chat/services/ai_chat_harness_sources.h"
#include "harness_sources_support.h"

namespace kestrova::ai::testing {
namespace {

TEST(HarnessSources, MemoryAndSkillsOfOneSide) {
    SideObjects side = normalSideObjects();
    // Written through the memory itself and read back through the source below, so the fact makes
    // the whole trip. It must show up in the full prompt text and in the compact block alike.
    rememberUserFact(*side.memory, "Prefers tea");
    AiChatMemorySource memory(side.memory);
    const AiHarnessMemory seen = runUntilComplete(memory.snapshot("conv-1"));
    EXPECT_NE(seen.promptText.find("Prefers tea"), std::string::npos);
    EXPECT_NE(seen.compactBlock.find("Prefers tea"), std::string::npos);

    AiChatSkillSource skills(side.skills);
    const auto catalogue = runUntilComplete(skills.loadSkills());
    // The side's database is new and has no skills of the user's own. The assertion also guards
    // the indexing that follows.
    ASSERT_EQ(catalogue.size(), 2u);  // the shipped ones
    EXPECT_TRUE(catalogue[0].builtIn);
    EXPECT_FALSE(catalogue[0].skill.content.empty());
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

TEST(HarnessSources, AppHarnessPartsOfATurn) {
    SideObjects side = normalSideObjects();
    // The notes get a database of their own; the memory and skills live in the one held by the
    // side.
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    {
        AiChatHarnessServices services;
        services.database = database;
        // The side asked for is ignored and the normal one always given. The capture is by
        // reference, so the services must stay within this test.
        services.memory = [&](bool) { return side.memory; };
        services.skills = [&](bool) { return side.skills; };
        services.foodNutrition = [] { return true; };
        AiChatHarnessRequest request;
        request.conversationId = "conv-1";
        request.tier = AiHarnessTier::standard;
        const AiChatHarnessParts parts = chatHarnessParts(services, request);
        ASSERT_TRUE(parts.dependencies.notes);
        // The notes and the tool handlers must be one object seen through two interfaces. The cast
        // crosses from one to the other, and comparing addresses would expose two separate
        // objects.
        EXPECT_EQ(parts.dependencies.notes.get(),
                  dynamic_cast<AiHarnessNotes*>(parts.dependencies.toolHandlers.get()));
        ASSERT_TRUE(parts.dependencies.memory && parts.dependencies.skills);
        EXPECT_TRUE(parts.dependencies.foodNutrition);
        // No source was cited: the provider state stays as it was.
        EXPECT_EQ(parts.citeProviderState(std::string("{}")), "{}");

        AiChatSkillHandlers handlers(side.skills);
        const Json listed = runUntilComplete(handlers.run("skills_list", Json::object(), {}));
        EXPECT_NE(listed.dump().find("smart"), std::string::npos) << listed.dump();
        // A tool that is not one of the skill tools has to be answered with a refusal in the
        // result, not with an exception.
        const Json refused = runUntilComplete(handlers.run("memory", Json::object(), {}));
        EXPECT_EQ(refused.at("ok"), false);
    }
    // The block has ended by now, so the parts and handlers that used the database are gone before
    // it closes.
    runUntilComplete(database->close());
}

}  // namespace
}  // namespace kestrova::ai::testing
