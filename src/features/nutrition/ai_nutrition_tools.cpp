/*
 * Answers a model's questions about food as JSON, drawing on a nutrient table that is loaded once
 * and then shared. Food search yields the ids that the nutrition call takes; that call scales
 * values to the requested amounts and adds them up, since the model is told not to calculate. A
 * faulty item becomes an error text beside the good entries, and the call fails as a whole only
 * when no entry is left. Food cards are built from the same tables.
 */
#include "features/nutrition/ai_nutrition_tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <variant>

#include "core/text/case.h"
#include "core/text/number_text.h"
#include "core/text/whitespace.h"
#include "features/nutrition/nutrition_amounts.h"

namespace kestrova::nutrition {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kNext =
    "Give these numbers as they are. Never add up or scale them yourself; call food_nutrition "
    "again for another amount.";
constexpr std::string_view kUnknownNote =
    "unknown means IFCT 2017 has no value: say so, never treat it as 0.";

// An argument as text: absent or null is empty, a text is itself, anything else its JSON.
std::string argumentText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return "";
    }
    // An id sent as the number 123 becomes the text "123", so it need not be quoted.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Takes a JSON number or a text that parses as one, so "1,5" is read through parseAmountText(). A
// boolean, list, object or non-finite number gives none, which callers report as an error.
std::optional<double> numberOf(const Json& value) {
    if (value.is_number()) {
        const double x = value.get<double>();
        return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
    }
    if (value.is_string()) {
        return parseAmountText(value.get<std::string>());
    }
    return std::nullopt;
}

// Walks lists and object values to any depth and stops at the first hit; object keys are not
// looked at.
bool anyTextStartsWithUnknown(const Json& value) {
    if (value.is_string()) {
        return value.get_ref<const std::string&>().starts_with("unknown");
    }
    if (value.is_structured()) {
        for (const auto& child : value) {
            if (anyTextStartsWithUnknown(child)) {
                return true;
            }
        }
    }
    return false;
}

// The name is kept so that a total can tell which items lack a nutrient.
struct TotalItem {
    std::string name;
    NutrientValues values;
};

// Collects only items with a known weight; per-100 g entries stay out of both the list and the
// grams.
struct Meal {
    std::vector<TotalItem> items;
    double grams = 0;
};

std::string customKeyList() {
    std::string out;
    for (const ValueKey& k : valueKeys()) {
        out += (out.empty() ? "" : ", ") + std::string(k.key);
    }
    return out;
}

