// food_search and food_nutrition on the small fixture table: units, portions, volume, edible
// part, custom items, totals with "unknown", item errors, loading, and the food cards.
#include <gtest/gtest.h>

#include <atomic>

#include "core/async/run_until_complete.h"
#include "core/async/worker_pool.h"
#include "features/nutrition/ai_nutrition_tools.h"
#include "nutrition_fixture.h"

namespace kestrova::nutrition {
namespace {

using Json = nlohmann::ordered_json;

// Runs the two tools synchronously against a snapshot whose loader counts its runs and can be told
// to fail. Each test gets a fresh object, so the table is loaded anew and the counters start at
// zero. Member order matters: the loader copies the two counter pointers, so they are declared
// before the snapshot, and the tools are built on the snapshot, so they come last and are
// destroyed first.
class NutritionTools : public ::testing::Test {
  protected:
    Json search(const Json& arguments) { return runUntilComplete(tools_.foodSearch(arguments)); }
    Json nutrition(const Json& arguments) {
        return runUntilComplete(tools_.foodNutrition(arguments));
    }
    // Wraps one entry in an items list, which is why the error texts in these tests mostly begin
    // with "Item 1". Json::array makes the list explicit instead of leaving the braces to be read
    // as an array or an object.
    Json item(const Json& one) { return nutrition({{"items", Json::array({one})}}); }

    std::shared_ptr<std::atomic<int>> loads_ = std::make_shared<std::atomic<int>>(0);
    // Number of coming loads that shall fail. The loader reads it through the shared pointer on
    // each run, so a test can set it after the snapshot has been built.
    std::shared_ptr<std::atomic<int>> failures_ = std::make_shared<std::atomic<int>>(0);
    MatvaretabellenSnapshot snapshot_{[loads = loads_, failures = failures_]() -> Task<DatasetPtr> {
        ++*loads;
        // The first comparison keeps the counter from dropping below zero. From 1, the decrement
        // yields the old value 1, so this load fails and leaves 0; the next load stops at the
        // first comparison and succeeds.
        const bool fail = *failures > 0 && (*failures)-- > 0;
        auto job = [fail]() -> DatasetPtr {
            if (fail) {
                throw NutritionSnapshotError("unreadable");
            }
            return std::make_shared<const NutritionDataset>(testing::fixtureDataset());
        };
        return runOnWorker(std::move(job));
    }};
    AiNutritionTools tools_{snapshot_};
};

const char* const kNext =
    "Give these numbers as they are. Never add up or scale them yourself; call food_nutrition "
    "again for another amount.";
// The longer hint is expected as soon as an answer contains an unknown value, for a single item as
// well as for a total.
const std::string kNextUnknown =
    std::string(kNext) + " unknown means IFCT 2017 has no value: say so, never treat it as 0.";

// The dumps are compared as text, and ordered_json keeps insertion order, so the order of the keys
// is part of what is checked. A blank query and a missing one get the same error. The echoed query
// is trimmed, and "next" appears for several matches or none, but not for a single match.
TEST_F(NutritionTools, FoodSearchAnswers) {
    EXPECT_EQ(
        search({{"query", "  "}}).dump(),
        R"({"ok":false,"recoverable":true,"error":"Give the food to look for, like \"paneer\"."})");
    EXPECT_EQ(search(Json::object())["error"], "Give the food to look for, like \"paneer\".");
    EXPECT_EQ(
        search({{"query", " banan "}}).dump(),
        R"({"ok":true,"query":"banan","foods":[{"food_id":"02.001","name":"Banan","name_en":"Banana"}]})");
    const Json two = search({{"query", "gulrot"}});
    EXPECT_EQ(two["foods"].size(), 2u);
    EXPECT_EQ(two["next"],
              "Pick one. If fat, preparation or brand would change the answer and the user did "
              "not say, ask them.");
    // A food without an English name leaves name_en out instead of writing null.
    EXPECT_EQ(search({{"query", "Ost"}})["foods"][0].dump(),
              R"({"food_id":"05.001","name":"Ost, brun"})");
    EXPECT_EQ(
        search({{"query", "pizza"}}).dump(),
        R"({"ok":true,"query":"pizza","foods":[],"next":"No record for \"pizza\". Try another )"
        R"(word or language, or search the user's notes for its values per 100 g."})");
}

