/*
 * Builds food cards from dataset entries and moves them to and from JSON, and gathers from lookup
 * results the food ids and gram amounts that cards need. Writing goes from the envelope to each
 * card to each value, and reading takes the same path back, checking types on the way. A malformed
 * card or value throws NutritionSnapshotError, while an envelope that is not version 1 yields an
 * empty list. The two functions over lookup results never throw for an entry of the wrong shape;
 * they skip it.
 */
#include "features/nutrition/nutrition_food_card.h"

#include <algorithm>

namespace kestrova::nutrition {
namespace {

using Json = nlohmann::json;

// A missing key and an explicit null both give nullopt. A value of another type throws instead of
// passing for absent, so damaged data is not silently dropped.
std::optional<std::string> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw NutritionSnapshotError(std::string("Food card: ") + key + " must be a text.");
    }
    return it->get<std::string>();
}

// Missing and null fail here with the same message as a wrong type. An empty string passes, since
// only the type is checked.
std::string requiredText(const Json& object, const char* key) {
    auto value = optionalText(object, key);
    if (!value) {
        throw NutritionSnapshotError(std::string("Food card: ") + key + " must be a text.");
    }
    return std::move(*value);
}

Json orNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// The order of the elements is the format: fromJson reads them by index, so a change here must be
// made there too.
Json NutritionCardValue::toJson() const {
    return Json::array({nutrientId, en, nb, unit, decimals, orNull(parent),
                        per100g ? Json(*per100g) : Json(nullptr)});
}

NutritionCardValue NutritionCardValue::fromJson(const Json& list) {
    // The array and size tests come first because indexing a const list past its end is undefined.
    // Lists longer than seven pass, and the extra elements are ignored.
    if (!list.is_array() || list.size() < 7 || !list[0].is_string() || !list[1].is_string() ||
        !list[2].is_string() || !list[3].is_string() || !list[4].is_number() ||
        !(list[5].is_null() || list[5].is_string()) ||
        !(list[6].is_null() || list[6].is_number())) {
        throw NutritionSnapshotError(
            "Food card: a value must be [id, en, nb, unit, decimals, "
            "parent, per 100 g].");
    }
    NutritionCardValue v;
    v.nutrientId = list[0].get<std::string>();
    v.en = list[1].get<std::string>();
    v.nb = list[2].get<std::string>();
    v.unit = list[3].get<std::string>();
    // Clamped while still a double, because casting a double outside the range of int is
    // undefined. A stored 1e12 becomes 1000, and 1.9 is cut to 1.
    v.decimals = static_cast<int>(std::clamp(list[4].get<double>(), -1000.0, 1000.0));
    if (list[5].is_string()) {
        v.parent = list[5].get<std::string>();
    }
    if (list[6].is_number()) {
        v.per100g = list[6].get<double>();
    }
    return v;
}

NutritionFoodCard NutritionFoodCard::fromFood(const NutritionFood& food,
                                              const NutritionDataset& dataset) {
    // Positional initialisation, so the arguments must follow the field order of
    // NutritionFoodCard. The grams stay empty, as a dataset entry knows no looked-up amount.
    NutritionFoodCard card{food.id,    food.nb,           food.en, food.url,
                           food.urlEn, dataset.fetchedAt, {},      std::nullopt};
    for (const NutritionNutrient& n : dataset.nutrients) {
        const double* value = findValue(food.values, n.id);
        // A nutrient the food has no value for still gets its row, with an empty per100g that is
        // stored as null. Unknown thus stays distinct from a measured 0, and every card lists the
        // dataset's nutrients in the same order.
        card.values.push_back(
            NutritionCardValue{n.id, n.en, n.nb, n.unit, n.decimals, n.parent,
                               value ? std::optional<double>(*value) : std::nullopt});
    }
    return card;
}

Json NutritionFoodCard::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["nb"] = nb;
    // Absent optional fields are left out rather than written as null; fromJson reads both forms
    // alike.
    if (en) {
        out["en"] = *en;
    }
    out["url"] = url;
    if (urlEn) {
        out["urlEn"] = *urlEn;
    }
    out["dataset"] = dataset;
    Json list = Json::array();
    for (const NutritionCardValue& v : values) {
        list.push_back(v.toJson());
    }
    out["values"] = std::move(list);
    if (grams) {
        out["grams"] = *grams;
    }
    return out;
}