// One custom item: an entry, or the error text for the item.
std::variant<Json, std::string> customItem(const NutritionDataset& dataset, const Json& custom,
                                           const std::string& label,
                                           const std::optional<double>& amount,
                                           const std::string& unit, Meal& meal) {
    // The meal is changed only at the very end, after each check has passed, so a rejected item
    // leaves no trace in the total.
    const std::string name(text::trim(argumentText(custom, "name")));
    const auto per100 = custom.find("per_100g");
    if (name.empty() || per100 == custom.end() || !per100->is_object() || per100->empty()) {
        return label +
               ": custom needs name and per_100g, like {\"name\": \"Belgian chocolate\", "
               "\"per_100g\": {\"kcal\": 540, \"protein\": 7}}.";
    }
    NutrientValues values;
    for (const auto& [key, value] : per100->items()) {
        const std::string lower = text::toLower(key);
        const auto known = std::find_if(valueKeys().begin(), valueKeys().end(),
                                        [&](const ValueKey& k) { return k.key == lower; });
        const std::optional<double> number = numberOf(value);
        // One unknown key or unreadable value rejects the whole item, and the message lists the
        // accepted keys so the model can correct its call.
        if (known == valueKeys().end() || !number) {
            return label + ": \"" + key + "\" must be one of " + customKeyList() +
                   ", with a number.";
        }
        const std::string id(known->nutrientId);
        // Two keys can lead to the same nutrient, for example "KCAL" and "kcal" once lowercased.
        // The later value replaces the earlier one, so the list holds a nutrient once.
        if (const auto it = std::find_if(values.begin(), values.end(),
                                         [&](const auto& e) { return e.first == id; });
            it != values.end()) {
            it->second = *number;
        } else {
            values.emplace_back(id, *number);
        }
    }
    const std::string folded = foldNutritionText(unit);
    // Only grams and kilograms count here, so 0.25 kg becomes 250 g. Any other unit, or a missing
    // amount, leaves this empty and is refused below.
    std::optional<double> grams;
    if (amount && (folded == "g" || folded == "gram" || folded == "grams" || folded == "gr")) {
        grams = *amount;
    } else if (amount && folded == "kg") {
        grams = *amount * 1000;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative weights.
    if (!grams || !(*grams > 0)) {
        return label + ": a custom item needs amount in grams.";
    }
    // The given values are per 100 g: 540 kcal with 30 g is scaled by 0.3 to 162 kcal.
    const NutrientValues eaten = scaled(values, *grams / 100);
    Json entry;
    entry["name"] = name;
    const auto source = custom.find("source");
    entry["source"] = (source == custom.end() || source->is_null())
                          ? std::string("the user's notes")
                          : argumentText(custom, "source");
    Json portion;
    portion["grams"] = oneDecimal(*grams);
    portion["values"] = valuesText(dataset, eaten, {ValuesStyle::portion, false, nullptr, nullptr});
    entry["portion"] = std::move(portion);
    meal.items.push_back(TotalItem{name, eaten});
    meal.grams += *grams;
    return entry;
}

// Sums a nutrient only when each item has a value for it; otherwise it is listed as missing with
// the names of the items that lack it. If one item has 100 kcal and 2 g fibre and another has 50
// kcal and no fibre value, the energy is 150 and fibre is missing for the second. Treating the gap
// as 0 would give a total that is too low.
Json totalOf(const NutritionDataset& dataset, const Meal& meal, bool allNutrients) {
    std::vector<std::string> ids;
    for (const TotalItem& item : meal.items) {
        for (const auto& [id, value] : item.values) {
            // The linear search keeps the ids in the order they first appear.
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
    }
    NutrientValues sums;
    std::map<std::string, std::vector<std::string>> missing;
    for (const std::string& id : ids) {
        double sum = 0;
        std::vector<std::string> lacking;
        for (const TotalItem& item : meal.items) {
            if (const double* v = findValue(item.values, id)) {
                sum += *v;
            } else {
                lacking.push_back(item.name);
            }
        }
        if (lacking.empty()) {
            sums.emplace_back(id, sum);
        } else {
            missing.emplace(id, std::move(lacking));
        }
    }
    // Holds each id found in at least one item, whether it was summed or went to the missing list.
    const std::set<std::string> restrict(ids.begin(), ids.end());
    Json total;
    total["grams"] = oneDecimal(meal.grams);
    total["values"] =
        valuesText(dataset, sums, {ValuesStyle::portion, allNutrients, & restrict, &missing});
    return total;
}

}  // namespace

Json nutritionFailure(const std::string& message) {
    Json out;
    out["ok"] = false;
    out["recoverable"] = true;
    out["error"] = message;
    return out;
}

// Decides whether commas group thousands or mark decimals. "1,500" becomes 1500 and "1,234.5"
// becomes 1234.5, while "1,5" becomes 1.5. "0,250" starts with a zero, so it cannot be grouped and
// is read as 0.250.
std::optional<double> parseAmountText(std::string_view input) {
    std::string s(text::trim(input));
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    // "^[-+]?[1-9]\d{0,2}(,\d{3})+(\.\d+)?$": commas that group thousands.
    bool grouped = false;
    if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
        std::size_t j = i;
        while (j < s.size() && j - i < 3 && std::isdigit(static_cast<unsigned char>(s[j]))) {
            ++j;
        }
        std::size_t groups = 0;
        // The length check comes first so that the three digits after the comma can be read
        // without leaving the string.
        while (j + 3 < s.size() + 0 && s[j] == ',' &&
               std::isdigit(static_cast<unsigned char>(s[j + 1])) &&
               std::isdigit(static_cast<unsigned char>(s[j + 2])) &&
               std::isdigit(static_cast<unsigned char>(s[j + 3]))) {
            j += 4;
            ++groups;
        }
        if (groups > 0 && j < s.size() && s[j] == '.') {
            std::size_t k = j + 1;
            while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
                ++k;
            }
            // A point with no digit after it is not consumed, so the text then fails the end test
            // below.
            j = k > j + 1 ? k : j;
        }
        // The pattern must cover the whole text. In "1,2345" it stops before the 5, so the comma
        // is taken as a decimal point and the result is 1.2345.
        grouped = groups > 0 && j == s.size();
    }
    if (grouped) {
        std::erase(s, ',');
    } else {
        std::replace(s.begin(), s.end(), ',', '.');
    }
    return text::parseNumber(s);
}

