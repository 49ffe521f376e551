// The harness parts of a reply in the app: the note library over the database, the hybrid
// search and the notes repository under the turn's archived and sensitive settings; its evidence
// registry; the memory and skills of the turn's side; earlier chats; and the skill functions.
#pragma once

#include <functional>
#include <memory>

#include "features/ai/chat/application/ai_chat_turn_engine.h"
#include "features/ai/harness/library/ai_database_note_source.h"
#include "features/ai/harness/memory/ai_agent_memory.h"
#include "features/ai/harness/skills/ai_skill_library.h"
#include "features/ai/harness/tools/ai_function_registry.h"

namespace kestrova::ai {

struct AiChatHarnessServices {
    std::shared_ptr<db::Database> database;
    AiThoughtLoader loadThought;
    std::shared_ptr<retrieval::AiTextSearchServiceBase> searchService;
    std::function<std::shared_ptr<AiAgentMemory>(bool sensitiveSide)> memory;
    std::function<std::shared_ptr<AiSkillLibrary>(bool sensitiveSide)> skills;
    // The user's food-nutrition preference (false while the preferences are not loaded).
    std::function<bool()> foodNutrition;
    std::function<DateTime()> now;
};

AiChatHarnessParts chatHarnessParts(const AiChatHarnessServices& services,
                                    AiChatHarnessRequest request);

// The skill functions of a turn over one side's library.
class AiChatSkillHandlers final : public AiTurnToolHandlers {
  public:
    // The skill functions of the library (listing, viewing, managing).
    explicit AiChatSkillHandlers(std::shared_ptr<AiSkillLibrary> library);
    Task<Json> run(std::string name, Json values, AiCallContext context) override;

  private:
    std::vector<AiFunctionEntry> functions_;
};

}  // namespace kestrova::ai
