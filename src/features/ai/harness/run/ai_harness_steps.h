// The steps of a harness turn that decide without a model: the direct arithmetic test, the
// one-word needs-notes check, slash skill commands, the tool contract a recovery record must
// match, tool domains, and the clean-up of the finished reply.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/common/ai_harness_prompts.h"
#include "features/ai/harness/tools/ai_function_registry.h"

namespace kestrova::ai {

// A stored record that no longer fits what the turn would offer.
class AiRecoveryFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace AiHarnessSteps {

// The prompt as a bare arithmetic expression ("what is 12*3?" -> "12*3"), or none.
std::optional<std::string> directExpression(std::string_view prompt);

const std::string& needsNotesSystem();
std::string needsNotesPrompt(std::string_view lastUser, std::string_view lastAssistant,
                             std::string_view prompt);
// Only an answer whose first word is "no" spares the notes; silence means they are needed.
bool notesNeeded(std::string_view answer);

struct SlashExpansion {
    std::string text;
    std::optional<std::string> loadedSkill;
};
// "/name rest" for a skill of exactly that name becomes the skill's steps and the request.
SlashExpansion expandSlashCommand(std::string_view request,
                                  const std::vector<AiPromptSkill>& skills);

struct ToolContract {
    std::vector<std::string> names;
    std::string text;  // compact JSON of name, description, parameters, modelBacked
};
ToolContract toolContract(const AiFunctionRegistry& registry);
// Throws AiRecoveryFormatError when a resumed turn would offer other tools.
void checkToolsUnchanged(const ToolContract& saved, const ToolContract& current);

// The nutrition domain is on only for the hosted model with the food tools allowed.
bool nutritionDomainEnabled(bool foodNutrition, std::string_view modelId);
// Drops the built-in skill of a disabled domain; stored skills stay.
struct CatalogueSkill {
    AiPromptSkill skill;
    bool builtIn = false;
};
std::vector<AiPromptSkill> skillsForDomains(const std::vector<CatalogueSkill>& catalogue,
                                            bool nutritionEnabled);

// The reply to store: no decision lines, no markers, no echoed prompt, and thought links by
// their citation keys (`keyFor` gives the key of a known numeric note id).
std::string finishText(std::string_view rawReply, std::string_view prompt,
                       const std::function<std::optional<std::string>(std::int64_t)>& keyFor = {});

}  // namespace AiHarnessSteps
}  // namespace kestrova::ai
