/*
 * Turns a food's nutrition values into the texts of a chat card, and collects the cards to show
 * from the tool calls of a turn. Values flow from `NutritionFoodCard` through scaling and rounding
 * into a few glance figures and titled detail sections. Ids flow from successful nutrition calls
 * through a loader that the caller supplies. The row tests share one food, `oats()`, whose values
 * include gaps, zeros and a missing label, and they change copies of it.
 */
#include "features/ai/chat/cards/ai_food_card_rows.h"

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "features/ai/chat/cards/ai_food_cards_from_trace.h"

namespace kestrova::ai {
namespace {

using nutrition::NutritionCardValue;
using nutrition::NutritionFoodCard;

// The Norwegian label is made from the id, so a row that falls back to it is easy to spot, as in
// "nb:Fe".
NutritionCardValue value(std::string id, std::string en, std::string unit, int decimals,
                         std::optional<std::string> group, std::optional<double> amount) {
    NutritionCardValue v;
    v.nutrientId = std::move(id);
    v.en = std::move(en);
    v.nb = "nb:" + v.nutrientId;
    v.unit = std::move(unit);
    v.decimals = decimals;
    v.parent = std::move(group);
    v.per100g = amount;
    return v;
}

NutritionFoodCard oats() {
    NutritionFoodCard card;
    card.id = "05.123";
    card.nb = "Havregryn";
    card.en = "Oat flakes";
    card.url = "https://www.matvaretabellen.no/havregryn";
    // The order matters: `NamesAndEmptySections` keeps the first four values and counts on them
    // having no group.
    card.values = {
        value("kcal", "Energy", "kcal", 1, std::nullopt, 250.0),
        value("Protein", "Protein", "g", 2, std::nullopt, 12.50),
        value("Karbo", "Carbohydrates", "g", 1, std::nullopt, 3.0),
        value("Fett", "Fat", "g", 1, std::nullopt, 0.0),
        // No fibre at all; sugar without an amount.
        value("Mono+Di", "Sugars", "g", 1, std::nullopt, std::nullopt),
        value("NaCl", "Salt", "g", 2, "Minerals", 0.02),
        value("Retinol", "Retinol", "µg", 0, "FatSolubleVitamins", 0.0),
        value("B-karo", "Beta-carotene", "µg", 0, "FatSolubleVitamins", 1.0),
        value("Vit A RE", "Vitamin A", "RAE", 0, "FatSolubleVitamins", 1.0),
        value("NIAEQ", "Niacin equivalents", "NE", 1, "WaterSolubleVitamins", 1.0),
        value("Vit B1", "Thiamin", "mg", 2, "WaterSolubleVitamins", 0.40),
        value("Fe", "", "mg", 1, "TraceElements", 4.25),
        value("Ca", "Calcium", "mg", 0, "Minerals", 100.0),
    };
    return card;
}

TEST(AiFoodCard, AmountTexts) {
    // Zeros are cut only after the decimal point, so 12.50 reads "12.5" while 100 and 250 stay
    // whole. Rounding comes first: 0.04 at one decimal is "0", and -0.01 must lose its sign
    // instead of reading "-0".
    const struct {
        double amount;
        int decimals;
        const char* text;
    } cases[] = {
        {12.50, 2, "12.5"}, {3.0, 1, "3"},     {250.0, 1, "250"}, {0.0, 1, "0"},   {100, 0, "100"},
        {0.04, 1, "0"},     {1.25, 2, "1.25"}, {10.0, 2, "10"},   {-0.01, 1, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFoodAmount(c.amount, c.decimals), c.text) << c.amount;
    }
}

TEST(AiFoodCard, GlanceAndDetailRows) {
    const auto rows = aiFoodCardRows(oats());
    EXPECT_EQ(rows.key, "food_card_05.123");
    EXPECT_EQ(rows.subtitle, "Oat flakes");
    // Zero and unknown are kept apart: fat is known to be 0 and reads "0 g", while fibre is absent
    // from the card and gets a dash.
    EXPECT_EQ(rows.glance, (std::vector<AiFoodStat>{{"kcal", "250"},
                                                    {"Protein", "12.5 g"},
                                                    {"Carbs", "3 g"},
                                                    {"Fat", "0 g"},
                                                    {"Fibre", "–"}}));
    EXPECT_EQ(rows.glance[1].spoken(), "Protein 12.5 g");
    ASSERT_EQ(rows.details.size(), 3u);
    // A value listed without an amount (sugar) reads the same as one that isn't listed at all
    // (added sugar, saturated fat). Salt belongs to the "Minerals" group in the data but is shown
    // here.
    EXPECT_EQ(
        rows.details[0],
        (AiFoodSection{
            "Also per 100 g",
            {{"Sugar", "–"}, {"Added sugar", "–"}, {"Saturated fat", "–"}, {"Salt", "0.02 g"}}}));
    // No retinol, beta-carotene or equivalents; salt never under minerals; the Norwegian label
    // when the table has no English one.
    EXPECT_EQ(rows.details[1], (AiFoodSection{"Vitamins", {{"Thiamin", "0.4 mg"}}}));
    // Trace elements and minerals share a section, in the order of the card's values. Iron's 4.25
    // lies exactly between two texts at one decimal and goes up to "4.3".
    EXPECT_EQ(rows.details[2],
              (AiFoodSection{"Minerals", {{"nb:Fe", "4.3 mg"}, {"Calcium", "100 mg"}}}));
}

TEST(AiFoodCard, TheAmountAskedForScalesEveryValue) {
    NutritionFoodCard card = oats();
    // The stored values stay per 100 g and are multiplied by 150 / 100 when the rows are made: 250
    // becomes 375 and 12.5 becomes 18.75.
    card.grams = 150;
    const auto rows = aiFoodCardRows(card);
    EXPECT_EQ(rows.amount, "in 150 g");
    EXPECT_EQ(rows.glance, (std::vector<AiFoodStat>{{"kcal", "375"},
                                                    {"Protein", "18.75 g"},
                                                    {"Carbs", "4.5 g"},
                                                    {"Fat", "0 g"},
                                                    {"Fibre", "–"}}));
    EXPECT_EQ(rows.details[0].title, "Also in 150 g");
    // Scaling comes before rounding: 4.25 × 1.5 = 6.375, which reads "6.4". Starting from the
    // shown 4.3 would give 6.45 and could tip the last digit.
    EXPECT_EQ(rows.details[2],
              (AiFoodSection{"Minerals", {{"nb:Fe", "6.4 mg"}, {"Calcium", "150 mg"}}}));
    // Kept with the reply, and a card stored without it still reads 100 g.
    EXPECT_EQ(NutritionFoodCard::fromJson(card.toJson()).grams, 150);
    EXPECT_EQ(aiFoodCardRows(NutritionFoodCard::fromJson(oats().toJson())).amount, "per 100 g");
}

TEST(AiFoodCard, NamesAndEmptySections) {
    NutritionFoodCard card = oats();
    // An English name equal to the Norwegian title would repeat it, so the subtitle is left out,
    // just as when there is no English name.
    card.en = "Havregryn";
    card.values.resize(4);
    auto rows = aiFoodCardRows(card);
    EXPECT_EQ(rows.subtitle, std::nullopt);
    // Vitamins and minerals vanish when they have no rows, but the first section stays, since its
    // rows are fixed and show dashes.
    ASSERT_EQ(rows.details.size(), 1u);  // no vitamins, no minerals
    card.en.reset();
    rows = aiFoodCardRows(card);
    EXPECT_EQ(rows.title, "Havregryn");
    EXPECT_EQ(rows.subtitle, std::nullopt);
}

// Builds a call with the two result fields the collector depends on, `ok` and the `food_id` of
// each item. A failed call can carry ids too, which lets the tests show that they are ignored.
AiToolCallTrace nutritionCall(bool ok, std::vector<std::string> ids) {
    AiToolCallTrace call;
    call.name = "food_nutrition";
    call.result["ok"] = ok;
    call.result["items"] = nlohmann::ordered_json::array();
    for (const auto& id : ids) {
        call.result["items"].push_back({{"food_id", id}});
    }
    return call;
}

TEST(AiFoodCard, CardsFromTraceKeepEightDistinctIdsOfSuccessfulCalls) {
    AiTurnTrace trace;
    trace.calls.push_back(nutritionCall(false, {"x1"}));
    // The second "a" doesn't count, so this call gives five ids. The next successful nutrition
    // call fills the list up to eight with f, g and h, and i to l are dropped.
    trace.calls.push_back(nutritionCall(true, {"a", "b", "a", "c", "d", "e"}));
    AiToolCallTrace search = nutritionCall(true, {"s"});
    // Same shape and success, but another tool name, so "s" must not reach the loader.
    search.name = "food_search";
    trace.calls.push_back(search);
    trace.calls.push_back(nutritionCall(true, {"f", "g", "h", "i", "j", "k", "l"}));
    std::vector<std::vector<std::string>> loads;
    // The ids come by value because a coroutine may outlive its caller's arguments. `loads` is
    // captured by reference, so this lambda and the vector must both last until `runUntilComplete`
    // returns.
    const AiFoodCardLoader load =
        [&](std::vector<std::string> ids) -> Task<std::vector<NutritionFoodCard>> {
        loads.push_back(ids);
        std::vector<NutritionFoodCard> cards;
        for (const auto& id : ids) {
            if (id != "b") {  // a food the table does not know
                NutritionFoodCard c;
                c.id = id;
                cards.push_back(c);
            }
        }
        co_return cards;
    };
    const auto cards = runUntilComplete(foodCardsFromTrace(trace, load));
    // All ids go to the loader in one request, not one request per call or per food.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // The limit applies to ids before loading: "b" is unknown to the loader, so seven cards come
    // back and "i" doesn't take its place.
    EXPECT_EQ(cards.size(), 7u);

    AiTurnTrace none;
    none.calls.push_back(nutritionCall(false, {"a"}));
    EXPECT_TRUE(runUntilComplete(foodCardsFromTrace(none, load)).empty());
    EXPECT_EQ(loads.size(), 1u);  // nothing loaded
}

}  // namespace
}  // namespace kestrova::ai
