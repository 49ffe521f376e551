/*
 * Gathers skills and memory entries from the normal and sensitive sides into one set of contents,
 * and deletes single items from a chosen side. Sensitive content is included only while the source
 * says it is shown. Loading lets exceptions through, while the two delete functions turn them into
 * false.
 */
#include "features/ai/harness/skills/ai_skills_and_memory.h"

namespace kestrova::ai {

// The changed flag is looked at for built-in skills only; a skill that is not built in counts as
// written whatever the flag says.
AiSkillOrigin skillOrigin(const AiSkill& skill) {
    if (!skill.builtIn) {
        return AiSkillOrigin::written;
    }
    return skill.changed ? AiSkillOrigin::changedBuiltIn : AiSkillOrigin::builtIn;
}

std::string_view skillOriginLabel(AiSkillOrigin origin) {
    switch (origin) {
        case AiSkillOrigin::written:
            return "Written by the AI.";
        case AiSkillOrigin::builtIn:
            return "Built into Kestrova.";
        // Leaves the switch for the last return, which also gives a value outside the listed ones
        // a label.
        case AiSkillOrigin::changedBuiltIn:
            break;
    }
    return "Built into Kestrova, with what the AI learned added.";
}

Task<AiSkillsAndMemoryContents> loadSkillsAndMemory(AiSkillsAndMemorySource source) {
    // A missing callback counts as not shown. The answer is read once, so the skills and the
    // memory sections agree even if the setting changes during the waits.
    const bool shown = source.sensitiveNotesShown && source.sensitiveNotesShown();
    AiSkillsAndMemoryContents contents;
    // Loaded even when the sensitive list is shown, because the comparison below needs the normal
    // names.
    const std::vector<AiSkill> normal = co_await source.normalSkills->loadSkills();
    if (shown) {
        contents.skills = co_await source.sensitiveSkills->loadSkills();
    } else {
        contents.skills = normal;
    }
    auto pending1 = source.normalMemory->entries(AiMemoryTarget::user);
    contents.user = co_await std::move(pending1);
    auto pending2 = source.normalMemory->entries(AiMemoryTarget::memory);
    contents.memory = co_await std::move(pending2);
    if (shown) {
        auto pending3 = source.sensitiveMemory->entries(AiMemoryTarget::sensitive);
        contents.sensitive = co_await std::move(pending3);
    }
    // Names the normal side lacks are marked as sensitive only: normal {a, b} and sensitive {a, b,
    // c} give {c}. When sensitive notes are hidden both lists are the same, so the set stays
    // empty.
    std::set<std::string> normalNames;
    for (const auto& skill : normal) {
        normalNames.insert(skill.name);
    }
    for (const auto& skill : contents.skills) {
        if (!normalNames.contains(skill.name)) {
            contents.sensitiveOnly.insert(skill.name);
        }
    }
    co_return contents;
}

Task<bool> deleteMemoryEntry(AiSkillsAndMemorySource source, AiMemoryTarget target,
                             std::string entry) {
    // The target alone picks the memory, so a sensitive entry is removed through the sensitive
    // side.
    auto memory =
        target == AiMemoryTarget::sensitive ? source.sensitiveMemory : source.normalMemory;
    try {
        auto pending4 = memory->removeEntry(target, entry);
        co_await std::move(pending4);
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}

Task<bool> deleteSkillOnSide(AiSkillsAndMemorySource source, SensitiveSide side, std::string name) {
    auto library = side == SensitiveSide::sensitive ? source.sensitiveSkills : source.normalSkills;
    try {
        auto pending5 = library->remove(name);
        const AiSkillChange change = co_await std::move(pending5);
        // False covers both a rejection by the library and, below, an exception; the reason is not
        // passed on.
        co_return change.ok;
    } catch (const std::exception&) {
        co_return false;
    }
}

// No entries means no note. Otherwise a size of 120 with a limit of 2000 would read "120 of 2000
// characters".
std::optional<std::string> memorySectionNote(AiMemoryTarget target,
                                             const std::vector<std::string>& entries) {
    if (entries.empty()) {
        return std::nullopt;
    }
    return std::to_string(memoryEntriesSize(entries)) + " of " +
           std::to_string(memoryTargetLimit(target)) + " characters";
}

}  // namespace kestrova::ai
