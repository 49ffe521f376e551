// Turning an amount of a food into grams (weights, volumes, standard portions), and writing
// nutrient values for the model: every number with its unit, a missing value as "unknown".
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/nutrition/nutrition_dataset.h"

namespace kestrova::nutrition {

enum class NutritionWeightBasis { weighed, volume, standardPortion };

struct NutritionWeight {
    double grams = 0;
    NutritionWeightBasis basis = NutritionWeightBasis::weighed;
    std::string portion;  // for standardPortion only
};

class NutritionAmountException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `decimals` decimals, then trailing zeros and a trailing "." dropped; never "-0".
std::string formatNutritionNumber(int decimals, double value);

// The "weight" note of a portion, or nullopt for a weighed amount.
std::optional<std::string> weightNote(const NutritionWeight& weight, double amount,
                                      std::string_view unit);

// Answer keys and the nutrient ids they stand for.
struct ValueKey {
    std::string_view key;
    std::string_view nutrientId;
    bool core;
};
const std::vector<ValueKey>& valueKeys();

enum class ValuesStyle { per100g, portion };

struct ValuesTextOptions {
    ValuesStyle style = ValuesStyle::per100g;
    bool allNutrients = false;
    const std::set<std::string>* restrictTo = nullptr;  // ids that may show "unknown"
    const std::map<std::string, std::vector<std::string>>* missingIn = nullptr;
};

nlohmann::ordered_json valuesText(const NutritionDataset& dataset, const NutrientValues& values,
                                  const ValuesTextOptions& options);

NutrientValues scaled(const NutrientValues& values, double factor);

// A number with at most one decimal, as JSON (a whole number without ".0").
nlohmann::ordered_json oneDecimal(double value);

}  // namespace kestrova::nutrition
