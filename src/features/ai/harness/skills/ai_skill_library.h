// The skill catalogue of one side: built-in skills (with what was learned added under "Learned
// here") merged with the skills the assistant wrote, and the seven change operations the skill
// tools offer the model. Changes wait their turn in the library's own queue; each reads the
// side's stored entries, changes one and hands the whole set back to the store. Text the model
// writes passes the memory guard first. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/memory/ai_serial_queue.h"
#include "features/ai/harness/skills/ai_skill_store.h"

namespace kestrova::ai {

class AiSkillLibrary : public std::enable_shared_from_this<AiSkillLibrary> {
  public:
    using BuiltInLoader = std::function<std::vector<AiSkill>()>;

    AiSkillLibrary(BuiltInLoader builtIns, std::shared_ptr<AiSkillStore> store);

    // Sorted by category, then name. Not queued.
    Task<std::vector<AiSkill>> loadSkills();
    Task<std::optional<AiSkill>> find(std::string name);

    Task<AiSkillChange> create(std::string content, std::string name);
    Task<AiSkillChange> edit(std::string content, std::string name);
    Task<AiSkillChange> append(std::string name, std::string content);
    Task<AiSkillChange> patch(std::optional<std::string> filePath, std::string name,
                              std::string newString, std::string oldString, bool replaceAll);
    Task<AiSkillChange> remove(std::string name);  // the tools' "delete"
    Task<AiSkillChange> writeFile(std::string fileContent, std::string filePath, std::string name);
    Task<AiSkillChange> removeFile(std::string filePath, std::string name);

    const std::vector<AiSkill>& builtIns();
    AiSkillStore& store() { return *store_; }

  private:
    Task<AiSkillChange> queued(std::function<Task<AiSkillChange>()> operation);
    Task<AiSkillChange> createNow(std::string content, std::string name);
    Task<AiSkillChange> editNow(std::string content, std::string name);
    Task<AiSkillChange> appendNow(std::string name, std::string content);
    Task<AiSkillChange> patchNow(std::optional<std::string> filePath, std::string name,
                                 std::string newString, std::string oldString, bool replaceAll);
    Task<AiSkillChange> removeNow(std::string name);
    Task<AiSkillChange> writeFileNow(std::string fileContent, std::string filePath,
                                     std::string name);
    Task<AiSkillChange> removeFileNow(std::string filePath, std::string name);
    // Saves a written skill with new text and/or files; the version suffix of the message.
    Task<std::string> saveWritten(const AiSkill& current, std::optional<std::string> content,
                                  std::optional<AiSkillFiles> files);
    // Saves a built-in skill's additions; a refusal message, or none.
    Task<std::optional<std::string>> saveAdditions(const AiSkill& shipped, std::string learned,
                                                   AiSkillFiles extras);

    BuiltInLoader loader_;
    std::optional<std::vector<AiSkill>> builtIns_;
    std::shared_ptr<AiSkillStore> store_;
    AiSerialQueue queue_;
};

// What a built-in skill's stored entry adds: the learned text and the extra support files.
struct AiSkillAdditions {
    std::string learned;
    AiSkillFiles extras;
};
AiSkillAdditions skillAdditionsOf(const AiSkill& shipped, const AiStoredSkill& entry);
// The built-in skill with its additions (the shipped skill when there are none).
AiSkill skillWithAdditions(const AiSkill& shipped, const AiSkillAdditions& additions);

}  // namespace kestrova::ai