NutritionFoodCard NutritionFoodCard::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw NutritionSnapshotError("Food card: must be an object.");
    }
    NutritionFoodCard card;
    card.id = requiredText(json, "id");
    card.nb = requiredText(json, "nb");
    card.en = optionalText(json, "en");
    card.url = requiredText(json, "url");
    card.urlEn = optionalText(json, "urlEn");
    // Unlike the other plain text fields, the dataset may be missing and then becomes an empty
    // string.
    card.dataset = optionalText(json, "dataset").value_or("");
    // Missing or null values leave the list empty, but any other type that is not a list is an
    // error.
    if (const auto values = json.find("values"); values != json.end() && !values->is_null()) {
        if (!values->is_array()) {
            throw NutritionSnapshotError("Food card: values must be a list.");
        }
        for (const Json& v : *values) {
            card.values.push_back(NutritionCardValue::fromJson(v));
        }
    }
    // Cards stored before the amount was kept show 100 g, as they did.
    if (const auto grams = json.find("grams");
        grams != json.end() && grams->is_number() && grams->get<double>() > 0) {
        // Zero, negative or non-numeric grams never get here and raise no error; the card just
        // keeps no amount.
        card.grams = grams->get<double>();
    }
    return card;
}

Json foodCardsToJson(const std::vector<NutritionFoodCard>& cards) {
    Json foods = Json::array();
    for (const NutritionFoodCard& c : cards) {
        foods.push_back(c.toJson());
    }
    // The version written here must match the one foodCardsFromJson tests for, or stored cards
    // would no longer be read.
    return Json{{"v", 1}, {"foods", std::move(foods)}};
}

std::vector<NutritionFoodCard> foodCardsFromJson(const Json& json) {
    std::vector<NutritionFoodCard> cards;
    // The presence of "foods" is tested before it is indexed, because a const object may not be
    // indexed by a missing key.
    if (!json.is_object() || json.value("v", 0) != 1 || !json.contains("foods") ||
        !json["foods"].is_array()) {
        return cards;
    }
    for (const Json& food : json["foods"]) {
        // An error in one card leaves this function as an exception, so the cards already read are
        // not returned.
        cards.push_back(NutritionFoodCard::fromJson(food));
    }
    return cards;
}

// Ids keep the order in which they first appear, so the limit drops the latest foods, not the
// earliest.
std::vector<std::string> foodCardIds(const std::vector<nlohmann::ordered_json>& results) {
    constexpr std::size_t kMaxCards = 8;
    std::vector<std::string> ids;
    for (const auto& result : results) {
        const auto ok = result.find("ok");
        const auto items = result.find("items");
        // Both iterators are compared with end() before use. A result that is not an object also
        // stops here, since find() on it returns end().
        if (ok == result.end() || *ok != true || items == result.end() || !items->is_array()) {
            continue;
        }
        for (const auto& item : *items) {
            const auto id = item.is_object() ? item.find("food_id") : item.end();
            if (id == item.end() || !id->is_string()) {
                continue;
            }
            const std::string text = id->get<std::string>();
            // A linear search is enough, as the list never holds more than kMaxCards ids.
            if (std::find(ids.begin(), ids.end(), text) == ids.end()) {
                ids.push_back(text);
                if (ids.size() == kMaxCards) {
                    return ids;
                }
            }
        }
    }
    return ids;
}

}  // namespace kestrova::nutrition

namespace kestrova::nutrition {

// Not limited to eight foods like foodCardIds, so the map can hold ids that got no card. A food
// without a usable weight has no entry.
std::map<std::string, double> foodCardGrams(const std::vector<nlohmann::ordered_json>& results) {
    std::map<std::string, double> grams;
    for (const auto& result : results) {
        const auto ok = result.find("ok");
        const auto items = result.find("items");
        if (ok == result.end() || *ok != true || items == result.end() || !items->is_array()) {
            continue;
        }
        for (const auto& item : *items) {
            if (!item.is_object()) {
                continue;
            }
            const auto id = item.find("food_id");
            const auto portion = item.find("portion");
            if (id == item.end() || !id->is_string() || portion == item.end() ||
                !portion->is_object()) {
                continue;
            }
            const auto weight = portion->find("grams");
            if (weight != portion->end() && weight->is_number() && weight->get<double>() > 0) {
                // emplace leaves an existing key alone, so the first positive weight wins:
                // portions of 150 g and then 40 g of one food give 150. A portion without a
                // positive weight does not claim the place.
                grams.emplace(id->get<std::string>(), weight->get<double>());
            }
        }
    }
    return grams;
}

}  // namespace kestrova::nutrition
