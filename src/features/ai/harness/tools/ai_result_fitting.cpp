// Fitting a result into its character allowance. The lengths of the list items are measured once
// and the largest list that fits is found by arithmetic, so fitting a huge result costs about two
// JSON encodings, not one per dropped item.
#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_function_execution.h"

namespace kestrova::ai {
namespace {

// Decimal digits of a number that is zero or more: 0 and 9 give 1, 10 gives 2. The length estimate
// below uses it.
int digits(int n) {
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// Copies the result with the list under key cut to its first kept items, and adds the fields that
// report the cut. The omitted count is written twice, once as a number and once in the note, which
// the estimate in fitFunctionResult relies on.
Json candidate(const Json& result, const std::string& key, const Json& items, int kept,
               int omitted) {
    Json out = result;
    Json list = Json::array();
    for (int i = 0; i < kept; ++i) {
        list.push_back(items[static_cast<std::size_t>(i)]);
    }
    out[key] = std::move(list);
    out["truncated"] = true;
    out["omitted_" + key] = omitted;
    out["truncation_note"] = "The last " + std::to_string(omitted) + " " + key +
                             " did not fit the size limit for one call. Ask for fewer at a time.";
    return out;
}

}  // namespace

// Tries three forms in turn: the result unchanged, the result with its largest list shortened, and
// last a plain prefix of its JSON text. The returned numbers are the length of the chosen form and
// how many list items were dropped.
AiFittedFunctionResult fitFunctionResult(Json result, int limit) {
    // A handler's stray bytes would make the result unwritable for every driver: they are
    // replaced, so the result the model sees is always valid JSON text.
    auto units = jsonTextUnits(result);
    if (!units) {
        result = wellFormedJson(result);
        units = jsonTextUnits(result);
    }
    const auto length = static_cast<long long>(units.value_or(0));
    if (length <= limit) {
        return {std::move(result), static_cast<int>(length), 0};
    }
    std::string chosen;
    long long chosenLength = -1;
    std::vector<long long> chosenItems;
    if (result.is_object()) {
        // Only arrays directly under the top-level object can be shortened. The one with the
        // longest encoding is chosen, since cutting it can free the most room.
        for (const auto& [key, value] : result.items()) {
            if (!value.is_array() || value.empty()) {
                continue;
            }
            std::vector<long long> items;
            long long sum = 0;
            bool encodable = true;
            for (const auto& item : value) {
                const auto itemUnits = jsonTextUnits(item);
                if (!itemUnits) {
                    encodable = false;
                    break;
                }
                items.push_back(static_cast<long long>(*itemUnits));
                sum += items.back();
            }
            // {"v":[a,b]}
            const long long wrapped = 8 + sum + static_cast<long long>(items.size()) - 1;
            // The 8 is the length of an empty {"v":[]}, and one comma stands between neighbours:
            // items of 3 and 4 characters give 8 + 7 + 1 = 16. On a tie the list found first stays
            // chosen.
            if (encodable && wrapped > chosenLength) {
                chosen = key;
                chosenLength = wrapped;
                chosenItems = std::move(items);
            }
        }
    }
    if (chosenLength >= 0) {
        const Json& items = result[chosen];
        const int count = static_cast<int>(chosenItems.size());
        // prefix[k] is the length of the first k items together: items of 3, 4 and 5 give 0, 3, 7,
        // 12.
        std::vector<long long> prefix(chosenItems.size() + 1, 0);
        for (std::size_t i = 0; i < chosenItems.size(); ++i) {
            prefix[i + 1] = prefix[i] + chosenItems[i];
        }
        // Measured with no items and an omitted count of one digit; the loop adds just what
        // changes from there.
        const auto base = jsonTextUnits(candidate(result, chosen, items, 0, 1));
        if (base) {
            const auto baseLength = static_cast<long long>(*base);
            // Starts with the fewest dropped items, so the first form that fits keeps the most.
            // The last round tries the empty list.
            for (int omitted = 1; omitted <= count; ++omitted) {
                const int kept = count - omitted;
                // Each digit beyond the first in the omitted count adds 2, because the count
                // appears twice. With a base of 200 and five items of 10, dropping two gives 200 +
                // 0 + 30 + 2 = 232.
                const long long estimate = baseLength + 2LL * (digits(omitted) - 1) +
                                           prefix[static_cast<std::size_t>(kept)] +
                                           (kept > 1 ? kept - 1 : 0);
                if (estimate > limit) {
                    continue;
                }
                Json fitted = candidate(result, chosen, items, kept, omitted);
                // The estimate only filters; the real encoding decides, and if it is too long the
                // loop drops one more item.
                const auto fittedLength =
                    static_cast<long long>(textUnits(jsonTextForFitting(fitted)));
                if (fittedLength <= limit) {
                    return {std::move(fitted), static_cast<int>(fittedLength), omitted};
                }
            }
        }
    }
    const std::string text = jsonTextForFitting(result);
    Json wrapped = Json::object();
    // Keeps success or failure readable outside the content, which is JSON text cut at the limit
    // and so may not parse by itself.
    wrapped["ok"] = !isFailedResult(result);
    wrapped["truncated"] = true;
    wrapped["content"] = std::string(prefixUnits(text, static_cast<std::size_t>(limit)));
    const auto wrappedLength = textUnits(jsonTextForFitting(wrapped));
    return {std::move(wrapped), static_cast<int>(wrappedLength), 0};
}

}  // namespace kestrova::ai
