// The functions a chat turn offers, as the model sees them (names, descriptions, schemas,
// activity labels, examples), which tier includes which, and the function set of a turn with
// every definition bound to its handler.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/harness/common/ai_model_rating.h"
#include "features/ai/harness/common/ai_runtime_budget.h"
#include "features/ai/harness/tools/ai_function_budget.h"

namespace kestrova::nutrition {
class AiNutritionTools;
}

namespace kestrova::ai {

namespace AiFunctionContracts {
AiFunctionDefinition search(bool focused);
AiFunctionDefinition list();
AiFunctionDefinition outline();
AiFunctionDefinition read();
AiFunctionDefinition updatePlan();
AiFunctionDefinition proposeNote();
AiFunctionDefinition proposeEdit();
AiFunctionDefinition summarize();
AiFunctionDefinition sessionSearch();
AiFunctionDefinition skillsList();
AiFunctionDefinition skillView();
AiFunctionDefinition skillManage();
}  // namespace AiFunctionContracts

// The handlers behind the note, earlier-chat and skill functions. The note library, the chat
// store and the skill library implement it; every method gets the prepared argument values.
class AiTurnToolHandlers {
  public:
    virtual ~AiTurnToolHandlers() = default;
    // `name` is one of search, list, outline, read, update_plan, propose_note, propose_edit,
    // summarize, session_search, skills_list, skill_view, skill_manage.
    virtual Task<Json> run(std::string name, Json values, AiCallContext context) = 0;
};

struct AiTurnFunctionOptions {
    AiHarnessTier tier = AiHarnessTier::full;
    DateTime now;
    bool nutritionDomain = false;
    bool earlierChats = false;
    AiRuntimeBudget runtimeBudget;
    // Called after every handler call with its name, arguments and result (the turn's trace).
    std::function<void(const std::string&, const Json&, const Json&)> onCall;
};

// The limits of the tool loop for a turn's runtime budget.
AiFunctionBudget functionBudgetFor(const AiRuntimeBudget& budget);

// The names a tier allows, in the order it offers them; none means all in assembly order.
std::optional<std::vector<std::string>> allowedFunctions(AiHarnessTier tier);

// The function set of a chat turn. The compact tier builds it for the direct calculation but
// sends none to the model.
AiFunctionSet turnFunctionSet(const AiTurnFunctionOptions& options,
                              std::shared_ptr<AiTurnToolHandlers> handlers,
                              std::shared_ptr<nutrition::AiNutritionTools> nutrition = nullptr);

}  // namespace kestrova::ai
