// The food-composition table in memory: nutrient columns and foods with their values per 100 g
// of the edible part, read once from the shipped snapshot and never changed afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova::nutrition {

// Any reason a snapshot cannot be used: damaged compression, bad text or JSON, a wrong format
// number, a missing or mistyped key. No partial data set is ever built.
class NutritionSnapshotError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct NutritionNutrient {
    std::string id;
    std::string nb;
    std::string en;
    std::string unit;
    int decimals = 1;
    std::optional<std::string> parent;
};

struct NutritionPortion {
    std::string name;
    std::string unit;
    double grams = 0;
};

// Nutrient id → value, in a fixed order (energy first, then the file's nutrient order).
using NutrientValues = std::vector<std::pair<std::string, double>>;
const double* findValue(const NutrientValues& values, std::string_view id);

struct NutritionWeight;

struct NutritionFood {
    std::string id;
    std::string nb;
    std::optional<std::string> en;
    std::vector<std::string> keywords;
    std::string url;
    std::optional<std::string> urlEn;
    std::optional<double> edible;  // percent of the weight as bought
    std::vector<NutritionPortion> portions;
    NutrientValues values;

    // Grams of an amount in a weight, volume or standard-portion unit; throws
    // NutritionAmountException with a sentence for the model (nutrition_amounts.h).
    NutritionWeight weightFor(bool includesInedible, std::string_view unit, double amount) const;
};

struct NutritionDataset {
    std::string fetchedAt;
    std::vector<NutritionNutrient> nutrients;  // "kcal" and "kJ" first
    std::vector<NutritionFood> foods;
    std::unordered_map<std::string, std::size_t> nutrientIndex;  // id → position, last wins
    std::unordered_map<std::string, std::size_t> foodIndex;

    const NutritionNutrient* nutrient(std::string_view id) const;
    const NutritionFood* food(std::string_view id) const;
};

// Builds the data set from the decoded snapshot object; throws NutritionSnapshotError.
NutritionDataset buildNutritionDataset(const nlohmann::json& snapshot);

// gzip → UTF-8 → JSON → data set; throws NutritionSnapshotError.
NutritionDataset decodeNutritionSnapshot(std::string_view gzipBytes);

}  // namespace kestrova::nutrition
