/*
 * Converts amounts of a food into grams and writes nutrient values as labelled text. weightFor
 * tries weight units, then volume units, then the food's own portions, and records which of them
 * applied so that weightNote can explain an estimate or a conversion. Values per 100 g can be
 * multiplied with scaled before valuesText formats them in the portion style. Nothing here keeps
 * state beyond a constant key table, and unusable amounts or units are reported by exception.
 */
#include "features/nutrition/nutrition_amounts.h"

#include <cmath>

#include "core/text/number_text.h"
#include "core/text/whitespace.h"
#include "features/nutrition/nutrition_food_search.h"

namespace kestrova::nutrition {
namespace {

bool isWeightUnit(std::string_view u) {
    return u == "g" || u == "gram" || u == "grams" || u == "gr";
}

// Gives the factor to millilitres, so 2 cl is 2 * 10 = 20 ml. nullopt means the unit is no volume,
// which sends weightFor on to the portions.
std::optional<double> millilitresPer(std::string_view u) {
    if (u == "ml") {
        return 1.0;
    }
    if (u == "cl") {
        return 10.0;
    }
    if (u == "dl") {
        return 100.0;
    }
    if (u == "l" || u == "liter" || u == "litre") {
        return 1000.0;
    }
    return std::nullopt;
}

// Rounds by scaling: 2.25 to one decimal becomes 22.5, then 23, then 2.3.
double roundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(value * scale) / scale;  // halves away from zero
    // -0.0 compares equal to 0, so a tiny negative value comes out as plain 0 without a sign.
    return r == 0 ? 0.0 : r;
}

}  // namespace

NutritionWeight NutritionFood::weightFor(bool includesInedible, std::string_view unit,
                                         double amount) const {
    const NutritionFood& food = *this;
    // Infinity and NaN are refused here too, so no later branch can return them because of the
    // amount.
    if (!std::isfinite(amount) || !(amount > 0)) {
        throw NutritionAmountException("The amount must be above 0.");
    }
    const std::string folded = foldNutritionText(text::trim(unit));
    if (isWeightUnit(folded) || folded == "kg") {
        double grams = folded == "kg" ? amount * 1000 : amount;
        if (includesInedible) {
            if (!food.edible) {
                throw NutritionAmountException(
                    food.nb +
                    " has no edible part in IFCT 2017, so a weight with the inedible part "
                    "cannot be converted. Ask for the edible weight.");
            }
            // edible is a percentage: 0.5 kg as bought with edible 80 is 500 * 80 / 100 = 400 g.
            // The flag matters for weighed amounts only; volumes and portions ignore it.
            grams *= *food.edible / 100;
        }
        return {grams, NutritionWeightBasis::weighed, {}};
    }
    if (const auto perUnit = millilitresPer(folded)) {
        // Volumes need a decilitre portion, whose grams are the weight of 100 ml. At 97 g per dl,
        // 5 dl is 5 * 100 * 97 / 100 = 485 g. Without such a portion the call throws and does not
        // go on to the portions below, so a volume unit never matches a portion by name.
        for (const NutritionPortion& p : food.portions) {
            if (p.unit == "dl" || p.name == "desiliter") {
                return {amount * *perUnit * p.grams / 100, NutritionWeightBasis::volume, {}};
            }
        }
        throw NutritionAmountException(
            food.nb + " has no volume weight in IFCT 2017. Ask for the weight in grams.");
    }
    // Both sides are folded, so the match does not depend on how the table spells the portion. The
    // first match in table order wins, and its original name is kept for the note.
    for (const NutritionPortion& p : food.portions) {
        if (foldNutritionText(p.name) == folded || foldNutritionText(p.unit) == folded) {
            return {amount * p.grams, NutritionWeightBasis::standardPortion, p.name};
        }
    }
    // Quotes the unit as it was given, not the folded form, and lists the portions with their
    // grams so that the next call can pick a valid one.
    std::string message =
        "\"" + std::string(unit) + "\" is not a unit for " + food.nb + ". Use g, ml";
    if (!food.portions.empty()) {
        message += ", or one of its portions: ";
        for (std::size_t i = 0; i < food.portions.size(); ++i) {
            message += (i > 0 ? ", " : "") + food.portions[i].name + " (" +
                       text::realToString(food.portions[i].grams) + " g)";
        }
    }
    throw NutritionAmountException(message + ".");
}

std::string formatNutritionNumber(int decimals, double value) {
    std::string s = text::toFixed(value, std::clamp(decimals, 0, 100));
    // Zeros are stripped only after a decimal point: "12.50" becomes "12.5" and "3.00" becomes
    // "3", while "100" written with no decimals keeps its zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    return s == "-0" ? "0" : s;
}

