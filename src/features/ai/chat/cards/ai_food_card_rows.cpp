/*
 * Turns a nutrition card into the finished texts of a food card, so the view has no numbers left
 * to scale or format. aiFoodCardRows fills the glance row and the "Also" section from fixed lists
 * by nutrient id, then walks the card's own values for vitamins and minerals. Each amount passes
 * through textOf, which applies the card's scale, decimals and unit.
 */
#include "features/ai/chat/cards/ai_food_card_rows.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/text/number_text.h"

namespace kestrova::ai {

namespace {

struct FixedRow {
    const char* id;
    const char* label;
};

// The id is matched exactly against the card's nutrientId and the label is what is shown, so a
// changed id would turn its row into "–". The array order is the display order.
constexpr std::array<FixedRow, 5> kGlance{{
    {"kcal", "kcal"},
    {"Protein", "Protein"},
    {"Karbo", "Carbs"},
    {"Fett", "Fat"},
    {"Fiber", "Fibre"},
}};

constexpr std::array<FixedRow, 4> kAlso{{
    {"Mono+Di", "Sugar"},
    {"Sukker", "Added sugar"},
    {"Mettet", "Saturated fat"},
    {"NaCl", "Salt"},
}};

// Vitamin A equivalents, retinol, beta-carotene and niacin equivalents repeat other rows.
constexpr std::array<std::string_view, 4> kHiddenVitamins{"Vit A RE", "Retinol", "B-karo", "NIAEQ"};

// The first value with the id wins. The pointer leads into the card's own list, so it is valid
// only while the card lives unchanged.
const nutrition::NutritionCardValue* valueOf(const nutrition::NutritionFoodCard& card,
                                             std::string_view id) {
    for (const auto& v : card.values) {
        if (v.nutrientId == id) {
            return &v;
        }
    }
    return nullptr;
}

std::string labelOf(const nutrition::NutritionCardValue& v) {
    return v.en.empty() ? v.nb : v.en;
}

// A missing amount gives "–" with no unit. Otherwise 8.4 per 100 g at scale 1.5 with one decimal
// and the unit "g" becomes "12.6 g".
std::string textOf(const nutrition::NutritionCardValue& v, bool withUnit, double scale) {
    if (!v.per100g) {
        return std::string(kFoodValueMissing);
    }
    std::string text = formatFoodAmount(*v.per100g * scale, v.decimals);
    if (withUnit && !v.unit.empty()) {
        text += " " + v.unit;
    }
    return text;
}

bool inGroup(const nutrition::NutritionCardValue& v, std::string_view a, std::string_view b) {
    return v.parent && (*v.parent == a || *v.parent == b);
}

}  // namespace

double foodCardScale(const nutrition::NutritionFoodCard& card) {
    return card.grams ? *card.grams / 100 : 1.0;
}

std::string foodCardAmountLabel(const nutrition::NutritionFoodCard& card) {
    if (!card.grams) {
        return "per 100 g";
    }
    return "in " + formatFoodAmount(*card.grams, 1) + " g";
}

// The decimals are held to 0 to 20 before formatting. A tiny negative amount such as -0.04 with
// one decimal rounds to "-0.0" and trims to "-0", which is shown as "0".
std::string formatFoodAmount(double amount, int decimals) {
    std::string text = text::trimTrailingZeros(text::toFixed(amount, std::clamp(decimals, 0, 20)));
    if (text == "-0") {
        text = "0";
    }
    return text;
}

std::string formatFoodValue(const nutrition::NutritionFoodCard& card, std::string_view nutrientId,
                            bool withUnit) {
    const auto* v = valueOf(card, nutrientId);
    return v ? textOf(*v, withUnit, foodCardScale(card)) : std::string(kFoodValueMissing);
}

AiFoodCardRows aiFoodCardRows(const nutrition::NutritionFoodCard& card) {
    AiFoodCardRows rows;
    rows.key = "food_card_" + card.id;
    rows.title = card.nb;
    if (card.en && !card.en->empty() && *card.en != card.nb) {
        rows.subtitle = *card.en;
    }
    for (const auto& fixed : kGlance) {
        // The kcal label already names the unit, so its value goes without one.
        const bool isKcal = std::string_view(fixed.id) == "kcal";
        rows.glance.push_back({fixed.label, formatFoodValue(card, fixed.id, !isKcal)});
    }
    rows.amount = foodCardAmountLabel(card);
    AiFoodSection also{"Also " + rows.amount, {}};
    for (const auto& fixed : kAlso) {
        also.rows.push_back({fixed.label, formatFoodValue(card, fixed.id)});
    }
    rows.details.push_back(std::move(also));
    AiFoodSection vitamins{"Vitamins", {}};
    AiFoodSection minerals{"Minerals", {}};
    // Values keep the card's order, and one without a parent group lands in neither section. NaCl
    // is left out of the minerals because the "Also" section shows it as salt.
    for (const auto& v : card.values) {
        if (inGroup(v, "FatSolubleVitamins", "WaterSolubleVitamins") &&
            std::find(kHiddenVitamins.begin(), kHiddenVitamins.end(), v.nutrientId) ==
                kHiddenVitamins.end()) {
            vitamins.rows.push_back({labelOf(v), textOf(v, true, foodCardScale(card))});
        } else if (inGroup(v, "Minerals", "TraceElements") && v.nutrientId != "NaCl") {
            minerals.rows.push_back({labelOf(v), textOf(v, true, foodCardScale(card))});
        }
    }
    // A section without rows is dropped rather than shown as a bare heading; "Also" stays even
    // when all its values are "–".
    if (!vitamins.rows.empty()) {
        rows.details.push_back(std::move(vitamins));
    }
    if (!minerals.rows.empty()) {
        rows.details.push_back(std::move(minerals));
    }
    return rows;
}

}  // namespace kestrova::ai
