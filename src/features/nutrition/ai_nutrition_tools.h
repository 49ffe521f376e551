// The assistant's food_search and food_nutrition functions over the food table, and the food
// cards built from a reply's lookups. Problems with the model's input come back inside the
// result map; a failed table load fails the call (and is retried by the next one).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/async/task.h"
#include "features/nutrition/matvaretabellen_snapshot.h"
#include "features/nutrition/nutrition_food_card.h"
#include "features/nutrition/nutrition_food_search.h"

namespace kestrova::nutrition {

struct NutritionTables {
    DatasetPtr dataset;
    std::shared_ptr<const NutritionFoodSearch> search;
};

class AiNutritionTools {
  public:
    // The snapshot must outlive this object.
    explicit AiNutritionTools(MatvaretabellenSnapshot& snapshot) : snapshot_(snapshot) {}

    // Main thread only. Kept once it has succeeded; the search index is built once.
    Task<NutritionTables> load();

    Task<nlohmann::ordered_json> foodSearch(nlohmann::ordered_json arguments);
    Task<nlohmann::ordered_json> foodNutrition(nlohmann::ordered_json arguments);

    // Cards for the given food ids that the table has, in order.
    Task<std::vector<NutritionFoodCard>> foodCards(std::vector<std::string> ids);

  private:
    MatvaretabellenSnapshot& snapshot_;
    std::shared_ptr<const NutritionTables> tables_;
};

// {"ok": false, "recoverable": true, "error": message}
nlohmann::ordered_json nutritionFailure(const std::string& message);

// Reads a text amount: "1,5" is 1.5, "1,250" is 1250 (a comma before three digits groups
// thousands). nullopt when it is no number.
std::optional<double> parseAmountText(std::string_view text);

}  // namespace kestrova::nutrition
