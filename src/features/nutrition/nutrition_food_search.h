// Finds foods of the table from a few words in Norwegian or English: accents and the spellings
// "ae", "oe", "aa" fold to plain vowels, generic foods and exact, short names rank first, and
// one typing error is forgiven in long words. Built once; searches only read it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "features/nutrition/nutrition_dataset.h"

namespace kestrova::nutrition {

std::string foldNutritionText(std::string_view text);
std::vector<std::string> nutritionTokens(std::string_view text);
// True when the two differ by exactly one insertion, deletion or substitution.
bool isOneEditAway(std::string_view token, std::string_view nameToken);

struct NutritionFoodMatch {
    const NutritionFood* food;
    double score;
};

class NutritionFoodSearch {
  public:
    static constexpr std::size_t kMaxMatches = 8;

    // The foods must outlive the index.
    explicit NutritionFoodSearch(const std::vector<NutritionFood>& foods);

    std::vector<NutritionFoodMatch> search(std::string_view query) const;

  private:
    struct Entry {
        const NutritionFood* food;
        std::unordered_set<std::string> nameTokens;
        std::unordered_set<std::string> keywordTokens;
        std::vector<std::string> heads;
        std::string squashed;
        std::size_t shortestNameLength;
        bool isGeneric;
        std::size_t nameLength16;  // Norwegian name in UTF-16 units, for ties
    };
    static double tokenScore(const Entry& entry, const std::string& token);

    std::vector<Entry> entries_;
};

}  // namespace kestrova::nutrition
