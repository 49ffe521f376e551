/*
 * Reads loosely typed JSON values and turns numbers and day keys into display texts. The keyed
 * readers look a member up and hand it to recapInt or recapDouble, which fall back to 0 through
 * the optional results of the text parsers. Rounding to whole numbers goes through
 * roundHalfAwayFromZero, and so through truncated, which keeps out-of-range values from reaching
 * an integer cast. The date texts parse their key first and have a fallback for a key that is no
 * date, except shortDayLabel, which only splits the text.
 */
#include "features/recaps/models/recap_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/text/whitespace.h"
#include "features/recaps/models/recap_calendar.h"

namespace kestrova::recaps {

namespace {

// The sign is taken off before the base is chosen, so "-0x10" gives -16. The digits are read as
// unsigned, which makes a second sign fail.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = text::jsTrim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Needs at least one character after the prefix; a bare "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole text must be used up, so "12a" is no integer. Keeping the magnitude within the
    // signed maximum makes both the cast and the negation below free of overflow.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
        magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

std::optional<double> parseDecimal(std::string_view text) {
    text = text::jsTrim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", so the finite check is what turns those away.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::int64_t truncated(double value) {
    // Casting a double outside the 64-bit range is undefined behavior. The limit lies a little
    // below 2^63, about 9.22e18, and NaN and infinities give 0 as well.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        return 0;
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

std::int64_t roundedMinutes(std::int64_t milliseconds) {
    return roundHalfAwayFromZero(static_cast<double>(milliseconds) / 60000.0);
}

// One static object, so that recapObjectAt can return a reference that stays valid after the call.
const RecapJson& emptyObject() {
    static const RecapJson empty = RecapJson::object();
    return empty;
}

}  // namespace

std::int64_t recapInt(const RecapJson& value) {
    if (value.is_number_integer()) {
        // is_number_integer is true for unsigned values too. Those above the signed maximum are
        // held at it, since a plain cast would turn them negative.
        return value.is_number_unsigned()
                   ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                         value.get<std::uint64_t>(),
                         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
                   : value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return truncated(value.get<double>());
    }
    if (value.is_string()) {
        return parseInteger(value.get_ref<const std::string&>()).value_or(0);
    }
    return 0;
}

double recapDouble(const RecapJson& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        return parseDecimal(value.get_ref<const std::string&>()).value_or(0);
    }
    return 0;
}

std::int64_t recapIntAt(const RecapJson& object, std::string_view key) {
    if (!object.is_object()) {
        return 0;
    }
    const auto it = object.find(key);
    return it == object.end() ? 0 : recapInt(*it);
}

double recapDoubleAt(const RecapJson& object, std::string_view key) {
    if (!object.is_object()) {
        return 0;
    }
    const auto it = object.find(key);
    return it == object.end() ? 0 : recapDouble(*it);
}

// The result refers either into the given object or to the shared empty one. Keep the argument
// alive while using it, and don't pass a temporary.
const RecapJson& recapObjectAt(const RecapJson& object, std::string_view key) {
    if (!object.is_object()) {
        return emptyObject();
    }
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : emptyObject();
}

std::string recapTextAt(const RecapJson& object, std::string_view key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t roundHalfAwayFromZero(double value) {
    return truncated(std::round(value));
}

// The sign comes from the number before rounding and is put in front by hand, because a magnitude
// rounded to 0 has lost it.
std::string formatSignedPercent(const RecapJson& value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        // Other types go through their JSON text, so null becomes "null", fails to parse and
        // counts as 0.
        number =
            parseDecimal(value.is_string() ? value.get<std::string>() : value.dump()).value_or(0);
    }
    const std::int64_t magnitude = std::llabs(roundHalfAwayFromZero(number));
    if (number > 0) {
        return "+" + std::to_string(magnitude) + "%";
    }
    if (number < 0) {
        return "-" + std::to_string(magnitude) + "%";
    }
    return "0%";
}

std::string formatOneDecimal(double value) {
    // Halves of the stored value go away from zero (2.25 is 2.3), as a fixed-point text does.
    const long double scaled = std::fabs(static_cast<long double>(value)) * 10.0L;
    // Works on the absolute value, so floor and the half step move away from zero for negative
    // values too; 2.25 scales to 22.5, becomes 23 tenths and gives 2.3.
    long double tenths = std::floor(scaled);
    if (scaled - tenths >= 0.5L) {
        tenths += 1;
    }
    const double oneDecimal = static_cast<double>(tenths / 10.0L) * (value < 0 ? -1 : 1);
    // Decides on the value already rounded to tenths: 1.04 has become 1.0 and prints as "1", while
    // 1.06 has become 1.1 and keeps its decimal.
    const double whole = std::round(oneDecimal);
    char text[64];
    if (std::fabs(oneDecimal - whole) > 0.0001) {
        std::snprintf(text, sizeof text, "%.1f", oneDecimal);
    } else {
        // Printing as an integer also drops the sign of a negative zero, so -0.04 gives "0".
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    }
    return text;
}

std::string formatMinRead(std::int64_t milliseconds) {
    if (milliseconds < 1) {
        return "0 min read";
    }
    // 20000 ms rounds to 0 minutes yet still reads as 1, since some reading took place; 90000 ms
    // is 1.5 and reads as 2.
    const std::int64_t minutes = roundedMinutes(milliseconds);
    return minutes > 1 ? std::to_string(minutes) + " min read" : "1 min read";
}

std::string formatGapMinutes(std::int64_t milliseconds) {
    if (milliseconds < 1) {
        return "almost no";
    }
    const std::int64_t minutes = roundedMinutes(milliseconds);
    return minutes > 1 ? std::to_string(minutes) + " minutes" : "1 minute";
}

std::string formatComparisonMinutes(std::int64_t milliseconds) {
    // Unlike its neighbors this has no case of its own for zero, so 0 ms also gives "1 min".
    const std::int64_t minutes = roundedMinutes(milliseconds);
    return minutes > 1 ? std::to_string(minutes) + " mins" : "1 min";
}

std::string formatPreviewMinutes(std::int64_t milliseconds) {
    if (milliseconds <= 0) {
        return "0m";
    }
    const std::int64_t minutes = roundedMinutes(milliseconds);
    return minutes <= 1 ? "1m" : std::to_string(minutes) + "m";
}

std::string_view weekdayName(int weekday) {
    static constexpr std::array<std::string_view, 7> kNames = {
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // A number out of range gives an empty view. The views point at static text, so they stay
    // valid after the call.
    return weekday >= 1 && weekday <= 7 ? kNames[static_cast<std::size_t>(weekday - 1)] : "";
}

std::string_view monthName(int month) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? kNames[static_cast<std::size_t>(month - 1)] : "";
}

std::string_view shortMonthName(int month) {
    // Also fine for a month out of range: substr from 0 on an empty view is allowed and gives an
    // empty view.
    return monthName(month).substr(0, 3);
}

std::string longDayLabel(std::string_view dayKey) {
    const auto day = parseDayKey(dayKey);
    if (!day) {
        return std::string(dayKey);
    }
    // The year is the first four characters of the key that recapDayKey writes for the parsed day,
    // not a number formatted here.
    return std::string(weekdayName(day->weekday())) + ", " + std::string(monthName(day->month)) +
           " " + std::to_string(day->day) + ", " + recapDayKey(*day).substr(0, 4);
}

std::string monthYearLabel(std::string_view dayKey) {
    const auto day = parseDayKey(dayKey);
    if (!day) {
        return "Month";
    }
    return std::string(monthName(day->month)) + " " + std::to_string(day->year);
}

std::string monthlyRecapTitle(std::string_view dayKey) {
    static constexpr std::array<std::string_view, 12> kTitles = {"Fresh Start, Fresh Scribbles",
                                                                 "Short Month, Big Feelings",
                                                                 "March of the Mind",
                                                                 "April Ideas in Bloom",
                                                                 "May the Thoughts Flow",
                                                                 "June in Full Draft",
                                                                 "July, Fully Jotted",
                                                                 "August on Thought Repeat",
                                                                 "September to Remember",
                                                                 "Thought-ober Highlights",
                                                                 "Novel Notes November",
                                                                 "December, Wrapped and Written"};
    // The table is indexed without a range check, so this relies on parseDayKey giving months from
    // 1 to 12 only.
    const auto day = parseDayKey(dayKey);
    return day ? std::string(kTitles[static_cast<std::size_t>(day->month - 1)])
               : "Monthly recap remix";
}

std::string shortDayLabel(std::string_view dayKey) {
    const std::size_t first = dayKey.find('-');
    const std::size_t second =
        first == std::string_view::npos ? first : dayKey.find('-', first + 1);
    // Exactly two hyphens are required; with fewer or more the text comes back as it is. For
    // "2026-03-02" they sit at 4 and 7, which cuts out "03" and "02". The parts aren't checked as
    // a date.
    if (second == std::string_view::npos ||
        dayKey.find('-', second + 1) != std::string_view::npos) {
        return std::string(dayKey);
    }
    return std::string(dayKey.substr(first + 1, second - first - 1)) + "/" +
           std::string(dayKey.substr(second + 1));
}

}  // namespace kestrova::recaps
