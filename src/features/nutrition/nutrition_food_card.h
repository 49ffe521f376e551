// A food as shown in a card under an assistant reply, and its stored JSON form.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/nutrition/nutrition_dataset.h"

namespace kestrova::nutrition {

struct NutritionCardValue {
    std::string nutrientId;
    std::string en;
    std::string nb;
    std::string unit;
    int decimals = 1;
    std::optional<std::string> parent;
    std::optional<double> per100g;

    // [id, en, nb, unit, decimals, parent or null, value or null]
    nlohmann::json toJson() const;
    // Throws NutritionSnapshotError on a list of the wrong shape.
    static NutritionCardValue fromJson(const nlohmann::json& list);
};

struct NutritionFoodCard {
    std::string id;
    std::string nb;
    std::optional<std::string> en;
    std::string url;
    std::optional<std::string> urlEn;
    std::string dataset;
    std::vector<NutritionCardValue> values;
    // The amount the reply looked up, in grams; none: the card shows 100 g.
    std::optional<double> grams;

    static NutritionFoodCard fromFood(const NutritionFood& food, const NutritionDataset& dataset);
    nlohmann::json toJson() const;
    static NutritionFoodCard fromJson(const nlohmann::json& json);
};

// {"v": 1, "foods": [...]}, as stored with a reply.
nlohmann::json foodCardsToJson(const std::vector<NutritionFoodCard>& cards);
// Cards of a stored reply; an envelope of another version or shape gives no cards.
std::vector<NutritionFoodCard> foodCardsFromJson(const nlohmann::json& json);

// The food ids of a turn's successful food_nutrition results, without repeats, at most 8.
std::vector<std::string> foodCardIds(const std::vector<nlohmann::ordered_json>& results);
// The grams each food was looked up for (its first portion in those results), by food id.
std::map<std::string, double> foodCardGrams(const std::vector<nlohmann::ordered_json>& results);

}  // namespace kestrova::nutrition
