// The food cards a finished reply keeps: one per food its successful food_nutrition calls looked
// up, without repeats, at most 8, in order. Nothing is loaded when the turn looked no food up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/harness/common/ai_turn_trace.h"
#include "features/nutrition/nutrition_food_card.h"

namespace kestrova::ai {

// Cards for the ids the food table knows, in order (AiNutritionTools::foodCards).
using AiFoodCardLoader =
    std::function<Task<std::vector<nutrition::NutritionFoodCard>>(std::vector<std::string> ids)>;

Task<std::vector<nutrition::NutritionFoodCard>> foodCardsFromTrace(AiTurnTrace trace,
                                                                   AiFoodCardLoader load);

// The reply's cards JSON ({"v":1,"foods":[…]}) from those cards; none when there are none.
Task<std::optional<std::string>> replyCardsFromTrace(AiTurnTrace trace, AiFoodCardLoader load);

}  // namespace kestrova::ai
