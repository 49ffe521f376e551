// A skill: a written procedure the assistant follows for one kind of task, as a SKILL.md text
// (a short frontmatter, then the steps) with optional support files. This file holds the value,
// the SKILL.md parser, the version rules and the support-file path rules.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ai {

using AiSkillFiles = std::map<std::string, std::string>;

inline constexpr std::size_t kSkillTextLimit = 100000;

struct AiSkill {
    std::string name;
    std::string description;
    std::string content;
    std::string category = "notes";
    std::optional<std::string> version;
    bool builtIn = false;
    bool changed = false;
    AiSkillFiles files;

    // "^[a-z0-9][a-z0-9._-]{0,63}$"; categories follow it too.
    static bool matchesNamePattern(std::string_view name);
};

// Either a skill or a message for the model, never both.
struct AiSkillParse {
    std::optional<AiSkill> skill;
    std::string error;

    static AiSkillParse parse(std::string_view text,
                              std::optional<std::string_view> expectedName = std::nullopt,
                              bool builtIn = false);
};

struct AiSkillChange {
    bool ok = false;
    std::string message;
};

// Trimmed, lower-cased, one leading "/" removed.
std::string normalizeSkillName(std::string_view name);

// Three numbers from "v1.2.3", "1.2" or "2"; none for anything else.
std::optional<std::array<std::int64_t, 3>> readSkillVersion(std::string_view text);
std::string skillVersionText(const std::array<std::int64_t, 3>& version);
// The version a written skill is saved with: the new text's version when it is greater than the
// current one, else the current one (1.0.0 when unreadable) with its patch number raised.
std::string nextSkillVersion(const std::optional<std::string>& current,
                             const std::optional<std::string>& proposed);
// The text with exactly one frontmatter version line holding `version`.
std::string withSkillVersion(std::string_view content, std::string_view version);

// The refusal for a support-file path, or none when it is valid.
std::optional<std::string> supportFilePathError(std::string_view path);

// A built-in skill's shipped text with its "Learned here" section.
std::string withLearnedSection(std::string_view shipped, std::string_view learned);

}  // namespace kestrova::ai
