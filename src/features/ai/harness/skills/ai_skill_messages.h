// The messages the skill library's change operations share.
#pragma once

#include <optional>
#include <string>

#include "features/ai/harness/skills/ai_skill.h"

namespace kestrova::ai {

// The false flag makes skill_manage answer with the code "skill_rejected" and this text, and skip
// its onManage callback.
inline AiSkillChange refused(std::string message) {
    return AiSkillChange{false, std::move(message)};
}
inline AiSkillChange done(std::string message) {
    return AiSkillChange{true, std::move(message)};
}

inline std::string notFoundMessage(const std::string& name) {
    return "There is no skill named \"" + name + "\". Use skills_list to see the skills.";
}

// Without a file the message speaks of the skill's own steps; with one it names that support file.
// Both point the model to "append" and "patch", which change the learned text and leave the
// shipped text alone.
inline std::string shippedTextMessage(const std::string& name,
                                      const std::optional<std::string>& file = std::nullopt) {
    return "\"" + name + "\" is a built-in skill. " +
           (file ? "Its file \"" + *file + "\"" : std::string("Its shipped steps")) +
           " cannot be changed. Add what you learned with action \"append\": it goes under "
           "\"Learned here\", which overrides the steps above it. What was added there before can "
           "be changed with action \"patch\".";
}

// Lists the paths that do exist, so the model can correct its next call: files a.md and b.md end
// the message with "Its files: a.md, b.md."
inline std::string noSuchFileMessage(const std::string& name, const std::string& path,
                                     const AiSkillFiles& files) {
    std::string out = "\"" + name + "\" has no file \"" + path + "\". ";
    if (files.empty()) {
        return out + "It has no support files.";
    }
    out += "Its files: ";
    bool first = true;
    for (const auto& [file, text] : files) {  // std::map: sorted
        out += (first ? "" : ", ") + file;
        first = false;
    }
    return out + ".";
}

// Empty without a version, so a caller can append the result unconditionally; "1.2" gives ", now
// version 1.2".
inline std::string versionSuffix(const std::optional<std::string>& version) {
    return version ? ", now version " + *version : std::string();
}

}  // namespace kestrova::ai
