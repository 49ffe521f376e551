/*
 * Turns `recap_cards` columns into RecapCardModel values and keeps period types, their names and
 * the counter keys in step. fromRow passes each column through a lenient helper, so a null pointer
 * or a value of another type ends in a default instead of an error. recapPeriodName is the one
 * source of stored period text: parsing a name and building a sync id both go through it.
 * RecapCounters pairs its values with kRecapCounterKeys by index, so the two arrays must keep the
 * same order.
 */
#include "features/recaps/models/recap_card_model.h"

#include <algorithm>
#include <cctype>

#include "core/json/json_reader.h"
#include "core/text/whitespace.h"

namespace kestrova::recaps {

namespace {

std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Callers can rely on an object: null, non-text, empty, unparsable and non-object JSON (say "[1]")
// all become {}.
RecapJson jsonObjectOf(const db::SqlValue* value) {
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    if (text == nullptr || text->empty()) {
        return RecapJson::object();
    }
    RecapJson parsed = readJsonOrDiscarded<RecapJson>(*text);
    return parsed.is_object() ? parsed : RecapJson::object();
}

// The fallback covers only a null pointer or a non-text value. An empty string is kept, so a
// stored empty quality stays empty and does not become "full".
std::string textOr(const db::SqlValue* value, std::string fallback) {
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? *text : fallback;
}

}  // namespace

std::string_view recapPeriodName(RecapPeriodType type) {
    switch (type) {
        case RecapPeriodType::day:
            return "day";
        case RecapPeriodType::week:
            return "week";
        case RecapPeriodType::month:
            return "month";
        case RecapPeriodType::year:
            return "year";
    }
    // Reached only by a value cast from outside the four enumerators.
    return "day";
}

std::string_view recapPeriodLabel(RecapPeriodType type) {
    switch (type) {
        case RecapPeriodType::day:
            return "Day";
        case RecapPeriodType::week:
            return "Week";
        case RecapPeriodType::month:
            return "Month";
        case RecapPeriodType::year:
            return "Year";
    }
    return "Day";
}

RecapPeriodType recapPeriodTypeFromName(std::optional<std::string_view> name) {
    if (!name) {
        return RecapPeriodType::day;
    }
    // " Week " is trimmed and lowered to "week", then compared with the names recapPeriodName
    // itself returns.
    const std::string lowered = lowerAscii(text::jsTrim(*name));
    for (const RecapPeriodType type : kRecapPeriodTypes) {
        if (lowered == recapPeriodName(type)) {
            return type;
        }
    }
    return RecapPeriodType::day;
}

// Depends on nothing but its arguments, so the same type and start day give the same id: month and
// "2025-03-01" give "recap-card:month:2025-03-01". Renaming a period would change the ids.
std::string recapCardSyncIdFor(RecapPeriodType type, std::string_view periodStartDay) {
    return "recap-card:" + std::string(recapPeriodName(type)) + ":" + std::string(periodStartDay);
}

std::int64_t RecapCounters::get(std::string_view key) const {
    for (std::size_t i = 0; i < kRecapCounterKeys.size(); ++i) {
        if (kRecapCounterKeys[i] == key) {
            return values[i];
        }
    }
    return 0;
}

bool RecapCounters::anyAboveZero() const {
    return std::any_of(values.begin(), values.end(), [](std::int64_t v) { return v > 0; });
}

// Not the opposite of anyAboveZero: a single -3 among zeros makes both false.
bool RecapCounters::allZero() const {
    return std::all_of(values.begin(), values.end(), [](std::int64_t v) { return v == 0; });
}

RecapJson RecapCounters::toJson() const {
    RecapJson json = RecapJson::object();
    for (std::size_t i = 0; i < kRecapCounterKeys.size(); ++i) {
        json[std::string(kRecapCounterKeys[i])] = values[i];
    }
    return json;
}

// Looks up the listed keys only, so other entries in `totals` are ignored and would be lost in a
// toJson round trip.
RecapCounters RecapCounters::fromJson(const RecapJson& totals) {
    RecapCounters counters;
    for (std::size_t i = 0; i < kRecapCounterKeys.size(); ++i) {
        counters.values[i] = recapIntAt(totals, kRecapCounterKeys[i]);
    }
    return counters;
}

std::int64_t sqlInt(const db::SqlValue* value, std::int64_t fallback) {
    if (value == nullptr) {
        return fallback;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(value)) {
        return recapInt(RecapJson(*d));
    }
    if (const auto* s = std::get_if<std::string>(value)) {
        const RecapJson text(*s);
        const std::int64_t parsed = recapInt(text);
        // A parsed 0 is ambiguous, so it counts only when the trimmed text is exactly "0"; any
        // other text that parses to 0 gives the fallback.
        return parsed != 0 || text::jsTrim(*s) == "0" ? parsed : fallback;
    }
    return fallback;
}

bool sqlFlag(const db::SqlValue* value) {
    if (value == nullptr) {
        return false;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(value)) {
        return *d != 0;
    }
    if (const auto* s = std::get_if<std::string>(value)) {
        return *s == "1" || lowerAscii(*s) == "true";
    }
    return false;
}

RecapCardModel RecapCardModel::fromRow(const db::ResultRow& row) {
    RecapCardModel card;
    card.syncId = textOr(row.find("sync_id"), "");
    const auto* type = row.find("period_type");
    const auto* typeText = type != nullptr ? std::get_if<std::string>(type) : nullptr;
    card.periodType = recapPeriodTypeFromName(
        typeText != nullptr ? std::optional<std::string_view>(*typeText) : std::nullopt);
    card.periodStartDay = textOr(row.find("period_start_day"), "");
    card.periodEndDay = textOr(row.find("period_end_day"), "");
    card.stats = jsonObjectOf(row.find("stats_json"));
    card.highlights = jsonObjectOf(row.find("highlights_json"));
    card.quality = textOr(row.find("quality"), "full");
    card.sourceMode = textOr(row.find("source_mode"), "exact");
    // The fallback of -1 keeps "no value" apart from a stored 0: a missing column leaves viewedAt
    // empty, while 0 is passed on as a real time.
    const std::int64_t viewed = sqlInt(row.find("viewed_at"), -1);
    if (viewed >= 0) {
        card.viewedAt = DateTime::tryFromMillis(viewed, true);
    }
    card.deleted = sqlFlag(row.find("deleted"));
    return card;
}

}  // namespace kestrova::recaps
