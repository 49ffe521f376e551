// The calculator and nutrition functions as a turn offers them: their definitions (names,
// descriptions, schemas, activity labels, examples) bound to their handlers.
#pragma once

#include <memory>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/nutrition/ai_nutrition_tools.h"

namespace kestrova::ai {

AiFunctionDefinition calculateDefinition();
AiFunctionDefinition foodSearchDefinition();
AiFunctionDefinition foodNutritionDefinition();

// `calculate`, computing dates relative to the turn's `now`.
std::vector<AiFunctionEntry> calculateFunctions(DateTime now);
// `food_search` and `food_nutrition` when the nutrition domain is enabled, else nothing. The
// handlers share ownership of the tools, so a call that outlives its turn stays safe.
std::vector<AiFunctionEntry> nutritionFunctions(std::shared_ptr<nutrition::AiNutritionTools> tools,
                                                bool nutritionDomain);

}  // namespace kestrova::ai