std::optional<std::string> weightNote(const NutritionWeight& weight, double amount,
                                      std::string_view unit) {
    switch (weight.basis) {
        case NutritionWeightBasis::standardPortion:
            return "estimate: " + formatNutritionNumber(1, amount) +
                   " \u00D7 IFCT 2017 standard portion \"" + weight.portion + "\"";
        case NutritionWeightBasis::volume:
            return formatNutritionNumber(1, amount) + " " + std::string(unit) +
                   " converted with IFCT 2017's weight per decilitre";
        case NutritionWeightBasis::weighed:
            break;
    }
    return std::nullopt;
}

// Built once, on first use. The order is the order of the keys in the answer, and entries that are
// not core are left out of the standard set that valuesText writes.
const std::vector<ValueKey>& valueKeys() {
    static const std::vector<ValueKey> keys = {
        {"kcal", "kcal", true},
        {"kj", "kJ", false},
        {"protein", "Protein", true},
        {"carbohydrate", "Karbo", true},
        {"fat", "Fett", true},
        {"fibre", "Fiber", true},
        {"sugar", "Mono+Di", true},
        {"added_sugar", "Sukker", false},
        {"saturated_fat", "Mettet", true},
        {"salt", "NaCl", true},
    };
    return keys;
}

nlohmann::ordered_json valuesText(const NutritionDataset& dataset, const NutrientValues& values,
                                  const ValuesTextOptions& options) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Writes one entry. A value that is present is always written; restrictTo and missingIn affect
    // missing values only.
    const auto put = [&](const std::string& label, const std::string& id) {
        const NutritionNutrient* nutrient = dataset.nutrient(id);
        if (const double* value = findValue(values, id)) {
            const std::string unit = nutrient ? nutrient->unit : "g";
            if (options.style == ValuesStyle::per100g) {
                out[label] =
                    formatNutritionNumber(nutrient ? nutrient->decimals : 1, *value) + " " + unit;
            } else {
                // Portion values show energy in whole numbers and other known nutrients with at
                // least one decimal, so a nutrient listed with 0 decimals does not turn 0.4 g into
                // 0 g.
                int decimals = 1;
                if (nutrient) {
                    decimals =
                        (unit == "kcal" || unit == "kJ") ? 0 : std::max(nutrient->decimals, 1);
                }
                out[label] =
                    formatNutritionNumber(decimals, roundTo(*value, decimals)) + " " + unit;
            }
            return;
        }
        // With a restriction set, a missing nutrient outside it is left out altogether instead of
        // being shown as "unknown".
        if (options.restrictTo && !options.restrictTo->contains(id)) {
            return;
        }
        std::string text = "unknown";
        if (options.missingIn) {
            if (const auto it = options.missingIn->find(id);
                it != options.missingIn->end() && !it->second.empty()) {
                text += " (no value for ";
                for (std::size_t i = 0; i < it->second.size(); ++i) {
                    text += (i > 0 ? ", " : "") + it->second[i];
                }
                text += ")";
            }
        }
        out[label] = text;
    };
    for (const ValueKey& k : valueKeys()) {
        if (k.core) {
            put(std::string(k.key), std::string(k.nutrientId));
        }
    }
    if (options.allNutrients) {
        for (const NutritionNutrient& n : dataset.nutrients) {
            const bool core =
                std::any_of(valueKeys().begin(), valueKeys().end(),
                            [&](const ValueKey& k) { return k.core && k.nutrientId == n.id; });
            // Core nutrients were written above under their short keys, so repeating them here
            // would list them twice under another label. kJ is skipped because energy is already
            // given as kcal.
            if (!core && n.id != "kJ") {
                put(n.en, n.id);
            }
        }
    }
    return out;
}

// Works on a copy, so the shared table stays unchanged. A nutrient without a value stays absent
// and does not become 0.
NutrientValues scaled(const NutrientValues& values, double factor) {
    NutrientValues out = values;
    for (auto& entry : out) {
        entry.second *= factor;
    }
    return out;
}

nlohmann::ordered_json oneDecimal(double value) {
    const double r = roundTo(value, 1);
    // Whole numbers go out as integers, so 12.04 gives 12 and 12.06 gives 12.1. The limit lies
    // below 2^53, where doubles still hold every integer exactly, and keeps the cast within range.
    if (r == std::trunc(r) && std::fabs(r) < 9e15) {
        return static_cast<std::int64_t>(r);
    }
    return r;
}

}  // namespace kestrova::nutrition
