/*
 * Turns a short English text into a future local minute and a cleaned description of what to
 * remember. The lower-cased text is searched once for a clock time and once for a date cue, and
 * either one is enough. The cue gives the day, the clock time or else the cue's default gives the
 * hour, and both are joined in the clock's zone. A result not later than now yields nothing;
 * otherwise the matched cue texts are cut from the text as typed.
 */
#include "features/home_screen/logic/reminder_detection.h"

#include <fmt/format.h>
#include <glib.h>

#include <array>
#include <charconv>
#include <memory>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::home {

namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

struct DateTimeUnref {
    void operator()(GDateTime* t) const { g_date_time_unref(t); }
};
struct ZoneUnref {
    void operator()(GTimeZone* z) const { g_time_zone_unref(z); }
};
using DateTimePtr = std::unique_ptr<GDateTime, DateTimeUnref>;
using ZonePtr = std::unique_ptr<GTimeZone, ZoneUnref>;

constexpr std::int64_t kMicros = 1'000'000;

Regex makeEcma(std::string_view pattern, bool caseInsensitive = false) {
    RegexOptions options;
    options.syntax = RegexSyntax::EcmaScript;
    options.caseInsensitive = caseInsensitive;
    return Regex(pattern, options);
}

ZonePtr zoneFor(const DetectionClock& clock) {
    if (clock.timeZone.empty())
        return ZonePtr(g_time_zone_new_local());
    // An identifier GLib does not know falls back to UTC, not to the local zone.
    GTimeZone* zone = g_time_zone_new_identifier(clock.timeZone.c_str());
    return ZonePtr(zone ? zone : g_time_zone_new_utc());
}

// The GLib constructor takes whole seconds, so the microseconds are added after it. Quotient and
// remainder share a sign, which keeps instants before 1970 right: -1500000 becomes -1 s and
// -500000 µs.
DateTimePtr atInstant(GTimeZone* zone, std::int64_t epochMicros) {
    DateTimePtr utc(g_date_time_new_from_unix_utc(epochMicros / kMicros));
    if (!utc)
        return nullptr;
    DateTimePtr exact(g_date_time_add(utc.get(), epochMicros % kMicros));
    return exact ? DateTimePtr(g_date_time_to_timezone(exact.get(), zone)) : nullptr;
}

std::int64_t epochMicrosOf(GDateTime* t) {
    return g_date_time_to_unix(t) * kMicros + g_date_time_get_microsecond(t);
}

// The matched text is lower-cased like the searched text, and is kept so the same words can be cut
// from the context.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    std::string matchedText;
};

// Only the calendar day of the date is used later. The default clock applies when the text names
// no time: "tomorrow" alone means 09:00.
struct DateCue {
    DateTimePtr date;
    std::string matchedText;
    ClockTime defaultClock;
};