TEST_F(NutritionTools, PerHundredGramsWithoutAmount) {
    // The id is trimmed before the lookup. Amounts are rounded to the nutrient's decimals and a
    // trailing zero is dropped: the carrot's 0.04 g of saturated fat at one decimal becomes "0 g",
    // which is a known value and not "unknown".
    EXPECT_EQ(item({{"food_id", " 06.001 "}}).dump(),
              R"({"ok":true,"dataset":"IFCT 2017, snapshot 2026-01-15",)"
              R"("reference":"per_100g is per 100 g of the edible part.",)"
              R"("items":[{"food_id":"06.001","name":"Gulrot, rå","name_en":"Carrot, raw",)"
              R"("per_100g":{"kcal":"35 kcal","protein":"0.6 g","carbohydrate":"6.9 g",)"
              R"("fat":"0.2 g","fibre":"2.8 g","sugar":"5.1 g","saturated_fat":"0 g",)"
              R"("salt":"0.1 g"}}],"next":")" +
                  std::string(kNext) + R"("})");
    // Milk has null for fibre in the table, so this single missing value both shows as unknown and
    // switches the hint to the longer one.
    const Json milk = item({{"food_id", "01.001"}});
    EXPECT_EQ(milk["items"][0]["per_100g"]["fibre"], "unknown");
    EXPECT_EQ(milk["next"], kNextUnknown);
    EXPECT_FALSE(milk.contains("total"));

    // The same food is given once without an amount and once as a portion, so one answer holds
    // both the per_100g and the portion form.
    const Json all = nutrition(
        {{"items",
          {{{"food_id", "02.001"}}, {{"food_id", "02.001"}, {"amount", 1}, {"unit", "stk"}}}},
         {"all_nutrients", true}});
    EXPECT_EQ(all["items"][0]["per_100g"]["Vitamin C"], "9 mg");  // no English name: Norwegian
    EXPECT_EQ(all["items"][0]["per_100g"]["Iron"], "0.3 mg");
    EXPECT_FALSE(all["items"][0]["per_100g"].contains("Energy"));  // kJ is never listed
    // Portions show at least one decimal, energy none.
    EXPECT_EQ(all["items"][1]["portion"]["values"]["Vitamin C"], "13.5 mg");
    // One piece is 150 g, and the scaled energy of 134.4 kcal loses its decimal.
    EXPECT_EQ(all["items"][1]["portion"]["values"]["kcal"], "134 kcal");
    EXPECT_FALSE(all.contains("total"));  // a per-100-g item suppresses it
}

