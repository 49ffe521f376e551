#include "features/ai/chat/cards/ai_food_cards_from_trace.h"

namespace kestrova::ai {

Task<std::vector<nutrition::NutritionFoodCard>> foodCardsFromTrace(AiTurnTrace trace,
                                                                   AiFoodCardLoader load) {
    std::vector<nlohmann::ordered_json> results;
    for (const auto& call : trace.calls) {
        if (call.name == "food_nutrition") {
            results.push_back(call.result);
        }
    }
    std::vector<std::string> ids = nutrition::foodCardIds(results);
    if (ids.empty() || !load) {
        co_return std::vector<nutrition::NutritionFoodCard>{};
    }
    co_return co_await load(std::move(ids));
}

}  // namespace kestrova::ai