Task<NutritionTables> AiNutritionTools::load() {
    // Later calls return the cached tables without waiting. If loading throws, tables_ stays empty
    // and the next call tries again.
    if (tables_) {
        co_return *tables_;
    }
    Task<DatasetPtr> loading = snapshot_.load();
    DatasetPtr dataset = co_await std::move(loading);
    if (!tables_) {  // another caller may have built the index while this one waited
        // The index is built from the same dataset it is stored with, so a match and a lookup by
        // id refer to the same data.
        auto search = std::make_shared<const NutritionFoodSearch>(dataset->foods);
        tables_ = std::make_shared<const NutritionTables>(NutritionTables{dataset, search});
    }
    co_return *tables_;
}

Task<Json> AiNutritionTools::foodSearch(Json arguments) {
    const std::string query(text::trim(argumentText(arguments, "query")));
    if (query.empty()) {
        co_return nutritionFailure("Give the food to look for, like \"paneer\".");
    }
    Task<NutritionTables> loading = load();
    const NutritionTables tables = co_await std::move(loading);
    Json foods = Json::array();
    const std::vector<NutritionFoodMatch> matches = tables.search->search(query);
    for (const NutritionFoodMatch& m : matches) {
        Json food;
        food["food_id"] = m.food->id;
        food["name"] = m.food->nb;
        if (m.food->en) {
            food["name_en"] = *m.food->en;
        }
        foods.push_back(std::move(food));
    }
    Json out;
    out["ok"] = true;
    out["query"] = query;
    out["foods"] = std::move(foods);
    // A single match gets no hint; none suggests rewording, and two or more ask for a choice.
    if (matches.empty()) {
        out["next"] = "No record for \"" + query +
                      "\". Try another word or language, or search the user's notes for its "
                      "values per 100 g.";
    } else if (matches.size() >= 2) {
        out["next"] =
            "Pick one. If fat, preparation or brand would change the answer and the user did "
            "not say, ask them.";
    }
    co_return out;
}