TEST_F(NutritionTools, UnitsPortionsVolumeAndEdiblePart) {
    struct Case {
        Json item;
        // Held as Json so that whole and fractional weights fit one column; the library compares
        // numbers by value, so 100 equals 100.0.
        Json grams;
        const char* weight;  // nullptr: no weight note
    };
    // Units match without regard to case or outer spaces. "1,250" is read as 1250, but "0,125" kg
    // as 0.125, giving 125 g. With the inedible part included, 100 g of carrot at 85 % edible
    // gives 85 g. Milk weighs 103 g per decilitre, so 1.5 dl is 154.5 g and 0.5 l is 5 × 103 = 515
    // g; the inedible flag does not change a volume. The last row gives 1.333 × 37.5 = 49.9875,
    // reported as 50, while its note shows the amount as 1.3.
    const Case cases[] = {
        {{{"food_id", "06.001"}, {"amount", 100}}, 100, nullptr},
        {{{"food_id", "06.001"}, {"amount", 0.25}, {"unit", "KG"}}, 250, nullptr},
        {{{"food_id", "06.001"}, {"amount", "1,250"}, {"unit", "g"}}, 1250, nullptr},
        {{{"food_id", "06.001"}, {"amount", "0,125"}, {"unit", "kg"}}, 125, nullptr},
        {{{"food_id", "06.001"}, {"amount", 100}, {"includes_inedible", true}}, 85, nullptr},
        {{{"food_id", "01.001"}, {"amount", "1,5"}, {"unit", "dl"}},
         154.5,
         "1.5 dl converted with IFCT 2017's weight per decilitre"},
        {{{"food_id", "01.001"}, {"amount", 1}, {"unit", " dl "}, {"includes_inedible", true}},
         103,
         "1 dl converted with IFCT 2017's weight per decilitre"},
        {{{"food_id", "01.001"}, {"amount", 0.5}, {"unit", "l"}},
         515,
         "0.5 l converted with IFCT 2017's weight per decilitre"},
        {{{"food_id", "02.001"}, {"amount", 2}, {"unit", "STK"}},
         300,
         "estimate: 2 \u00D7 IFCT 2017 standard portion \"stk\""},
        {{{"food_id", "01.001"}, {"amount", 1}, {"unit", "Glass"}},
         200,
         "estimate: 1 \u00D7 IFCT 2017 standard portion \"glass\""},
        {{{"food_id", "04.001"}, {"amount", 1.333}, {"unit", "beger"}},
         50,
         "estimate: 1.3 \u00D7 IFCT 2017 standard portion \"beger\""},
    };
    for (const Case& c : cases) {
        const Json out = item(c.item);
        // Stops at the first refused item, because an error answer has no items and reading a
        // missing key from a const Json is not allowed.
        ASSERT_EQ(out["ok"], true) << c.item.dump() << out.dump();
        const Json& portion = out["items"][0]["portion"];
        EXPECT_EQ(portion["grams"], c.grams) << c.item.dump();
        // A missing note and an expected nullptr both turn into "none", so one comparison covers a
        // wrong note, a missing one and an unexpected one.
        EXPECT_EQ(portion.contains("weight") ? portion["weight"].get<std::string>() : "none",
                  c.weight ? c.weight : "none")
            << c.item.dump();
    }
}

TEST_F(NutritionTools, AmountProblemsAreItemErrors) {
    // The messages repeat the unit as the caller wrote it, and the food's portions are listed with
    // their weights; a food without portions ends the list at ml. "NaN" does parse as a number and
    // has to be stopped by the range check: NaN compares false with everything, so testing for
    // amount <= 0 would let it through. A boolean is not taken as 1.
    const std::pair<Json, std::string> cases[] = {
        {{{"food_id", "01.001"}, {"amount", 100}, {"includes_inedible", true}},
         "Item 1: Lettmelk, 0,5 % fett has no edible part in IFCT 2017, so a weight with the "
         "inedible part cannot be converted. Ask for the edible weight."},
        {{{"food_id", "06.001"}, {"amount", 2}, {"unit", "dl"}},
         "Item 1: Gulrot, rå has no volume weight in IFCT 2017. Ask for the weight in "
         "grams."},
        {{{"food_id", "02.001"}, {"amount", 1}, {"unit", "Bowl"}},
         "Item 1: \"Bowl\" is not a unit for Banan. Use g, ml, or one of its portions: stk (150.0 "
         "g), skive (4.0 g)."},
        {{{"food_id", "04.001"}, {"amount", 1}, {"unit", "kopp"}},
         "Item 1: \"kopp\" is not a unit for Blåbær, rå. Use g, ml, or one of its portions: beger "
         "(37.5 g)."},
        {{{"food_id", "06.002"}, {"amount", 1}, {"unit", "kopp"}},
         "Item 1: \"kopp\" is not a unit for Gulrot, kokt. Use g, ml."},
        {{{"food_id", "06.002"}, {"amount", 0}}, "Item 1: The amount must be above 0."},
        {{{"food_id", "06.002"}, {"amount", -5}}, "Item 1: The amount must be above 0."},
        {{{"food_id", "06.002"}, {"amount", "NaN"}}, "Item 1: The amount must be above 0."},
        {{{"food_id", "06.002"}, {"amount", "abc"}}, "Item 1: amount must be a number."},
        {{{"food_id", "06.002"}, {"amount", true}}, "Item 1: amount must be a number."},
        {{{"amount", 1}}, "Item 1: give food_id from food_search, or custom values."},
        {{{"food_id", "99"}}, "Item 1: there is no food \"99\". Take food_id from food_search."},
    };
    for (const auto& [one, message] : cases) {
        const Json out = item(one);
        // When no item succeeds, the whole answer is an error without items, so the complete
        // object is compared.
        EXPECT_EQ(out, (Json{{"ok", false}, {"recoverable", true}, {"error", message}}))
            << one.dump();
    }
    // Messages of several failed items are joined into one text, each numbered by its position in
    // the list, counted from 1.
    EXPECT_EQ(nutrition({{"items", {5, {{"food_id", "x"}}}}})["error"],
              "Item 1 is not an object. Item 2: there is no food \"x\". Take food_id from "
              "food_search.");
    // A missing list, an empty one and a value that is no list are treated alike.
    for (const Json& bad : {Json::object(), Json{{"items", Json::array()}}, Json{{"items", "x"}}}) {
        EXPECT_EQ(nutrition(bad)["error"], "Give items: a list of foods, one per entry.");
    }
}

