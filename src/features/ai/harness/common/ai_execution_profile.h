// How hard a turn works, with its wire names; kept apart so the runtimes' requests and the turn
// engine's budgets share one definition.
#pragma once

#include <optional>
#include <string_view>

namespace kestrova::ai {

enum class AiExecutionProfile { direct, grounded, deep };
std::string_view executionProfileName(AiExecutionProfile profile);
// A profile from its wire name; anything else gives none.
std::optional<AiExecutionProfile> parseExecutionProfile(std::string_view name);

}  // namespace kestrova::ai
