// The long-term memory and the skill catalogue of one sensitive side, as the harness of a reply
// reads them.
#pragma once

#include <memory>

#include "features/ai/harness/memory/ai_agent_memory.h"
#include "features/ai/harness/run/ai_harness.h"
#include "features/ai/harness/skills/ai_skill_library.h"

namespace kestrova::ai {

class AiChatMemorySource final : public AiHarnessMemorySource {
  public:
    explicit AiChatMemorySource(std::shared_ptr<AiAgentMemory> memory)
        : memory_(std::move(memory)) {}
    Task<AiHarnessMemory> snapshot(std::optional<std::string> conversationId) override;

  private:
    std::shared_ptr<AiAgentMemory> memory_;
};

class AiChatSkillSource final : public AiHarnessSkillSource {
  public:
    explicit AiChatSkillSource(std::shared_ptr<AiSkillLibrary> library)
        : library_(std::move(library)) {}
    Task<std::vector<AiHarnessSteps::CatalogueSkill>> loadSkills() override;

  private:
    std::shared_ptr<AiSkillLibrary> library_;
};

}  // namespace kestrova::ai
