/*
 * Adapts the agent memory and the skill library to the source interfaces the harness reads. Each
 * method awaits the underlying store and repackages the result in the harness's own types.
 */
#include "features/ai/chat/services/ai_chat_harness_sources.h"

namespace kestrova::ai {

Task<AiHarnessMemory> AiChatMemorySource::snapshot(std::optional<std::string> conversationId) {
    // The local shared pointer lives in the coroutine frame, so the memory outlives the suspension
    // even if this source is destroyed meanwhile.
    const auto memory = memory_;
    auto pending = memory->snapshot(std::move(conversationId));
    const AiMemorySnapshot snapshot = co_await std::move(pending);
    co_return AiHarnessMemory{snapshot.compactPromptText(), snapshot.promptText(),
                              snapshot.toJson()};
}

Task<std::vector<AiHarnessSteps::CatalogueSkill>> AiChatSkillSource::loadSkills() {
    const auto library = library_;
    auto pending = library->loadSkills();
    const std::vector<AiSkill> skills = co_await std::move(pending);
    // Holds one entry per loaded skill, in the library's order.
    std::vector<AiHarnessSteps::CatalogueSkill> catalogue;
    catalogue.reserve(skills.size());
    for (const auto& skill : skills) {
        catalogue.push_back(
            {AiPromptSkill{skill.name, skill.category, skill.description, skill.content},
             skill.builtIn});
    }
    co_return catalogue;
}

}  // namespace kestrova::ai
