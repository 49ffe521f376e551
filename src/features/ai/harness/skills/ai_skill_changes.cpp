// The skill library's changes to existing skills: append, patch, write_file and remove_file.
#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/memory/ai_memory_guard.h"
#include "features/ai/harness/skills/ai_skill_library.h"
#include "features/ai/harness/skills/ai_skill_messages.h"

namespace kestrova::ai {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

std::size_t countOf(std::string_view target, std::string_view pattern) {
    std::size_t count = 0;
    for (std::size_t at = target.find(pattern); !pattern.empty() && at != std::string_view::npos;
         at = target.find(pattern, at + pattern.size())) {
        ++count;
    }
    return count;
}

// The text to replace: the old string itself, or the run of target lines equal to its lines
// once both are trimmed. None when it is not found.
std::optional<std::string> locate(const std::string& target, const std::string& oldString) {
    if (target.empty()) {
        return std::nullopt;
    }
    if (target.find(oldString) != std::string::npos) {
        return oldString;
    }
    const auto wanted = linesOf(text::trim(oldString));
    const auto lines = linesOf(target);
    for (std::size_t i = 0; i + wanted.size() <= lines.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < wanted.size() && same; ++k) {
            same = text::trim(lines[i + k]) == text::trim(wanted[k]);
        }
        if (same) {
            std::string run;
            for (std::size_t k = 0; k < wanted.size(); ++k) {
                run += lines[i + k] + (k + 1 < wanted.size() ? "\n" : "");
            }
            return run;
        }
    }
    return std::nullopt;
}

std::string replaced(const std::string& target, const std::string& pattern,
                     const std::string& replacement, bool all) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = target.find(pattern); at != std::string::npos;
         at = target.find(pattern, from)) {
        out += target.substr(from, at - from) + replacement;
        from = at + pattern.size();
        if (!all) {
            break;
        }
    }
    return out + target.substr(from);
}

struct PatchOutcome {
    std::optional<std::string> refusal;
    std::string text;
    std::size_t count = 0;
};

PatchOutcome patchText(const std::string& target, const std::string& label,
                       const std::string& oldString, const std::string& newString, bool all) {
    const auto pattern = locate(target, oldString);
    if (!pattern) {
        return {"old_string was not found in \"" + label +
                    "\". Load it with skill_view and copy the text exactly.",
                "", 0};
    }
    const std::size_t n = countOf(target, *pattern);
    if (n >= 2 && !all) {
        return {"old_string appears " + std::to_string(n) + " times in \"" + label +
                    "\". Include more of the surrounding text, or set replace_all to true.",
                "", 0};
    }
    return {std::nullopt, replaced(target, *pattern, newString, all), all ? n : 1};
}

std::string patchedMessage(const std::string& label, std::size_t n, const std::string& suffix) {
    return "Skill \"" + label + "\" was patched (" + std::to_string(n) +
           (n == 1 ? " replacement)" : " replacements)") + suffix + ".";
}

const AiSkill* shippedOf(const std::vector<AiSkill>& builtIns, const std::string& name) {
    const auto it = std::find_if(builtIns.begin(), builtIns.end(),
                                 [&](const AiSkill& s) { return s.name == name; });
    return it == builtIns.end() ? nullptr : &*it;
}

}  // namespace

Task<AiSkillChange> AiSkillLibrary::appendNow(std::string rawName, std::string content) {
    const std::string name = normalizeSkillName(rawName);
    auto pending1 = find(name);
    const auto skill = co_await std::move(pending1);
    if (!skill) {
        co_return refused(notFoundMessage(name));
    }
    const std::string addition(text::trim(content));
    if (addition.empty()) {
        co_return refused("Give content: the text to add to the skill.");
    }
    if (auto blocked = skillGuardRefusal(addition)) {
        co_return refused(*blocked);
    }
    if (const AiSkill* shipped = shippedOf(builtIns(), name)) {
        AiStoredSkills stored = co_await store_->load();
        auto additions = skillAdditionsOf(*shipped, stored[name]);
        additions.learned =
            additions.learned.empty() ? addition : additions.learned + "\n" + addition;
        auto saving1 = saveAdditions(*shipped, additions.learned, additions.extras);
        if (auto refusal = co_await std::move(saving1)) {
            co_return refused(*refusal);
        }
        co_return done("Added to the \"Learned here\" section of \"" + name + "\".");
    }
    const std::string text =
        std::string(text::trimRight(skill->content)) + "\n\n" + addition + "\n";
    const auto parsed = AiSkillParse::parse(text, name);
    if (!parsed.skill) {
        co_return refused("The text would break the skill: " + parsed.error);
    }
    auto pending2 = saveWritten(*skill, parsed.skill->content, std::nullopt);
    const std::string suffix = co_await std::move(pending2);
    co_return done("Added to skill \"" + name + "\"" + suffix + ".");
}

