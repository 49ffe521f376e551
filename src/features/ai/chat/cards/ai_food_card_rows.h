// What a food card under a reply shows: the five values per 100 g at a glance and, on request,
// sugar, fat and salt with every vitamin and mineral the food table lists. Value texts drop
// trailing zeros ("12.5", "0 g", "250") and a value the table lacks is "–".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/nutrition/nutrition_food_card.h"

namespace kestrova::ai {

inline constexpr std::string_view kFoodValueMissing = "–";

struct AiFoodStat {
    std::string label;
    std::string value;
    // What a screen reader says: the label, a blank and the value.
    std::string spoken() const { return label + " " + value; }
    bool operator==(const AiFoodStat&) const = default;
};

struct AiFoodSection {
    std::string title;
    std::vector<AiFoodStat> rows;
    bool operator==(const AiFoodSection&) const = default;
};

struct AiFoodCardRows {
    std::string key;  // "food_card_<id>": keeps the expanded state across re-renders
    std::string title;
    std::optional<std::string> subtitle;  // the English name when there is one that differs
    std::string amount = "per 100 g";     // or "in 150 g": what the values are for
    std::vector<AiFoodStat> glance;
    std::vector<AiFoodSection> details;
};

// The values' factor over the table's 100 g: the amount looked up ÷ 100, else 1.
double foodCardScale(const nutrition::NutritionFoodCard& card);
// "per 100 g", or "in 150 g" for the amount the reply looked up.
std::string foodCardAmountLabel(const nutrition::NutritionFoodCard& card);
// `amount` with `decimals` decimals, trailing zeros and then a trailing "." removed.
std::string formatFoodAmount(double amount, int decimals);
// The value's text for a nutrient of the card: "–" when it is missing or has no amount.
std::string formatFoodValue(const nutrition::NutritionFoodCard& card, std::string_view nutrientId,
                            bool withUnit = true);

AiFoodCardRows aiFoodCardRows(const nutrition::NutritionFoodCard& card);

}  // namespace kestrova::ai
