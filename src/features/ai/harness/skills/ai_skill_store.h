// The stored skill entries of one side in the synced table ai_skills, and what a chat on that
// side may see and change: a normal chat sees and writes normal rows; a sensitive chat with
// sensitive notes shown sees all rows and writes sensitive rows only; a sensitive chat while
// they are hidden sees normal rows and writes nothing. Also moves, once, the skills earlier
// versions kept in a preference. Main thread; the SQL runs on the database's worker.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "features/ai/harness/memory/ai_memory_access.h"
#include "features/ai/harness/memory/ai_memory_ports.h"
#include "features/ai/harness/skills/ai_skill.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

// For a written skill, a whole SKILL.md; for a built-in skill, only the learned text and the
// extra support files.
struct AiStoredSkill {
    std::string content;
    AiSkillFiles files;
    bool operator==(const AiStoredSkill&) const = default;
};

using AiStoredSkills = std::map<std::string, AiStoredSkill>;

class AiSkillStore {
  public:
    virtual ~AiSkillStore() = default;
    virtual Task<AiStoredSkills> load() = 0;
    // Fails with SensitiveWriteRefused, and writes nothing, when a change is not allowed here.
    virtual Task<void> save(AiStoredSkills entries) = 0;
};

class AiDatabaseSkillStore : public AiSkillStore {
  public:
    AiDatabaseSkillStore(std::shared_ptr<db::AppDatabase> database, SensitiveSide side,
                         AiStorePorts ports);
    Task<AiStoredSkills> load() override;
    Task<void> save(AiStoredSkills entries) override;

  private:
    Task<void> migrateLegacy();
    Task<AiStoredSkills> loadRows();
    Task<void> saveRows(AiStoredSkills entries);
    bool showsSensitive() const;

    std::shared_ptr<db::AppDatabase> database_;
    SensitiveSide side_;
    AiStorePorts ports_;
    bool legacyDone_ = false;
};

// The support files as stored: a JSON object with sorted keys.
std::string encodeSkillFiles(const AiSkillFiles& files);
AiSkillFiles decodeSkillFiles(const std::string& json);

}  // namespace kestrova::ai
