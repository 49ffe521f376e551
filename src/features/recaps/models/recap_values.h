// The lenient readers and the number and date texts of the recap views. Card statistics can come
// from another device, so every reader turns a missing or mistyped value into 0 and every text
// is a pure function pinned by a table test.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kestrova::recaps {

using RecapJson = nlohmann::ordered_json;

// An integer unchanged; another number truncated toward zero; text holding an integer (optional
// sign, decimal digits or hexadecimal after 0x) parsed; anything else 0.
std::int64_t recapInt(const RecapJson& value);
// A number converted; text holding a decimal number parsed; anything else 0.
double recapDouble(const RecapJson& value);
// The value under `key` of an object, read as above (0 when absent or not an object).
std::int64_t recapIntAt(const RecapJson& object, std::string_view key);
double recapDoubleAt(const RecapJson& object, std::string_view key);
// The object under `key`, or an empty object when it is absent or not an object.
const RecapJson& recapObjectAt(const RecapJson& object, std::string_view key);
// Text under `key`, or empty when absent or not text.
std::string recapTextAt(const RecapJson& object, std::string_view key);

// Nearest whole number, halves away from zero (3.5 gives 4, -3.5 gives -4).
std::int64_t roundHalfAwayFromZero(double value);

// No decimals with the value's own sign: 12.4 "+12%", -3.6 "-4%", 0.4 "+0%", -0.4 "-0%", 0 "0%".
std::string formatSignedPercent(const RecapJson& value);
// One decimal unless that is a whole number: 2.0 "2", 2.25 "2.3", 1.04 "1".
std::string formatOneDecimal(double value);
// "0 min read" under 1 ms, else the rounded minutes, at least "1 min read".
std::string formatMinRead(std::int64_t milliseconds);
// "almost no" under 1 ms, "1 minute", "3 minutes".
std::string formatGapMinutes(std::int64_t milliseconds);
// The comparison chart's durations: "1 min" up to 1 rounded minute, else "3 mins".
std::string formatComparisonMinutes(std::int64_t milliseconds);
// The history previews' read time: "0m" for none, at least "1m".
std::string formatPreviewMinutes(std::int64_t milliseconds);

// "Monday" .. "Sunday" for 1 .. 7; "January" .. "December" for 1 .. 12; "Jan" .. "Dec".
std::string_view weekdayName(int weekday);
std::string_view monthName(int month);
std::string_view shortMonthName(int month);

// "Monday, January 5, 2026", or the key itself when it is no date.
std::string longDayLabel(std::string_view dayKey);
// "January 2026", or "Month".
std::string monthYearLabel(std::string_view dayKey);
// The month card's title by its month, or "Monthly recap remix".
std::string monthlyRecapTitle(std::string_view dayKey);
// "03/02" for "2026-03-02" (the stored parts as they are); other text unchanged.
std::string shortDayLabel(std::string_view dayKey);

}  // namespace kestrova::recaps