int toInt(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The first pattern that matches decides. The am/pm form must run before the 24-hour one, which
// would read "5:30 pm" as 05:30. A bare number counts only after "at", so "buy 3 apples" names no
// time.
std::optional<ClockTime> findClock(const std::string& lower) {
    static const std::array<std::pair<const char*, int>, 3> words{
        {{"noon", 12}, {"midday", 12}, {"midnight", 0}}};
    for (const auto& [word, hour] : words) {
        if (makeEcma(fmt::format("\\b{}\\b", word)).contains(lower))
            return ClockTime{hour, 0, word};
    }
    static const Regex twelve = makeEcma(R"(\b(?:at\s+)?(\d{1,2})(?::([0-5]\d))?\s*(am|pm)\b)");
    if (const auto m = twelve.search(lower)) {
        int hour = toInt(m->group(1));
        if (hour < 1 || hour > 12)
            return std::nullopt;  // "13pm" ends the search
        const int minute = m->matched(2) ? toInt(m->group(2)) : 0;
        // 5pm gives 17, 12pm stays 12 and 12am becomes 0.
        if (m->group(3) == "pm" && hour < 12)
            hour += 12;
        if (m->group(3) == "am" && hour == 12)
            hour = 0;
        return ClockTime{hour, minute, std::string(m->group())};
    }
    static const Regex twentyFour = makeEcma(R"(\b(?:at\s+)?([01]?\d|2[0-3]):([0-5]\d)\b)");
    if (const auto m = twentyFour.search(lower)) {
        return ClockTime{toInt(m->group(1)), toInt(m->group(2)), std::string(m->group())};
    }
    static const Regex bareAt = makeEcma(R"(\bat\s+(\d{1,2})\b)");
    if (const auto m = bareAt.search(lower)) {
        int hour = toInt(m->group(1));
        if (hour < 1 || hour > 23)
            return std::nullopt;
        // Without am or pm, 1 to 7 is taken as afternoon or evening: "at 5" is 17:00, while "at 8"
        // stays 08:00.
        if (hour <= 7)
            hour += 12;
        return ClockTime{hour, 0, std::string(m->group())};
    }
    return std::nullopt;
}

std::int64_t relativeCount(std::string_view word) {
    static const std::array<std::pair<std::string_view, int>, 13> words{{{"a", 1},
                                                                         {"an", 1},
                                                                         {"one", 1},
                                                                         {"two", 2},
                                                                         {"three", 3},
                                                                         {"four", 4},
                                                                         {"five", 5},
                                                                         {"six", 6},
                                                                         {"seven", 7},
                                                                         {"eight", 8},
                                                                         {"nine", 9},
                                                                         {"ten", 10}}};
    for (const auto& [w, n] : words) {
        if (w == word)
            return n;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size() ? value : 1;
}

// Moves by calendar days and keeps the wall-clock time across a daylight saving change, whereas
// "in 1 day" adds 24 elapsed hours.
DateTimePtr dayAfter(GDateTime* now, int days) {
    return DateTimePtr(g_date_time_add_days(now, days));
}

// The date cue, or none; `overflow` is set when a relative cue leaves the representable range.
std::optional<DateCue> findDateCue(const std::string& lower, GDateTime* now, bool& overflow) {
    // The first kind of cue found wins: a relative span, then a day word, then "next week", then a
    // weekday.
    static const Regex relative = makeEcma(
        R"(\bin\s+(\d+|a|an|one|two|three|four|five|six|seven|eight|nine|ten)\s+(minute|minutes|hour|hours|day|days|week|weeks)\b)");
    if (const auto m = relative.search(lower)) {
        const std::int64_t count = relativeCount(m->group(1));
        const auto unit = m->group(2);
        const std::int64_t seconds = unit.starts_with("minute") ? 60
                                     : unit.starts_with("hour") ? 3600
                                     : unit.starts_with("day")  ? 86400
                                                                : 604800;
        std::int64_t micros = 0;
        // The product can exceed 64 bits, as 15250285 weeks in microseconds do. The flag makes
        // detection give up; an empty result alone would look like no date cue, and a time
        // elsewhere in the text would be offered for today or tomorrow.
        if (__builtin_mul_overflow(count, seconds * kMicros, &micros)) {
            overflow = true;
            return std::nullopt;
        }
        DateTimePtr target(g_date_time_add(now, micros));
        if (!target) {
            overflow = true;
            return std::nullopt;
        }
        // The target's own hour and minute become the default: "in 2 hours" at 10:15 gives 12:15.
        // Seconds are dropped later, so "in 1 minute" at 10:15:40 becomes 10:16:00, still ahead of
        // now.
        ClockTime clock{g_date_time_get_hour(target.get()), g_date_time_get_minute(target.get()),
                        ""};
        return DateCue{std::move(target), std::string(m->group()), clock};
    }
    // Order matters when a text holds several of these: "today" comes last, so "today, this
    // evening" takes 18:00 and not 09:00.
    static const std::array<std::pair<const char*, int>, 6> dayWords{{{"tomorrow", 9},
                                                                      {"tonight", 19},
                                                                      {"this evening", 18},
                                                                      {"this afternoon", 14},
                                                                      {"this morning", 9},
                                                                      {"today", 9}}};
    for (const auto& [word, hour] : dayWords) {
        if (makeEcma(fmt::format("\\b{}\\b", word)).contains(lower)) {
            const int days = std::string_view(word) == "tomorrow" ? 1 : 0;
            return DateCue{dayAfter(now, days), word, ClockTime{hour, 0, ""}};
        }
    }
    static const Regex nextWeek = makeEcma(R"(\bnext\s+week\b)");
    if (const auto m = nextWeek.search(lower)) {
        return DateCue{dayAfter(now, 7), std::string(m->group()), ClockTime{9, 0, ""}};
    }
    static const Regex weekday =
        makeEcma(R"(\b(next\s+)?(monday|tuesday|wednesday|thursday|friday|saturday|sunday)\b)");
    if (const auto m = weekday.search(lower)) {
        static const std::array<std::string_view, 7> names{
            "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
        int named = 1;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == m->group(2))
                named = static_cast<int>(i) + 1;
        }
        // GLib numbers Monday 1 to Sunday 7, as the table does. On a Wednesday (3), "friday" is 5
        // - 3 = 2 days ahead, "monday" -2 + 7 = 5, "wednesday" a full week and "next friday" 2 + 7
        // = 9.
        int offset = named - g_date_time_get_day_of_week(now);
        if (offset <= 0 || m->matched(1))
            offset += 7;
        return DateCue{dayAfter(now, offset), std::string(m->group()), ClockTime{9, 0, ""}};
    }
    return std::nullopt;
}

std::string escapeRegex(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        if (std::string_view("\\^$.*+?()[]{}|/-").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

LocalMinute minuteOf(GDateTime* t) {
    return {g_date_time_get_year(t), g_date_time_get_month(t), g_date_time_get_day_of_month(t),
            g_date_time_get_hour(t), g_date_time_get_minute(t)};
}

}  // namespace

std::string cleanReminderContext(std::string_view source, std::string_view dateText,
                                 std::optional<std::string_view> clockText) {
    std::string out(source);
    // Cues go first so that a request phrase behind a leading cue reaches the start: "Tomorrow
    // remind me to call Bob" becomes "call Bob". Case is ignored because detected cues are
    // lower-cased and the source is not. The space keeps a cue's neighbours from joining.
    for (const auto cue : {std::optional<std::string_view>(dateText), clockText}) {
        if (!cue)
            continue;
        const auto trimmed = text::trim(*cue);
        if (trimmed.empty())
            continue;
        out = makeEcma(escapeRegex(trimmed), true).replaceAll(out, " ");
    }
    static const Regex request = makeEcma(
        R"(^\s*(please\s+)?(remind\s+me\s+to|remember\s+to|dont\s+forget\s+to|don't\s+forget\s+to|can\s+you\s+remind\s+me\s+to)\s+)",
        true);
    out = request.replaceFirst(out, "");
    static const Regex spaces = makeEcma(R"(\s+)");
    out = spaces.replaceAll(out, " ");
    static const Regex edges = makeEcma(R"(^[\s,.;:!-]+|[\s,.;:!-]+$)");
    out = edges.replaceAll(out, "");
    out = std::string(text::trim(out));
    if (out.empty())
        return "Reminder";
    if (text::utf16Length(out) <= 80)
        return out;
    // 77 units plus three dots make the limit of 80. The limit counts UTF-16 units but the string
    // is UTF-8, so the cut needs a converted byte offset.
    out.resize(text::utf16ToUtf8Offset(out, 77));
    return std::string(text::trimRight(out)) + "...";
}

std::optional<ReminderDetectionSuggestion> detectReminder(std::string_view input,
                                                          const DetectionClock& clock) {
    const std::string trimmed(text::trim(input));
    if (text::utf16Length(trimmed) < 3)
        return std::nullopt;
    const ZonePtr zone = zoneFor(clock);
    const DateTimePtr now = atInstant(zone.get(), clock.nowEpochMicros);
    if (!now)
        return std::nullopt;
    const std::string lower = text::toLower(trimmed);

    const auto time = findClock(lower);
    bool overflow = false;
    const auto cue = findDateCue(lower, now.get(), overflow);
    if (overflow)
        return std::nullopt;

    DateTimePtr candidate;
    std::string dateText;
    if (cue) {
        const ClockTime& at = time ? *time : cue->defaultClock;
        GDateTime* day = cue->date.get();
        // A time in the text overrides the cue's default: "tonight" is 19:00 and "tonight at 9pm"
        // is 21:00.
        candidate.reset(g_date_time_new(zone.get(), g_date_time_get_year(day),
                                        g_date_time_get_month(day),
                                        g_date_time_get_day_of_month(day), at.hour, at.minute, 0));
        // Once 09:00 has passed, plain "today" moves to one hour from now, so 14:20 gives 15:20.
        // The date comes from the shifted time too, so 23:30 gives 00:30 on the next day.
        if (candidate && g_date_time_compare(candidate.get(), now.get()) <= 0 &&
            cue->matchedText == "today" && !time) {
            DateTimePtr later(g_date_time_add_hours(now.get(), 1));
            candidate.reset(g_date_time_new(
                zone.get(), g_date_time_get_year(later.get()), g_date_time_get_month(later.get()),
                g_date_time_get_day_of_month(later.get()), g_date_time_get_hour(later.get()),
                g_date_time_get_minute(later.get()), 0));
        }
        dateText = cue->matchedText;
    } else if (time) {
        auto at = [&](GDateTime* day) {
            return DateTimePtr(
                g_date_time_new(zone.get(), g_date_time_get_year(day), g_date_time_get_month(day),
                                g_date_time_get_day_of_month(day), time->hour, time->minute, 0));
        };
        // With no date cue the time means its next occurrence: "at 5" is today 17:00 when written
        // at 16:00, and tomorrow 17:00 when written at 17:00 or later.
        candidate = at(now.get());
        if (candidate && g_date_time_compare(candidate.get(), now.get()) <= 0) {
            candidate = at(dayAfter(now.get(), 1).get());
        }
        dateText = time->matchedText;
    } else {
        return std::nullopt;
    }
    // A cue can still resolve to the past: "this morning" written at 15:00 means 09:00 today and
    // is dropped.
    if (!candidate || g_date_time_compare(candidate.get(), now.get()) <= 0)
        return std::nullopt;

    ReminderDetectionSuggestion suggestion;
    suggestion.sourceText = trimmed;
    suggestion.reminderAt = minuteOf(candidate.get());
    suggestion.reminderAtEpochMicros = epochMicrosOf(candidate.get());
    suggestion.reminderContext = cleanReminderContext(
        trimmed, dateText,
        time ? std::optional<std::string_view>(time->matchedText) : std::nullopt);
    return suggestion;
}

// The resolved minute is part of the key, so "call Bob tomorrow" typed on another day counts as
// new, while a change of case alone does not.
std::string reminderSuggestionKey(const ReminderDetectionSuggestion& s) {
    const auto& at = s.reminderAt;
    return fmt::format("{}|{:04}-{:02}-{:02}T{:02}:{:02}:00.000", text::toLower(s.sourceText),
                       at.year, at.month, at.day, at.hour, at.minute);
}

// Compares calendar days in the clock's zone, not elapsed time: at 23:50 a reminder for 00:10
// reads "Tomorrow 00:10".
std::string reminderDateLabel(const LocalMinute& at, const DetectionClock& clock) {
    const ZonePtr zone = zoneFor(clock);
    const DateTimePtr now = atInstant(zone.get(), clock.nowEpochMicros);
    const std::string time = fmt::format("{:02}:{:02}", at.hour, at.minute);
    if (!now)
        return time;
    const auto today = minuteOf(now.get());
    const auto tomorrow = minuteOf(dayAfter(now.get(), 1).get());
    auto sameDay = [&](const LocalMinute& d) {
        return d.year == at.year && d.month == at.month && d.day == at.day;
    };
    if (sameDay(today))
        return "Today " + time;
    if (sameDay(tomorrow))
        return "Tomorrow " + time;
    static const std::array<const char*, 8> names{"",    "Mon", "Tue", "Wed",
                                                  "Thu", "Fri", "Sat", "Sun"};
    const auto day = static_cast<GDateDay>(at.day);
    const auto month = static_cast<GDateMonth>(at.month);
    const auto year = static_cast<GDateYear>(at.year);
    int weekday = 0;
    // The weekday call needs a valid date, so the check comes first; an invalid one keeps index 0.
    // Valid dates give 1 for Monday to 7 for Sunday.
    if (g_date_valid_dmy(day, month, year)) {
        GDate date;
        g_date_clear(&date, 1);
        g_date_set_dmy(&date, day, month, year);
        weekday = g_date_get_weekday(&date);
    }
    return fmt::format("{} {}/{} {}", names[static_cast<std::size_t>(weekday)], at.month, at.day,
                       time);
}

}  // namespace kestrova::home
