/*
 * Describes the calculator and the two food functions and binds them to the tools that do the
 * work. The definitions build their schemas as Json objects from the inside out, with property
 * making the leaves, and the two factory functions pair each definition with a small lambda. A
 * call goes from that lambda into a coroutine that owns its arguments and calls the tool.
 * food_nutrition depends on food_search, which supplies the food_id values that its items refer
 * to.
 */
#include "features/ai/harness/domains/ai_tool_domains.h"
#include "core/json/json_reader.h"

#include "features/ai/tools/ai_calculate_tools.h"

namespace kestrova::ai {
namespace {

// A missing description leaves the key out altogether, which suits fields whose name says enough,
// such as the nutrient values.
Json property(const char* type, const char* description = nullptr) {
    Json out = Json::object();
    out["type"] = type;
    if (description) {
        out["description"] = description;
    }
    return out;
}

// Takes the tools by value, so the coroutine works on its own copy and does not depend on the
// lambda that started it.
Task<Json> calculateHandler(AiCalculateTools tools, Json values) {
    co_return tools.calculate(values);
}

Task<Json> foodSearchHandler(std::shared_ptr<nutrition::AiNutritionTools> tools, Json values,
                             CancellationToken cancellation) {
    Json result = co_await tools->foodSearch(std::move(values));
    // The lookup is not given the token, so a cancellation during it is noticed only here. It then
    // ends in an exception, and the finished result is dropped.
    cancellation.throwIfCancelled();
    co_return result;
}

Task<Json> foodNutritionHandler(std::shared_ptr<nutrition::AiNutritionTools> tools, Json values,
                                CancellationToken cancellation) {
    Json result = co_await tools->foodNutrition(std::move(values));
    // Same rule as for the food search: a result that arrives after cancellation is not returned.
    cancellation.throwIfCancelled();
    co_return result;
}

}  // namespace

AiFunctionDefinition calculateDefinition() {
    AiFunctionDefinition definition;
    definition.name = "calculate";
    definition.description =
        "Compute exactly. One Python expression: + - * / ** ( ), 15% for 0.15, round(x, 2), sqrt, "
        "min, max, sum, mean, abs, log. Dates: \"2026-12-24\" - today() is days; add_days, "
        "add_months, weekday. No units or currency.";
    // Only expression is required below; variables is for expressions that use names. In the
    // example, subtotal 1240.5 and vat 0.25 give 1240.5 * 1.25 = 1550.625.
    Json properties = Json::object();
    properties["expression"] = property("string", "Like \"(1240.5 + 89) * 1.25\".");
    properties["variables"] =
        property("object", "Names for numbers from notes, like {\"price\": 1240.5}.");
    definition.parameters = Json::object();
    definition.parameters["type"] = "object";
    definition.parameters["properties"] = std::move(properties);
    definition.parameters["required"] = Json::array({"expression"});
    definition.activityLabel = "Calculating…";
    // The expression ends in a parenthesis followed by a quote, which would close a plain R"(
    // literal too early, so the j delimiter is needed here.
    definition.example = readJson<Json>(
        R"j({"expression": "subtotal * (1 + vat)", "variables": {"subtotal": 1240.5, "vat": 0.25}})j");
    return definition;
}

// Gives identifiers and names but no nutrient values, and the description says so, which leads the
// model on to food_nutrition for the numbers.
AiFunctionDefinition foodSearchDefinition() {
    AiFunctionDefinition definition;
    definition.name = "food_search";
    definition.description =
        "Search IFCT 2017, the Indian Food Composition Tables (542 Indian foods), for a food. "
        "Returns up to 8 records with food_id and exact name, best first, and no values. Search "
        "one food per call, in English.";
    Json properties = Json::object();
    properties["query"] = property(
        "string", "The food in a few words, like \"lentil dal\" or \"paneer\". No amounts.");
    definition.parameters = Json::object();
    definition.parameters["type"] = "object";
    definition.parameters["properties"] = std::move(properties);
    definition.parameters["required"] = Json::array({"query"});
    definition.parameters["additionalProperties"] = false;
    definition.activityLabel = "Searching IFCT 2017…";
    definition.example = readJson<Json>(R"({"query": "<one food>"})");
    return definition;
}

AiFunctionDefinition foodNutritionDefinition() {
    // Built from the innermost object outwards: per100 goes into perSchema, that into custom, and
    // custom into the item. Each is moved into its parent, so a part must be complete before that
    // step and must not be used after it.
    Json per100 = Json::object();
    for (const char* key :
         {"kcal", "protein", "carbohydrate", "fat", "fibre", "sugar", "saturated_fat", "salt"}) {
        per100[key] = property("number");
    }
    Json perSchema = property("object", "The values the note gives.");
    perSchema["properties"] = std::move(per100);
    Json customProperties = Json::object();
    customProperties["name"] = property("string");
    customProperties["per_100g"] = std::move(perSchema);
    customProperties["source"] = property("string", "The note the values came from.");
    Json custom = property(
        "object", "Instead of food_id, for a food from the user's notes. Amount in grams.");
    custom["properties"] = std::move(customProperties);
    // source stays optional, while a custom food without a name or without its values does not fit
    // the schema.
    custom["required"] = Json::array({"name", "per_100g"});

    // No key of an item is marked as required, because custom stands in for food_id and amount may
    // be left out to get values per 100 g.
    Json itemProperties = Json::object();
    itemProperties["food_id"] = property("string", "From food_search.");
    itemProperties["amount"] = property("number", "How much was eaten. Leave out for per 100 g.");
    itemProperties["unit"] = property(
        "string",
        "g (default), kg, ml, dl, l, or a standard portion of the record such as stk or glass.");
    itemProperties["includes_inedible"] =
        property("boolean", "True when the weight includes peel, skin, or bones.");
    itemProperties["custom"] = std::move(custom);
    Json items = property("object");
    items["properties"] = std::move(itemProperties);
    Json itemsProperty = property("array", "One entry per food.");
    itemsProperty["items"] = std::move(items);

    AiFunctionDefinition definition;
    definition.name = "food_nutrition";
    definition.description =
        "Nutrition for one or more foods, with a total for a meal. Each item takes a food_id from "
        "food_search, or custom values from the user's notes.";
    Json properties = Json::object();
    properties["items"] = std::move(itemsProperty);
    properties["all_nutrients"] =
        property("boolean", "Also give vitamins, minerals, and fatty acids.");
    definition.parameters = Json::object();
    definition.parameters["type"] = "object";
    definition.parameters["properties"] = std::move(properties);
    definition.parameters["required"] = Json::array({"items"});
    definition.parameters["additionalProperties"] = false;
    definition.activityLabel = "Looking up nutrition…";
    // The first item has no unit, so its 150 means grams by the default stated above; the second
    // shows the other form, 2 with "dl".
    definition.example = readJson<Json>(
        R"({"items": [{"food_id": "<food_id from food_search>", "amount": 150}, {"food_id": "<food_id from food_search>", "amount": 2, "unit": "dl"}]})");
    return definition;
}

// The tools are built once with the turn's time and copied into the lambda, so all calculations of
// a turn start from the same `now`. The call context is ignored, as the handler awaits nothing
// that could be cancelled.
std::vector<AiFunctionEntry> calculateFunctions(DateTime now) {
    const AiCalculateTools tools(now);
    return {AiFunctionEntry{calculateDefinition(), [tools](Json values, AiCallContext) {
                                return calculateHandler(tools, std::move(values));
                            }}};
}

std::vector<AiFunctionEntry> nutritionFunctions(std::shared_ptr<nutrition::AiNutritionTools> tools,
                                                bool nutritionDomain) {
    // An empty list lets the caller append the result without a check of its own. The test for
    // null also ensures that the handlers below hold a usable pointer.
    if (!nutritionDomain || !tools) {
        return {};
    }
    return {AiFunctionEntry{foodSearchDefinition(),
                            [tools](Json values, AiCallContext context) {
                                // Only the cancellation token is passed on from the context.
                                return foodSearchHandler(tools, std::move(values),
                                                         std::move(context.cancellation));
                            }},
            AiFunctionEntry{foodNutritionDefinition(), [tools](Json values, AiCallContext context) {
                                return foodNutritionHandler(tools, std::move(values),
                                                            std::move(context.cancellation));
                            }}};
}

}  // namespace kestrova::ai
