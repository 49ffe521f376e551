// The memory and skill library of the normal side over an in-memory database, made apart from
// the harness's headers (the review tracker's header clashes with them).
#pragma once

#include <memory>

namespace kestrova::ai {
class AiAgentMemory;
class AiSkillLibrary;
}  // namespace kestrova::ai

namespace kestrova::ai::testing {

struct SideObjects {
    std::shared_ptr<AiAgentMemory> memory;
    std::shared_ptr<AiSkillLibrary> skills;
    std::shared_ptr<void> keep;
};
SideObjects normalSideObjects();
void rememberUserFact(AiAgentMemory& memory, const char* fact);

}  // namespace kestrova::ai::testing
