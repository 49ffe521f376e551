// Skill libraries of both sides over a private in-memory database, with one built-in skill
// ("tidy-notes", with a shipped reference file) from a bundle held in memory.
#pragma once

#include <map>

#include "features/ai/harness/skills/ai_built_in_skills.h"
#include "features/ai/harness/skills/ai_skill_library.h"
#include "memory_fixture.h"

namespace kestrova::ai::testing {

// The extra text goes in as it is, directly before the closing "---", so each line in it must end
// with a newline, as in "version: 2\n". The body follows unchanged, which lets tests pass a blank
// one.
inline std::string skillText(const std::string& name, const std::string& extra = "",
                             const std::string& body = "1. Do the thing.") {
    return "---\nname: " + name + "\ndescription: Use when testing.\n" + extra + "---\n" + body;
}

// Takes over the database, ports and switches of MemoryTest, so skills and memory are tested under
// the same side rules.
class SkillTest : public MemoryTest {
  protected:
    // Besides the good skill there is one without frontmatter, which must be skipped with a
    // diagnostic, and one file outside ai_skills, which must not be looked at.
    std::map<std::string, std::string> assets = {
        {"assets/ai_skills/tidy-notes/SKILL.md",
         skillText("tidy-notes", "", "## Procedure\n1. Merge duplicates.\n2. Add a title.")},
        {"assets/ai_skills/tidy-notes/references/style.md", "Short titles."},
        {"assets/ai_skills/broken/SKILL.md", "no frontmatter"},
        {"assets/other/readme.md", "ignored"},
    };
    AiAssetBundle bundle() {
        AiAssetBundle b;
        // Both functions read the assets map through this when called, so the bundle must not
        // outlive the fixture.
        b.keys = [this] {
            std::vector<std::string> keys;
            for (const auto& [key, text] : assets)
                keys.push_back(key);
            return keys;
        };
        b.read = [this](const std::string& key) -> std::optional<std::string> {
            const auto it = assets.find(key);
            return it == assets.end() ? std::nullopt : std::optional(it->second);
        };
        return b;
    }
    std::shared_ptr<AiSkillLibrary> libraryOf(SensitiveSide side) {
        // Load messages go to the same diagnostics list as those of the store's ports.
        auto loader = [this] {
            return AiBuiltInSkills::load(
                bundle(), [this](const std::string& l) { diagnostics.push_back(l); });
        };
        return std::make_shared<AiSkillLibrary>(
            loader, std::make_shared<AiDatabaseSkillStore>(db, side, ports()));
    }
    AiSkillChange run(Task<AiSkillChange> task) { return wait(std::move(task)); }
    // Empty when no readable skill has that name. The result is a value, so look the skill up
    // again after a change.
    std::optional<AiSkill> find(AiSkillLibrary& library, const std::string& name) {
        return wait(library.find(name));
    }
};

}  // namespace kestrova::ai::testing
