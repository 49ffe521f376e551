#include "features/ai/chat/cards/ai_food_cards_from_trace.h"

#include "features/ai/chat/services/ai_reply_progress.h"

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
    const auto grams = nutrition::foodCardGrams(results);
    auto loading = load(std::move(ids));
    std::vector<nutrition::NutritionFoodCard> cards = co_await std::move(loading);
    // Each card shows the amount the user asked about, not only the table's 100 g.
    for (auto& card : cards) {
        if (const auto it = grams.find(card.id); it != grams.end()) {
            card.grams = it->second;
        }
    }
    co_return cards;
}

Task<std::optional<std::string>> replyCardsFromTrace(AiTurnTrace trace, AiFoodCardLoader load) {
    auto loading = foodCardsFromTrace(std::move(trace), std::move(load));
    const std::vector<nutrition::NutritionFoodCard> cards = co_await std::move(loading);
    if (cards.empty()) {
        co_return std::nullopt;
    }
    // Text that does not encode as UTF-8 is replaced rather than losing the reply's cards.
    co_return nutrition::foodCardsToJson(cards).dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace);
}

}  // namespace kestrova::ai