TEST_F(NutritionTools, TotalsOfAMeal) {
    // The three portions weigh 150 g, 100 g and 200 g.
    const Json banana = {{"food_id", "02.001"}, {"amount", 1}, {"unit", "stk"}};
    const Json carrot = {{"food_id", "06.001"}, {"amount", 100}};
    const Json milk = {{"food_id", "01.001"}, {"amount", 1}, {"unit", "glass"}};

    const Json meal = nutrition({{"items", {banana, carrot}}});
    EXPECT_EQ(meal["total"]["grams"], 250);
    EXPECT_EQ(meal["total"]["values"]["kcal"], "169 kcal");  // 134.4 + 35
    EXPECT_EQ(meal["total"]["values"]["fibre"], "5.2 g");    // 2.4 + 2.8
    EXPECT_EQ(meal["next"], kNext);

    const Json lacking = nutrition({{"items", {milk, carrot}}});
    // One missing value makes the sum for that nutrient unknown and names the food; adding only
    // the known part would look like a complete total.
    EXPECT_EQ(lacking["total"]["values"]["fibre"], "unknown (no value for Lettmelk, 0,5 % fett)");
    EXPECT_EQ(lacking["next"], kNextUnknown);

    // A total needs a weight for each item, so one entry without an amount removes it for the
    // whole meal.
    EXPECT_FALSE(
        nutrition({{"items", {banana, carrot, {{"food_id", "06.002"}}}}}).contains("total"));
    // With some items valid, the answer keeps them and lists the failures under "errors". The
    // total is left out, since it would cover only part of the meal.
    const Json withError = nutrition({{"items", {banana, carrot, {{"food_id", "zz"}}}}});
    EXPECT_FALSE(withError.contains("total"));
    EXPECT_EQ(withError["errors"],
              Json::array({"Item 3: there is no food \"zz\". Take food_id from food_search."}));
    // A single portion gets no total, which would only repeat that portion.
    EXPECT_FALSE(nutrition({{"items", {banana}}}).contains("total"));
}

