// Text forms of DateTime: ISO 8601 output and parsing, the row text form, and date patterns.
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "core/text/regex.h"
#include "core/time/civil.h"
#include "core/time/date_time.h"

namespace kestrova {
namespace {

// The width counts digits without the sign, so -5 at width 4 becomes "-0005". Longer values are
// not cut.
std::string padded(std::int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return (value < 0 ? "-" : "") + digits;
}

// At least four digits, "-" for years before year 0.
std::string fourDigitYear(int year) {
    return padded(year, 4);
}

// Six digits and a sign either way.
std::string sixDigitYear(int year) {
    // The sign is written here and the absolute value passed on, so padded cannot add a second
    // "-".
    return (year < 0 ? "-" : "+") + padded(std::abs(year), 6);
}

// Both text forms come from here and differ in the separator and in years beyond four digits: year
// 12345 is "+012345" with isoYear and "12345" without.
std::string withSeparator(const DateTime& t, char separator, bool isoYear) {
    const DateTimeParts p = t.parts();
    std::string out =
        isoYear && (p.year < -9999 || p.year > 9999) ? sixDigitYear(p.year) : fourDigitYear(p.year);
    out += "-" + padded(p.month, 2) + "-" + padded(p.day, 2);
    out += separator;
    out += padded(p.hour, 2) + ":" + padded(p.minute, 2) + ":" + padded(p.second, 2) + "." +
           padded(p.millisecond, 3);
    if (p.microsecond != 0) {
        out += padded(p.microsecond, 3);
    }
    if (t.utc) {
        out += 'Z';
    }
    return out;
}

// std::from_chars accepts "-" but not "+", so a plus is dropped first. Empty text leaves the value
// at 0, which parseIso8601 uses for fields that are absent. Callers pass at most six digits and a
// sign, so the value fits an int.
int toInt(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr const char* kWeekdayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};

// Writes one run of a pattern letter; the length of the run is the minimum number of digits for
// numeric fields and picks the short or full form for names. Months and weekdays count from 1,
// hence the - 1 when indexing the name tables.
void appendField(std::string& out, char letter, std::size_t count, const DateTimeParts& p) {
    const int width = static_cast<int>(count);
    switch (letter) {
        case 'y':
            // "yy" rounds down so that it stays non-negative: 2024 gives 24 and year -1 gives 99.
            out += count == 2 ? padded(time::floorMod(p.year, 100), 2) : padded(p.year, width);
            return;
        case 'M':
            if (count >= 4) {
                out += kMonthNames[p.month - 1];
            } else if (count == 3) {
                out += std::string(kMonthNames[p.month - 1]).substr(0, 3);
            } else {
                out += padded(p.month, width);
            }
            return;
        case 'd':
            out += padded(p.day, width);
            return;
        case 'E':
            out += count >= 4 ? std::string(kWeekdayNames[p.weekday - 1])
                              : std::string(kWeekdayNames[p.weekday - 1]).substr(0, 3);
            return;
        case 'H':
            out += padded(p.hour, width);
            return;
        case 'h':
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            out += padded(p.hour % 12 == 0 ? 12 : p.hour % 12, width);
            return;
        case 'm':
            out += padded(p.minute, width);
            return;
        case 's':
            out += padded(p.second, width);
            return;
        case 'S': {
            // The fraction is written out as six digits and then cut or extended on the right.
            // With 7 ms and 5 µs it is "007005": SSS gives "007" and eight letters give
            // "00700500". Digits are cut, not rounded.
            std::string fraction = padded(p.millisecond * 1000 + p.microsecond, 6);
            fraction.resize(count, '0');
            out += fraction;
            return;
        }
        case 'a':
            out += p.hour < 12 ? "AM" : "PM";
            return;
        default:
            throw std::invalid_argument(std::string("unsupported date pattern letter '") + letter +
                                        "'");
    }
}

// The form times are written in ("2024-03-05T08:00:00.000Z", any number of fraction digits),
// read without the pattern: sync reads thousands of them a pass. Anything else (or a value out of
// range) is left to the full reader.
std::optional<DateTime> readCanonicalUtc(std::string_view t) {
    // The length test must come first, because the fixed positions after it are read without
    // further checks. The shortest accepted form, "2024-03-05T08:00:00Z", has exactly 20
    // characters.
    if (t.size() < 20 || t.back() != 'Z' || t[4] != '-' || t[7] != '-' || t[10] != 'T' ||
        t[13] != ':' || t[16] != ':') {
        return std::nullopt;
    }
    // Returns -1 when a character is not a digit; the range checks below turn that into nullopt
    // for every field.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (t[i] < '0' || t[i] > '9') {
                return -1;
            }
            value = value * 10 + (t[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    int micros = 0;
    if (t.size() > 20) {
        // With more than 20 characters, position 19 must hold the point or comma. A length of 21
        // would mean a point directly followed by "Z", with no digits.
        if ((t[19] != '.' && t[19] != ',') || t.size() == 21) {
            return std::nullopt;
        }
        const std::size_t digits = t.size() - 21;
        for (std::size_t i = 0; i < 6; ++i) {
            // Missing digits count as zeros on the right, so ".5Z" has one digit and becomes
            // 500000 microseconds.
            const char c = i < digits ? t[20 + i] : '0';
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            micros = micros * 10 + (c - '0');
        }
        // Digits from the seventh on do not change the value, but they must still be digits for
        // the text to be accepted here.
        for (std::size_t i = 26; i < t.size() - 1; ++i) {
            if (t[i] < '0' || t[i] > '9') {
                return std::nullopt;
            }
        }
    }
    // The month is checked before daysInMonth is called, since that uses it as an array index.
    if (year < 0 || month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > time::daysInMonth(year, static_cast<unsigned>(month)) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    try {
        return DateTime::fromMicros(
            DateTime::utcFrom(year, month, day, hour, minute, second, 0, micros).epochMicros, true);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

}  // namespace

std::string DateTime::toIso8601String() const {
    return withSeparator(*this, 'T', true);
}

std::string DateTime::toString() const {
    return withSeparator(*this, ' ', false);
}

std::optional<DateTime> parseIso8601(std::string_view text) {
    if (const auto quick = readCanonicalUtc(text)) {
        return quick;
    }
    // Built once, on the first text the quick reader declines. Groups 1 to 3 are the date, 4 to 6
    // the time, 7 the fraction, 8 the whole zone, 9 its sign, and 10 and 11 the offset's hours and
    // minutes. The zone sits inside the optional time part, so a date followed directly by "Z"
    // does not match. Without separators the last four digits of the date are month and day:
    // "20240305" reads as 2024, 03, 05.
    static const text::Regex kIso(
        R"(^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2}))"
        R"((?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?)"
        R"(( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?\z)");
    const auto m = kIso.search(text);
    if (!m) {
        return std::nullopt;
    }
    const int year = toInt(m->group(1));
    const int month = toInt(m->group(2));
    const int day = toInt(m->group(3));
    const int hour = toInt(m->group(4));
    const int minute = toInt(m->group(5));
    const int second = toInt(m->group(6));
    int micros = 0;
    if (m->matched(7)) {
        std::string fraction(m->group(7).substr(0, 6));  // finer digits are cut off
        // Zeros go on the right because these are decimal places: "5" must become 500000, not 5.
        fraction.resize(6, '0');
        micros = toInt(fraction);
    }
    // Only the year can carry a sign in the pattern, so the time fields need no lower bound.
    if (month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > time::daysInMonth(year, static_cast<unsigned>(month)) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    try {
        // The fields are first read as if in UTC. What they really mean is settled below, by the
        // local zone or by the written offset.
        const DateTime wall = DateTime::utcFrom(year, month, day, hour, minute, second, 0, micros);
        if (!m->matched(8)) {
            return DateTime::fromMicros(time::localWallToEpochMicros(wall.epochMicros), false);
        }
        int offsetSeconds = 0;
        if (m->matched(9)) {
            const int offsetHours = toInt(m->group(10));
            const int offsetMinutes = toInt(m->group(11));
            if (offsetHours > 23 || offsetMinutes > 59) {
                return std::nullopt;
            }
            // An offset east of UTC is positive and is subtracted: 08:00 at +02:00 gives 7200
            // seconds and so 06:00 UTC. A plain "Z" has no sign group and leaves the offset at 0.
            offsetSeconds =
                (offsetHours * 3600 + offsetMinutes * 60) * (m->group(9) == "-" ? -1 : 1);
        }
        // The offset can push a date at the edge of the range over it; the exception then becomes
        // nullopt.
        return DateTime::fromMicros(wall.epochMicros - std::int64_t{offsetSeconds} * 1'000'000,
                                    true);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

std::string formatPattern(const DateTime& t, std::string_view pattern) {
    const DateTimeParts p = t.parts();
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // A doubled quote means one quote character both here, outside quoted text, and inside
            // it: "h 'o''clock'" gives "8 o'clock" at eight.
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            ++i;
            // Copies letters without reading them as fields. Without a closing quote, the rest of
            // the pattern is literal.
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += pattern[i++];
            }
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            std::size_t count = 1;
            // A run of one letter forms one field, so "yyyyMMdd" needs no separators: it splits
            // into four y, two M and two d.
            while (i + count < pattern.size() && pattern[i + count] == c) {
                ++count;
            }
            appendField(out, c, count, p);
            i += count;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace kestrova
