// The skills that ship with the app: every "assets/ai_skills/<name>/SKILL.md" of the asset
// bundle with its support files. A shipped text that does not parse is skipped with a
// diagnostic line.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/skills/ai_skill.h"

namespace kestrova::ai {

// The application's assets by key ("assets/…").
struct AiAssetBundle {
    std::function<std::vector<std::string>()> keys;
    std::function<std::optional<std::string>(const std::string&)> read;

    // The files under `assetsRoot` (the bundle's assets folder), keyed "assets/<relative path>".
    static AiAssetBundle fromDirectory(std::filesystem::path assetsRoot);
};

struct AiBuiltInSkills {
    static std::vector<AiSkill> load(
        const AiAssetBundle& bundle,
        const std::function<void(const std::string&)>& diagnostic = nullptr);
};

}  // namespace kestrova::ai
