// What the skills and memory view shows and does, without widgets: one load of both sides'
// memory and skills (the sensitive parts only while sensitive notes are shown), the origin of a
// skill, the deletions, and the view's texts.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/memory/ai_agent_memory.h"
#include "features/ai/harness/skills/ai_skill_library.h"

namespace kestrova::ai {

// The memory and skills of both sides, as the app-wide container holds them.
struct AiSkillsAndMemorySource {
    std::function<bool()> sensitiveNotesShown;
    std::shared_ptr<AiAgentMemory> normalMemory;
    std::shared_ptr<AiAgentMemory> sensitiveMemory;
    std::shared_ptr<AiSkillLibrary> normalSkills;
    std::shared_ptr<AiSkillLibrary> sensitiveSkills;
};

struct AiSkillsAndMemoryContents {
    std::vector<std::string> user;
    std::vector<std::string> memory;
    std::vector<AiSkill> skills;
    std::optional<std::vector<std::string>> sensitive;  // none while sensitive notes are hidden
    std::set<std::string> sensitiveOnly;
};

enum class AiSkillOrigin { written, builtIn, changedBuiltIn };
AiSkillOrigin skillOrigin(const AiSkill& skill);
std::string_view skillOriginLabel(AiSkillOrigin origin);

Task<AiSkillsAndMemoryContents> loadSkillsAndMemory(AiSkillsAndMemorySource source);
// False when the removal failed (an error or a refusal); finding nothing is not a failure.
Task<bool> deleteMemoryEntry(AiSkillsAndMemorySource source, AiMemoryTarget target,
                             std::string entry);
// Deletes a written skill or resets a changed built-in one on the given side.
Task<bool> deleteSkillOnSide(AiSkillsAndMemorySource source, SensitiveSide side, std::string name);

// "<used> of <limit> characters", or none for a target without entries.
std::optional<std::string> memorySectionNote(AiMemoryTarget target,
                                             const std::vector<std::string>& entries);

}  // namespace kestrova::ai