Task<AiSkillChange> AiSkillLibrary::patchNow(std::optional<std::string> filePath,
                                             std::string rawName, std::string newString,
                                             std::string oldString, bool all) {
    const std::string name = normalizeSkillName(rawName);
    auto pending3 = find(name);
    const auto skill = co_await std::move(pending3);
    if (!skill) {
        co_return refused(notFoundMessage(name));
    }
    if (text::trim(oldString).empty()) {
        co_return refused("Give old_string: the exact text in the skill to replace.");
    }
    if (auto blocked = skillGuardRefusal(newString)) {
        co_return refused(*blocked);
    }
    const std::string path(text::trim(filePath.value_or("")));
    const bool onFile = !path.empty() && path != "SKILL.md";
    const std::string label = onFile ? name + "/" + path : name;
    if (const AiSkill* shipped = shippedOf(builtIns(), name)) {
        if (onFile && shipped->files.contains(path)) {
            co_return refused(shippedTextMessage(name, path));
        }
        AiStoredSkills stored = co_await store_->load();
        auto additions = skillAdditionsOf(*shipped, stored[name]);
        if (onFile && !additions.extras.contains(path)) {
            co_return refused(noSuchFileMessage(name, path, skill->files));
        }
        const std::string target = onFile ? additions.extras[path] : additions.learned;
        auto outcome = patchText(target, label, oldString, newString, all);
        if (outcome.refusal && !onFile && !locate(target, oldString) &&
            locate(skill->content, oldString)) {
            co_return refused(shippedTextMessage(name));
        }
        if (outcome.refusal) {
            co_return refused(*outcome.refusal);
        }
        if (onFile) {
            if (text::utf16Length(outcome.text) > kSkillTextLimit) {
                co_return refused("The file would be over 100000 characters.");
            }
            additions.extras[path] = outcome.text;
        } else {
            additions.learned = std::string(text::trim(outcome.text));
        }
        auto saving2 = saveAdditions(*shipped, additions.learned, additions.extras);
        if (auto refusal = co_await std::move(saving2)) {
            co_return refused(*refusal);
        }
        co_return done(patchedMessage(label, outcome.count, ""));
    }
    if (onFile && !skill->files.contains(path)) {
        co_return refused(noSuchFileMessage(name, path, skill->files));
    }
    const std::string target = onFile ? skill->files.at(path) : skill->content;
    const auto outcome = patchText(target, label, oldString, newString, all);
    if (outcome.refusal) {
        co_return refused(*outcome.refusal);
    }
    std::string suffix;
    if (onFile) {
        if (text::utf16Length(outcome.text) > kSkillTextLimit) {
            co_return refused("The file would be over 100000 characters.");
        }
        AiSkillFiles files = skill->files;
        files[path] = outcome.text;
        auto pending4 = saveWritten(*skill, std::nullopt, files);
        suffix = co_await std::move(pending4);
    } else {
        const auto parsed = AiSkillParse::parse(outcome.text, name);
        if (!parsed.skill) {
            co_return refused("The patch would break the skill: " + parsed.error);
        }
        auto pending5 = saveWritten(*skill, parsed.skill->content, std::nullopt);
        suffix = co_await std::move(pending5);
    }
    co_return done(patchedMessage(label, outcome.count, suffix));
}

Task<AiSkillChange> AiSkillLibrary::writeFileNow(std::string fileContent, std::string rawPath,
                                                 std::string rawName) {
    const std::string name = normalizeSkillName(rawName);
    auto pending6 = find(name);
    const auto skill = co_await std::move(pending6);
    if (!skill) {
        co_return refused(notFoundMessage(name));
    }
    const std::string path(text::trim(rawPath));
    if (auto error = supportFilePathError(path)) {
        co_return refused(*error);
    }
    const std::size_t length = text::utf16Length(fileContent);
    if (length > kSkillTextLimit) {
        co_return refused("The file is " + std::to_string(length) +
                          " characters. The limit is 100000.");
    }
    if (auto blocked = skillGuardRefusal(fileContent)) {
        co_return refused(*blocked);
    }
    const std::string message = "File \"" + path + "\" was written to skill \"" + name + "\"";
    if (const AiSkill* shipped = shippedOf(builtIns(), name)) {
        if (shipped->files.contains(path)) {
            co_return refused(shippedTextMessage(name, path));
        }
        AiStoredSkills stored = co_await store_->load();
        auto additions = skillAdditionsOf(*shipped, stored[name]);
        additions.extras[path] = fileContent;
        auto saving3 = saveAdditions(*shipped, additions.learned, additions.extras);
        if (auto refusal = co_await std::move(saving3)) {
            co_return refused(*refusal);
        }
        co_return done(message + ".");
    }
    AiSkillFiles files = skill->files;
    files[path] = fileContent;
    auto pending7 = saveWritten(*skill, std::nullopt, files);
    const std::string suffix = co_await std::move(pending7);
    co_return done(message + suffix + ".");
}

Task<AiSkillChange> AiSkillLibrary::removeFileNow(std::string rawPath, std::string rawName) {
    const std::string name = normalizeSkillName(rawName);
    auto pending8 = find(name);
    const auto skill = co_await std::move(pending8);
    if (!skill) {
        co_return refused(notFoundMessage(name));
    }
    const std::string path(text::trim(rawPath));
    if (!skill->files.contains(path)) {
        co_return refused(noSuchFileMessage(name, path, skill->files));
    }
    const std::string message = "File \"" + path + "\" was removed from skill \"" + name + "\"";
    if (const AiSkill* shipped = shippedOf(builtIns(), name)) {
        if (shipped->files.contains(path)) {
            co_return refused(shippedTextMessage(name, path));
        }
        AiStoredSkills stored = co_await store_->load();
        auto additions = skillAdditionsOf(*shipped, stored[name]);
        additions.extras.erase(path);
        auto saving4 = saveAdditions(*shipped, additions.learned, additions.extras);
        if (auto refusal = co_await std::move(saving4)) {
            co_return refused(*refusal);
        }
        co_return done(message + ".");
    }
    AiSkillFiles files = skill->files;
    files.erase(path);
    auto pending9 = saveWritten(*skill, std::nullopt, files);
    const std::string suffix = co_await std::move(pending9);
    co_return done(message + suffix + ".");
}

}  // namespace kestrova::ai