TEST_F(NutritionTools, CustomItems) {
    // The name, the key and the number text all carry outer spaces or capitals that must be
    // cleaned away. "539,2" reads as 539.2, so 50 g gives 269.6, shown as 270 kcal. Values the
    // user did not give come out as unknown, not as zero.
    const Json chocolate = {
        {"custom", {{"name", " Sjokolade "}, {"per_100g", {{"KCAL", " 539,2 "}}}}},
        {"amount", 50},
        {"unit", "g"}};
    const Json out = item(chocolate);
    const Json& entry = out["items"][0];
    EXPECT_EQ(entry["name"], "Sjokolade");
    EXPECT_EQ(entry["source"], "the user's notes");
    EXPECT_EQ(entry["portion"]["grams"], 50);
    EXPECT_EQ(entry["portion"]["values"]["kcal"], "270 kcal");
    EXPECT_EQ(entry["portion"]["values"]["protein"], "unknown");
    EXPECT_EQ(out["next"], kNextUnknown);

    const Json meal = nutrition({{"items", {chocolate, {{"food_id", "06.001"}, {"amount", 100}}}},
                                 {"all_nutrients", true}});
    EXPECT_EQ(meal["total"]["grams"], 150);
    EXPECT_EQ(meal["total"]["values"]["kcal"], "305 kcal");  // 269.6 + 35
    EXPECT_EQ(meal["total"]["values"]["protein"], "unknown (no value for Sjokolade)");
    EXPECT_FALSE(meal["items"][0]["portion"]["values"].contains("Iron"));  // core keys only

    // Shared ending of two messages: an unknown key and a known key without a usable number get
    // the same text after the quoted key.
    const std::string keys =
        "must be one of kcal, kj, protein, carbohydrate, fat, fibre, sugar, added_sugar, "
        "saturated_fat, salt, with a number.";
    const std::string shape =
        "Item 1: custom needs name and per_100g, like {\"name\": \"Belgian chocolate\", "
        "\"per_100g\": {\"kcal\": 540, \"protein\": 7}}.";
    // A custom item without an amount and one measured in decilitres get the same error. A blank
    // name counts as missing, and so does an empty per_100g object.
    const std::pair<Json, std::string> failures[] = {
        {{{"custom", {{"name", "X"}, {"per_100g", {{"energy", 540}}}}}, {"amount", 50}},
         "Item 1: \"energy\" " + keys},
        {{{"custom", {{"name", "X"}, {"per_100g", {{"kcal", "lots"}}}}}, {"amount", 50}},
         "Item 1: \"kcal\" " + keys},
        {{{"custom", {{"name", "X"}, {"per_100g", {{"kcal", 540}}}}}},
         "Item 1: a custom item needs amount in grams."},
        {{{"custom", {{"name", "X"}, {"per_100g", {{"kcal", 540}}}}},
          {"amount", 1},
          {"unit", "dl"}},
         "Item 1: a custom item needs amount in grams."},
        {{{"custom", {{"name", " "}, {"per_100g", {{"kcal", 540}}}}}, {"amount", 1}}, shape},
        {{{"custom", {{"name", "X"}, {"per_100g", Json::object()}}}, {"amount", 1}}, shape},
    };
    for (const auto& [one, message] : failures) {
        EXPECT_EQ(item(one)["error"], message) << one.dump();
    }
}

TEST_F(NutritionTools, AmountTexts) {
    // A comma followed by exactly three digits separates thousands, so "1,250" is 1250, unless the
    // number starts with a lone 0, as in "0,125". With another digit count it is a decimal comma:
    // "1,25" and "1,2500" both give 1.25. A dot before a comma, as in "1.250,5", is refused rather
    // than guessed at. Empty text is no number and does not become 0.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1,5", 1.5},
        {"1,250", 1250},
        {"12,345,678.5", 12345678.5},
        {" 150 ", 150},
        {"0,125", 0.125},
        {"1,25", 1.25},
        {"1,2500", 1.25},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1.250,5", std::nullopt},
    };
    for (const auto& [textIn, expected] : cases) {
        EXPECT_EQ(parseAmountText(textIn), expected) << textIn;
    }
}

// Starts both tools before awaiting either, so a search and a nutrition lookup meet on the same
// unloaded snapshot. The tools object is held by reference and must outlive the task.
Task<std::pair<Json, Json>> twoAtOnce(AiNutritionTools& tools) {
    Task<Json> a = tools.foodSearch({{"query", "banan"}});
    Task<Json> b = tools.foodNutrition({{"items", {{{"food_id", "02.001"}}}}});
    Json first = co_await std::move(a);
    Json second = co_await std::move(b);
    co_return std::pair{first, second};
}

TEST_F(NutritionTools, OneLoadSharedAndFailuresRetried) {
    *failures_ = 1;
    // A load failure leaves the tool as an exception; it is not turned into an answer with ok set
    // to false, unlike bad arguments.
    EXPECT_THROW(search({{"query", "banan"}}), NutritionSnapshotError);
    EXPECT_EQ(*loads_, 1);
    const auto [a, b] = runUntilComplete(twoAtOnce(tools_));
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(b["ok"], true);
    // One failed load plus one successful load shared by both tools. The search after it uses the
    // loaded table, so the count stays at 2.
    EXPECT_EQ(*loads_, 2);
    search({{"query", "ost"}});
    EXPECT_EQ(*loads_, 2);
}

