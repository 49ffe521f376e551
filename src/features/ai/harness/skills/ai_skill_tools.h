// The functions through which the model lists, reads and changes skills: "skills_list",
// "skill_view" and (in background reviews only) "skill_manage", bound to one library.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/ai/harness/skills/ai_skill_library.h"
#include "features/ai/harness/tools/ai_function_registry.h"

namespace kestrova::ai {

struct AiSkillToolOptions {
    bool manage = true;
    // After a successful skill_manage: the action as given and the normalised name.
    std::function<void(const std::string&, const std::string&)> onManage;
    // Each time skill_view returns a skill's own text.
    std::function<void(const std::string&)> onView;
};

struct AiSkillTools {
    static std::vector<AiFunctionEntry> functions(std::shared_ptr<AiSkillLibrary> library,
                                                  AiSkillToolOptions options = {});

    static Task<Json> list(std::shared_ptr<AiSkillLibrary> library);
    static Task<Json> view(std::shared_ptr<AiSkillLibrary> library, Json arguments,
                           std::function<void(const std::string&)> onView);
    static Task<Json> manage(std::shared_ptr<AiSkillLibrary> library, Json arguments,
                             std::function<void(const std::string&, const std::string&)> onManage);
};

// Up to three catalogue names that share a word with `name` (or contain it), best first.
std::vector<std::string> similarSkillNames(const std::string& name,
                                           const std::vector<AiSkill>& catalogue);

}  // namespace kestrova::ai
