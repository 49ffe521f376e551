// Food search: folding, tokens, the one-edit rule and the ranking of matches.
#include <gtest/gtest.h>

#include "features/nutrition/nutrition_food_search.h"
#include "nutrition_fixture.h"

namespace kestrova::nutrition {
namespace {

using Json = nlohmann::json;

std::vector<std::string> ids(const std::vector<NutritionFoodMatch>& matches) {
    std::vector<std::string> out;
    for (const NutritionFoodMatch& m : matches) {
        out.push_back(m.food->id);
    }
    return out;
}

NutritionDataset tableOf(const std::vector<std::pair<std::string, std::string>>& foods) {
    Json list = Json::array();
    for (const auto& [id, nb] : foods) {
        list.push_back({{"id", id}, {"nb", nb}, {"url", "u"}, {"v", Json::array()}});
    }
    return buildNutritionDataset({{"format", 1},
                                  {"source", "s"},
                                  {"sourceUrl", "u"},
                                  {"fetchedAt", "f"},
                                  {"nutrients", Json::array()},
                                  {"foods", list}});
}

TEST(NutritionFolding, NorwegianAndAccentedSpellingsMeet) {
    const std::pair<const char*, const char*> cases[] = {
        {"Rå gulrot", "ra gulrot"},
        {"raa gulrot", "ra gulrot"},
        {"Blåbær", "blabar"},
        {"blaabaer", "blabar"},
        {"Crème Brûlée", "creme brûlee"},
        {"PÅSKEØL", "paskeol"},
        {"Jalapeño", "jalapeno"},
        {"aaa", "aa"},
        {"Fußball", "fußball"},
    };
    for (const auto& [input, folded] : cases) {
        EXPECT_EQ(foldNutritionText(input), folded) << input;
    }
    EXPECT_EQ(nutritionTokens("Lettmelk, 0,5 % fett"),
              (std::vector<std::string>{"lettmelk", "0", "5", "fett"}));
    EXPECT_EQ(nutritionTokens("  --  "), std::vector<std::string>{});
    EXPECT_EQ(nutritionTokens("Rå gulrot"), nutritionTokens("ra  GULROT"));
}

TEST(NutritionFolding, OneEditAway) {
    EXPECT_TRUE(isOneEditAway("gulrit", "gulrot"));   // substitution
    EXPECT_TRUE(isOneEditAway("gulrott", "gulrot"));  // insertion
    EXPECT_TRUE(isOneEditAway("gulot", "gulrot"));    // deletion
    EXPECT_TRUE(isOneEditAway("gulrots", "gulrot"));  // at the end
    EXPECT_FALSE(isOneEditAway("gulrot", "gulrot"));  // equal
    EXPECT_FALSE(isOneEditAway("glurot", "gulrot"));  // two substitutions
    EXPECT_FALSE(isOneEditAway("gulrta", "gulrot"));  // a deletion and an insertion
    EXPECT_FALSE(isOneEditAway("gulr", "gulrot"));    // two shorter
}

TEST(NutritionFoodSearch, RanksAndScoresTheFixture) {
    const NutritionDataset d = testing::fixtureDataset();
    const NutritionFoodSearch search(d.foods);
    for (const char* q : {"Rå gulrot", "raa gulrot", "ra gulrot"}) {
        EXPECT_EQ(ids(search.search(q)), (std::vector<std::string>{"06.001"})) << q;
    }
    EXPECT_EQ(ids(search.search("gulrot")), (std::vector<std::string>{"06.001", "06.002"}));
    EXPECT_EQ(ids(search.search("blaabaer")), std::vector<std::string>{"04.001"});
    EXPECT_TRUE(search.search("3 %").empty());
    EXPECT_TRUE(search.search("").empty());
    EXPECT_TRUE(search.search("gulrot kake").empty());  // every significant word must match

    // Prefix 6, heads prefix 3, squashed 12, generic 1, one name token beyond the query -0.5.
    const auto gul = search.search("gul");
    ASSERT_EQ(gul.size(), 2u);
    EXPECT_EQ(gul[0].food->id, "06.001");
    EXPECT_DOUBLE_EQ(gul[0].score, 6 + 3 + 12 + 1 - 0.5);
    EXPECT_DOUBLE_EQ(gul[1].score, 6 + 3 + 12 - 0.5);
    // Inside a name token: 4 (three letters or more).
    EXPECT_DOUBLE_EQ(search.search("rot")[0].score, 4 + 12 - 0.5 + 1);
    // One typing error in a word of five letters or more: 3.
    const auto typo = search.search("gulrit");
    ASSERT_EQ(typo.size(), 2u);
    EXPECT_DOUBLE_EQ(typo[0].score, 3 + 1 - 0.5);
    EXPECT_EQ(ids(search.search("hvitt")), std::vector<std::string>{"05.002"});
    EXPECT_TRUE(search.search("osst").empty());  // the same error in a shorter word
    // A keyword prefix counts 5 when the name gave less.
    EXPECT_DOUBLE_EQ(search.search("gulrotte")[0].score, 5 + 12 + 1 - 0.5);

    // Short tokens add 2 each when a name has them.
    const auto milk = search.search("lettmelk 0,5");
    ASSERT_EQ(ids(milk), (std::vector<std::string>{"01.001", "01.002"}));
    EXPECT_DOUBLE_EQ(milk[0].score, 10 + 2 + 2 + 12 + 6 - 0.5 * 3);
    EXPECT_DOUBLE_EQ(milk[1].score, 10 + 12 + 6 - 0.5 * 2);

    // Equal scores and equal name lengths: the smaller id first.
    EXPECT_EQ(ids(search.search("ost")), (std::vector<std::string>{"05.001", "05.002"}));
}

TEST(NutritionFoodSearch, TiesGenericFoodsAndTheLimit) {
    const NutritionDataset ties =
        tableOf({{"b", "Eple, rød"}, {"a", "Eple, grønn"}, {"c", "Eple, gul"}});
    // Equal scores: the shorter Norwegian name first, counted in UTF-16 units ("rød" is as
    // long as "gul"), then the smaller id.
    EXPECT_EQ(ids(NutritionFoodSearch(ties.foods).search("eple")),
              (std::vector<std::string>{"b", "c", "a"}));

    const NutritionDataset generic = tableOf({{"1", "Blåbær, frosne"}, {"2", "Blåbær, rå"}});
    const auto berries = NutritionFoodSearch(generic.foods).search("blåbær");
    ASSERT_EQ(ids(berries), (std::vector<std::string>{"2", "1"}));
    EXPECT_DOUBLE_EQ(berries[0].score - berries[1].score, 1);

    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 12; ++i) {
        many.emplace_back("id" + std::to_string(10 + i), "Brød nr " + std::to_string(i));
    }
    const NutritionDataset bread = tableOf(many);
    EXPECT_EQ(NutritionFoodSearch(bread.foods).search("brød").size(), 8u);
}

}  // namespace
}  // namespace kestrova::nutrition