TEST_F(NutritionTools, FoodCards) {
    const Json result = item({{"food_id", "06.001"}});
    const Json other = nutrition({{"items", {{{"food_id", "01.001"}}, {{"food_id", "06.001"}}}}});
    // Ids keep the order of their first appearance and are listed once: the carrot from the first
    // answer, then milk from the last. The failed answer in the middle adds nothing.
    const std::vector<std::string> ids = foodCardIds({result, item({{"food_id", "nope"}}), other});
    EXPECT_EQ(ids, (std::vector<std::string>{"06.001", "01.001"}));
    // The grams each food was asked about: the first portion of it.
    const Json weighed = nutrition({{"items", {{{"food_id", "06.001"}, {"amount", 150}}}}});
    EXPECT_EQ(foodCardGrams({weighed, result}), (std::map<std::string, double>{{"06.001", 150}}));
    // An answer given per 100 g has no portion, so it contributes no grams instead of a default of
    // 100.
    EXPECT_TRUE(foodCardGrams({result}).empty());

    // Cards follow the order of the requested ids, and an unknown id is skipped without an error,
    // so milk moves up to index 1.
    const auto cards = runUntilComplete(tools_.foodCards({"06.001", "missing", "01.001"}));
    ASSERT_EQ(cards.size(), 2u);
    const nlohmann::json carrot = cards[0].toJson();
    EXPECT_EQ(carrot["dataset"], "2026-01-15");
    EXPECT_EQ(carrot["urlEn"], "https://example.invalid/en/06.001");
    EXPECT_EQ(carrot["values"].size(), 11u);
    // Each value is a fixed-position array: id, English name, Norwegian name, unit, decimals,
    // parent id and amount. Stored cards are read back by these positions, so changing the order
    // breaks them.
    EXPECT_EQ(carrot["values"][0].dump(), R"(["kcal","Energy","Energi","kcal",0,null,35.0])");
    EXPECT_EQ(carrot["values"][3].dump(),
              R"(["Mettet","Saturated fat","Mettede fettsyrer","g",1,"Fett",0.04])");
    // A missing amount keeps its row with null at the end, so the nutrient can still be shown as
    // having no value.
    EXPECT_EQ(cards[1].toJson()["values"][6][6], nullptr);  // milk has no fibre value
    EXPECT_FALSE(cards[1].toJson().contains("urlEn"));

    const nlohmann::json stored = foodCardsToJson(cards);
    EXPECT_EQ(stored["v"], 1);
    const auto back = foodCardsFromJson(stored);
    ASSERT_EQ(back.size(), 2u);
    // Writing and reading back must reproduce the card's JSON exactly, including the null parents
    // and amounts.
    EXPECT_EQ(back[0].toJson(), carrot);

    // Null counts the same as absent for the optional texts. A card without a dataset or values
    // still loads, with an empty string and an empty list.
    const auto sparse = NutritionFoodCard::fromJson(
        nlohmann::json::parse(R"({"id":"1","nb":"Eple","en":null,"url":"u","urlEn":null})"));
    EXPECT_EQ(sparse.dataset, "");
    EXPECT_FALSE(sparse.en.has_value());
    EXPECT_TRUE(sparse.values.empty());
    // Fractional decimals are cut, not rounded: 1.9 becomes 1.
    EXPECT_EQ(NutritionCardValue::fromJson(nlohmann::json::parse(R"(["a","b","c","g",1.9,null,2])"))
                  .decimals,
              1);
    // A row that is too short is an error, whereas an unknown version of the whole list, checked
    // next, gives no cards and does not throw.
    EXPECT_THROW(NutritionCardValue::fromJson(nlohmann::json::parse(R"(["a","b"])")),
                 NutritionSnapshotError);
    EXPECT_TRUE(foodCardsFromJson(nlohmann::json::parse(R"({"v":2,"foods":[]})")).empty());
}

}  // namespace
}  // namespace kestrova::nutrition
