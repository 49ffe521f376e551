#include "features/ai/harness/skills/ai_skill_library.h"

#include <algorithm>
#include <map>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/memory/ai_memory_guard.h"
#include "features/ai/harness/skills/ai_skill_messages.h"

namespace kestrova::ai {

AiSkillAdditions skillAdditionsOf(const AiSkill& shipped, const AiStoredSkill& entry) {
    AiSkillAdditions out;
    out.learned = std::string(text::trim(entry.content));
    if (!out.learned.empty() && AiSkillParse::parse(out.learned, shipped.name).skill) {
        out.learned.clear();
    }
    for (const auto& [path, text] : entry.files) {
        if (!shipped.files.contains(path)) {
            out.extras[path] = text;
        }
    }
    return out;
}

AiSkill skillWithAdditions(const AiSkill& shipped, const AiSkillAdditions& additions) {
    if (additions.learned.empty() && additions.extras.empty()) {
        return shipped;
    }
    AiSkill skill = shipped;
    skill.changed = true;
    if (!additions.learned.empty()) {
        skill.content = withLearnedSection(shipped.content, additions.learned);
    }
    for (const auto& [path, text] : additions.extras) {
        skill.files[path] = text;
    }
    return skill;
}

AiSkillLibrary::AiSkillLibrary(BuiltInLoader builtIns, std::shared_ptr<AiSkillStore> store)
    : loader_(std::move(builtIns)), store_(std::move(store)) {}

const std::vector<AiSkill>& AiSkillLibrary::builtIns() {
    if (!builtIns_) {
        builtIns_ = loader_ ? loader_() : std::vector<AiSkill>{};
    }
    return *builtIns_;
}

Task<std::vector<AiSkill>> AiSkillLibrary::loadSkills() {
    std::map<std::string, AiSkill> byName;
    for (const auto& skill : builtIns()) {
        byName[skill.name] = skill;
    }
    const AiStoredSkills stored = co_await store_->load();
    for (const auto& [name, entry] : stored) {
        const auto shipped =
            std::find_if(builtIns().begin(), builtIns().end(),
                         [&name = name](const AiSkill& s) { return s.name == name; });
        if (shipped != builtIns().end()) {
            byName[name] = skillWithAdditions(*shipped, skillAdditionsOf(*shipped, entry));
            continue;
        }
        auto parsed = AiSkillParse::parse(entry.content, name);
        if (parsed.skill) {
            parsed.skill->files = entry.files;
            byName[name] = std::move(*parsed.skill);
        }
    }
    std::vector<AiSkill> skills;
    for (auto& [name, skill] : byName) {
        skills.push_back(std::move(skill));
    }
    std::stable_sort(skills.begin(), skills.end(), [](const AiSkill& a, const AiSkill& b) {
        return a.category != b.category ? a.category < b.category : a.name < b.name;
    });
    co_return skills;
}

Task<std::optional<AiSkill>> AiSkillLibrary::find(std::string name) {
    const std::string wanted = normalizeSkillName(name);
    std::vector<AiSkill> skills = co_await loadSkills();
    for (auto& skill : skills) {
        if (skill.name == wanted) {
            co_return std::move(skill);
        }
    }
    co_return std::nullopt;
}

Task<AiSkillChange> AiSkillLibrary::queued(std::function<Task<AiSkillChange>()> operation) {
    return queue_.run<AiSkillChange>(std::move(operation));
}

Task<AiSkillChange> AiSkillLibrary::create(std::string content, std::string name) {
    auto self = shared_from_this();
    return queued([self, content, name] { return self->createNow(content, name); });
}
Task<AiSkillChange> AiSkillLibrary::edit(std::string content, std::string name) {
    auto self = shared_from_this();
    return queued([self, content, name] { return self->editNow(content, name); });
}
Task<AiSkillChange> AiSkillLibrary::append(std::string name, std::string content) {
    auto self = shared_from_this();
    return queued([self, content, name] { return self->appendNow(name, content); });
}
Task<AiSkillChange> AiSkillLibrary::patch(std::optional<std::string> filePath, std::string name,
                                          std::string newString, std::string oldString,
                                          bool replaceAll) {
    auto self = shared_from_this();
    return queued([=] { return self->patchNow(filePath, name, newString, oldString, replaceAll); });
}
Task<AiSkillChange> AiSkillLibrary::remove(std::string name) {
    auto self = shared_from_this();
    return queued([self, name] { return self->removeNow(name); });
}
Task<AiSkillChange> AiSkillLibrary::writeFile(std::string fileContent, std::string filePath,
                                              std::string name) {
    auto self = shared_from_this();
    return queued([=] { return self->writeFileNow(fileContent, filePath, name); });
}
Task<AiSkillChange> AiSkillLibrary::removeFile(std::string filePath, std::string name) {
    auto self = shared_from_this();
    return queued([=] { return self->removeFileNow(filePath, name); });
}

Task<AiSkillChange> AiSkillLibrary::createNow(std::string content, std::string rawName) {
    const std::string name = normalizeSkillName(rawName);
    if (!AiSkill::matchesNamePattern(name)) {
        co_return refused(
            "The name must be lowercase letters, digits, and hyphens, like "
            "\"weekly-review\".");
    }
    auto pending1 = find(name);
    const std::optional<AiSkill> existing = co_await std::move(pending1);
    if (existing) {
        co_return refused("A skill named \"" + name +
                          "\" already exists. Change it with action \"patch\", or pick another "
                          "name.");
    }
    const auto parsed = AiSkillParse::parse(content, name);
    if (!parsed.skill) {
        co_return refused(parsed.error);
    }
    if (auto blocked = skillGuardRefusal(parsed.skill->content)) {
        co_return refused(*blocked);
    }
    std::string text = parsed.skill->content;
    if (!parsed.skill->version) {
        text = withSkillVersion(text, "1.0.0");
    }
    AiStoredSkills entries = co_await store_->load();
    entries[name] = AiStoredSkill{text, {}};
    auto pending2 = store_->save(std::move(entries));
    co_await std::move(pending2);
    co_return done("Skill \"" + name + "\" was created.");
}

Task<AiSkillChange> AiSkillLibrary::editNow(std::string content, std::string rawName) {
    const std::string name = normalizeSkillName(rawName);
    auto pending3 = find(name);
    const auto skill = co_await std::move(pending3);
    if (!skill) {
        co_return refused(notFoundMessage(name));
    }
    if (skill->builtIn) {
        co_return refused(shippedTextMessage(name));
    }
    const auto parsed = AiSkillParse::parse(content, name);
    if (!parsed.skill) {
        co_return refused(parsed.error);
    }
    if (auto blocked = skillGuardRefusal(parsed.skill->content)) {
        co_return refused(*blocked);
    }
    auto pending4 = saveWritten(*skill, parsed.skill->content, std::nullopt);
    const std::string suffix = co_await std::move(pending4);
    co_return done("Skill \"" + name + "\" was rewritten" + suffix + ".");
}

Task<AiSkillChange> AiSkillLibrary::removeNow(std::string rawName) {
    const std::string name = normalizeSkillName(rawName);
    const bool builtIn = std::any_of(builtIns().begin(), builtIns().end(),
                                     [&](const AiSkill& s) { return s.name == name; });
    AiStoredSkills entries = co_await store_->load();
    if (entries.erase(name) > 0) {
        auto pending5 = store_->save(std::move(entries));
        co_await std::move(pending5);
        co_return done(builtIn ? "What was added to \"" + name +
                                     "\" was removed. Its built-in steps stay."
                               : "Skill \"" + name + "\" was deleted.");
    }
    if (builtIn) {
        co_return refused("\"" + name +
                          "\" is a built-in skill and cannot be deleted. Add to it with action "
                          "\"append\" instead.");
    }
    co_return refused(notFoundMessage(name));
}

Task<std::string> AiSkillLibrary::saveWritten(const AiSkill& current,
                                              std::optional<std::string> content,
                                              std::optional<AiSkillFiles> files) {
    const std::string newText = content.value_or(current.content);
    const AiSkillFiles newFiles = files.value_or(current.files);
    if (newText == current.content && newFiles == current.files) {
        co_return versionSuffix(current.version);
    }
    const auto proposed = AiSkillParse::parse(newText, current.name);
    const std::string version =
        nextSkillVersion(current.version, proposed.skill ? proposed.skill->version : std::nullopt);
    AiStoredSkills entries = co_await store_->load();
    entries[current.name] = AiStoredSkill{withSkillVersion(newText, version), newFiles};
    auto pending6 = store_->save(std::move(entries));
    co_await std::move(pending6);
    co_return versionSuffix(version);
}

Task<std::optional<std::string>> AiSkillLibrary::saveAdditions(const AiSkill& shipped,
                                                               std::string learned,
                                                               AiSkillFiles extras) {
    if (!learned.empty() &&
        text::utf16Length(withLearnedSection(shipped.content, learned)) > kSkillTextLimit) {
        co_return std::string(
            "The skill would be over 100000 characters. Keep what was learned "
            "short.");
    }
    AiStoredSkills entries = co_await store_->load();
    const auto existing = entries.find(shipped.name);
    if (learned.empty() && extras.empty()) {
        if (existing != entries.end()) {
            entries.erase(existing);
            auto pending7 = store_->save(std::move(entries));
            co_await std::move(pending7);
        }
        co_return std::nullopt;
    }
    const AiStoredSkill wanted{learned, extras};
    if (existing == entries.end() || !(existing->second == wanted)) {
        entries[shipped.name] = wanted;
        auto pending8 = store_->save(std::move(entries));
        co_await std::move(pending8);
    }
    co_return std::nullopt;
}

}  // namespace kestrova::ai