Task<Json> AiNutritionTools::foodNutrition(Json arguments) {
    const auto itemsArg = arguments.find("items");
    // Checked before loading, so a malformed call costs no table load.
    if (itemsArg == arguments.end() || !itemsArg->is_array() || itemsArg->empty()) {
        co_return nutritionFailure("Give items: a list of foods, one per entry.");
    }
    Task<NutritionTables> loading = load();
    const NutritionTables tables = co_await std::move(loading);
    const NutritionDataset& dataset = *tables.dataset;
    const auto allArg = arguments.find("all_nutrients");
    // Only a JSON true counts; the text "true" or the number 1 does not.
    const bool all = allArg != arguments.end() && *allArg == true;

    Json entries = Json::array();
    std::vector<std::string> errors;
    Meal meal;
    std::size_t weighedItems = 0;
    bool anyPer100 = false;
    std::size_t n = 0;
    for (const Json& item : *itemsArg) {
        // Counts rejected items as well, so the number in an error matches the item's position in
        // the request, starting at 1.
        const std::string label = "Item " + std::to_string(++n);
        if (!item.is_object()) {
            errors.push_back(label + " is not an object.");
            continue;
        }
        // A missing or null amount stays empty and leads to per-100 g values for a known food,
        // whereas an amount that cannot be read is an error.
        std::optional<double> amount;
        if (const auto a = item.find("amount"); a != item.end() && !a->is_null()) {
            amount = numberOf(*a);
            if (!amount) {
                errors.push_back(label + ": amount must be a number.");
                continue;
            }
        }
        // An amount without a unit is taken as grams: 150 alone means 150 g.
        const std::string unitGiven =
            item.contains("unit") && !item["unit"].is_null() ? argumentText(item, "unit") : "g";
        const std::string unit(text::trim(unitGiven));
        // A custom object takes precedence over a food_id in the same item; a custom of another
        // kind is ignored and the food_id is used.
        if (const auto custom = item.find("custom"); custom != item.end() && custom->is_object()) {
            auto outcome = customItem(dataset, *custom, label, amount, unit, meal);
            if (auto* entry = std::get_if<Json>(&outcome)) {
                entries.push_back(std::move(*entry));
                ++weighedItems;
            } else {
                errors.push_back(std::get<std::string>(outcome));
            }
            continue;
        }
        const std::string id(text::trim(argumentText(item, "food_id")));
        if (id.empty()) {
            errors.push_back(label + ": give food_id from food_search, or custom values.");
            continue;
        }
        const NutritionFood* food = dataset.food(id);
        if (food == nullptr) {
            errors.push_back(label + ": there is no food \"" + id +
                             "\". Take food_id from food_search.");
            continue;
        }
        Json entry;
        entry["food_id"] = food->id;
        entry["name"] = food->nb;
        if (food->en) {
            entry["name_en"] = *food->en;
        }
        // Reference values have no eaten weight, so nothing goes into the meal, and the flag set
        // here suppresses the total for the whole call.
        if (!amount) {
            entry["per_100g"] =
                valuesText(dataset, food->values, {ValuesStyle::per100g, all, nullptr, nullptr});
            anyPer100 = true;
            entries.push_back(std::move(entry));
            continue;
        }
        const auto inedible = item.find("includes_inedible");
        NutritionWeight weight;
        // The exception is caught per item, so an amount that cannot be converted adds an error
        // and the remaining items are still worked out.
        try {
            weight = food->weightFor(inedible != item.end() && *inedible == true, unit, *amount);
        } catch (const NutritionAmountException& e) {
            errors.push_back(label + ": " + e.what());
            continue;
        }
        // Values are per 100 g, so 150 g scales by 1.5 and 12 g of protein becomes 18 g.
        const NutrientValues eaten = scaled(food->values, weight.grams / 100);
        Json portion;
        portion["grams"] = oneDecimal(weight.grams);
        if (const auto note = weightNote(weight, *amount, unit)) {
            portion["weight"] = *note;
        }
        portion["values"] =
            valuesText(dataset, eaten, {ValuesStyle::portion, all, nullptr, nullptr});
        entry["portion"] = std::move(portion);
        entries.push_back(std::move(entry));
        meal.items.push_back(TotalItem{food->nb, eaten});
        // Adds the unrounded weight; rounding is applied to the output only, so it does not build
        // up in the total.
        meal.grams += weight.grams;
        ++weighedItems;
    }
    // The list of items was not empty, so no entries means each one failed, and the joined errors
    // say why.
    if (entries.empty()) {
        std::string joined;
        for (const std::string& e : errors) {
            joined += (joined.empty() ? "" : " ") + e;
        }
        co_return nutritionFailure(joined);
    }
    Json out;
    out["ok"] = true;
    // The table that ships is IFCT 2017: the model must not cite another.
    out["dataset"] = "IFCT 2017, snapshot " + dataset.fetchedAt;
    if (anyPer100) {
        out["reference"] = "per_100g is per 100 g of the edible part.";
    }
    out["items"] = std::move(entries);
    // A total is given only if it covers everything asked for. One failed or unweighed item would
    // make it a partial sum that reads like the whole meal, and for a single item it would just
    // repeat the portion.
    if (weighedItems >= 2 && !anyPer100 && errors.empty()) {
        out["total"] = totalOf(dataset, meal, all);
    }
    if (!errors.empty()) {
        out["errors"] = errors;
    }
    std::string next(kNext);
    // Looks through the finished answer, so the extra instruction is added only when some text in
    // it starts with "unknown".
    if (anyTextStartsWithUnknown(out)) {
        next += " " + std::string(kUnknownNote);
    }
    out["next"] = next;
    co_return out;
}

// Cards follow the order of the ids, with repeats kept. An id without a record is skipped, so the
// result can be shorter than the input and must not be matched to it by index.
Task<std::vector<NutritionFoodCard>> AiNutritionTools::foodCards(std::vector<std::string> ids) {
    std::vector<NutritionFoodCard> cards;
    if (ids.empty()) {
        co_return cards;
    }
    Task<NutritionTables> loading = load();
    const NutritionTables tables = co_await std::move(loading);
    for (const std::string& id : ids) {
        if (const NutritionFood* food = tables.dataset->food(id)) {
            cards.push_back(NutritionFoodCard::fromFood(*food, *tables.dataset));
        }
    }
    co_return cards;
}

}  // namespace kestrova::nutrition
