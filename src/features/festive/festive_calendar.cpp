/*
 * Turns a local date into the festive event, phase and phrases that apply to it. Date arithmetic
 * runs on zone-free day and millisecond counts; the zone matters just when reading the system time
 * or converting to an epoch instant. The event table is built on first use and then shared, and
 * festiveMatch walks it in order, asking each window whether it holds the date.
 * festiveWorkingPhrases builds on that match and falls back to the night phrases. Callers take the
 * current moment from a clock and pass it in.
 */
#include "features/festive/festive_calendar.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/time/civil.h"

namespace kestrova::festive {

namespace {

std::int64_t daysOf(const FestiveDateTime& t) {
    return time::daysFromCivil(t.year, t.month, t.day);
}

// Counts every day as 24 hours, so the difference of two results ignores daylight-saving shifts.
// For example, 1970-01-02 01:00 gives 25 hours, or 90,000,000 ms.
std::int64_t wallMillis(const FestiveDateTime& t) {
    return ((daysOf(t) * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL +
           t.millisecond;
}

FestiveDateTime fromWallMillis(std::int64_t ms) {
    // Floor division keeps the remainder non-negative before 1970: -1 ms becomes day -1 with
    // 86,399,999 ms left, which is 23:59:59.999 on 31 December 1969. Truncating would give day 0
    // and a negative time.
    const std::int64_t days = time::floorDiv<std::int64_t>(ms, 86'400'000);
    std::int64_t rest = ms - days * 86'400'000;
    const time::Civil c = time::civilFromDays(days);
    FestiveDateTime t{static_cast<int>(c.year), c.month, c.day};
    t.hour = static_cast<int>(rest / 3'600'000);
    rest %= 3'600'000;
    t.minute = static_cast<int>(rest / 60'000);
    rest %= 60'000;
    t.second = static_cast<int>(rest / 1000);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

FestiveDateTime localNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    // The C library counts years from 1900 and months from 0, while FestiveDateTime holds the full
    // year and months from 1.
    FestiveDateTime t{tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                      static_cast<unsigned>(tm.tm_mday)};
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    // Taken from the same reading as the seconds; a second call to the clock could land in the
    // next second and pair mismatched values.
    t.millisecond =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

constexpr FestiveWindow day(unsigned m, unsigned d) {
    return {{m, d}, {m, d}, nullptr};
}

// The event keeps views of id and title, not copies, so the text must outlive it. The string
// literals used in the table live as long as the process.
FestiveEvent event(std::string_view id, std::string_view title, FestiveWindow window) {
    FestiveEvent e;
    e.id = id;
    e.title = title;
    e.window = window;
    return e;
}

// The order of the entries is a priority, because festiveMatch stops at the first hit. Halloween
// therefore wins on a Friday the 13th in October, while friday-13th, placed before perseids, wins
// on a Friday 13 August. Moving an entry can change which event such a day shows.
std::vector<FestiveEvent> buildTable() {
    std::vector<FestiveEvent> t;
    FestiveEvent halloween = event("halloween", "Halloween", {{10, 1}, {10, 31}, nullptr});
    // Lies inside the month-long window, so 31 October reaches phase day while 1 to 30 October
    // stay at peak.
    halloween.dayWindow = day(10, 31);
    halloween.phrases = {"carving a thought",        "reading by candlelight",
                         "brewing something wicked", "checking under the bed",
                         "sweeping up the cobwebs",  "gathering moonlight",
                         "listening for creaks",     "counting the bats"};
    // "carving a thought" is also among the ordinary phrases; phrasesFor drops the repeat, so the
    // 8 and 7 entries make a list of 14.
    halloween.peakPhrases = {"consulting the spirits",
                             "summoning an answer",
                             "rattling some old bones",
                             "haunting the archives",
                             "trick-or-treating through your notes",
                             "whispering to the ghosts",
                             "carving a thought"};
    halloween.palette = "ember";
    halloween.prismLine = true;
    halloween.aurora = FestiveAurora{{0xFFFF8A3D, 0xFFE5482F},
                                     {0xFFFFC46B, 0xFFFF8A3D},
                                     {0xFF9B6CFF, 0xFFE5482F},
                                     {0xFFFFC46B, 0xFFFF8A3D}};
    halloween.titleKeywords = {"halloween"};
    halloween.greeting = "Happy Halloween. The notes are restless tonight.";
    halloween.visitor = FestiveVisitor::bat;
    t.push_back(std::move(halloween));

    // Events added this way have no day window, so festiveMatch reports them at phase peak even
    // when they last a single day.
    const auto plain = [&t](std::string_view id, std::string_view title, FestiveWindow w,
                            std::vector<std::string_view> phrases) {
        FestiveEvent e = event(id, title, w);
        e.phrases = std::move(phrases);
        t.push_back(std::move(e));
    };
    plain("christmas", "Christmas", {{12, 24}, {12, 26}, nullptr},
          {"checking it twice", "wrapping it up nicely", "warming by the fire"});
    // The test function decides alone here; the January to December span is not consulted.
    plain("friday-13th", "Friday the 13th", {{1, 1}, {12, 31}, &isFridayThe13th},
          {"touching wood", "avoiding ladders", "crossing my fingers",
           "keeping an eye out for black cats"});
    plain("bat-day", "Bat Appreciation Day", day(4, 17),
          {"hanging around", "thinking upside down", "listening in the dark"});
    plain("cat-day", "International Cat Day", day(8, 8),
          {"napping on it", "knocking an idea off the table", "thinking like a cat",
           "sitting in the box this came in"});
    plain(
        "new-year", "New Year", day(1, 1),
        {"making resolutions", "starting a fresh page", "writing the year correctly, eventually"});
    plain("groundhog-day", "Groundhog Day", day(2, 2),
          {"checking for my shadow", "thinking this again\u2026 and again"});
    plain("valentines", "Valentine\u2019s Day", day(2, 14),
          {"thinking fondly", "writing your notes a love letter", "counting the ways"});
    // Needs no leap-year check: a valid date reaches 29 February only in a leap year, and 1 March
    // has its own ordinal, 60.
    plain("leap-day", "Leap day", day(2, 29), {"spending the bonus day well"});
    plain(
        "pi-day", "Pi Day", day(3, 14),
        {"calculating \u03c0, nearly done", "rounding to 3.14", "thinking in circles, on purpose"});
    plain("st-patricks", "St Patrick\u2019s Day", day(3, 17), {"looking for a four-leaf clover"});
    plain("april-fools", "April Fools\u2019 Day", day(4, 1),
          {"pretending to think", "definitely thinking", "thinking (no, really)"});
    plain("earth-day", "Earth Day", day(4, 22), {"thinking green", "recycling old ideas"});
    plain("may-the-fourth", "May the Fourth", day(5, 4), {"may the fourth be with me"});
    plain("towel-day", "Towel Day", day(5, 25), {"not panicking", "looking for my towel"});
    plain("summer-solstice", "Summer solstice", day(6, 21),
          {"making the most of the light", "thinking on the longest day"});
    plain("moon-landing", "Moon landing", day(7, 20), {"one small step at a time"});
    plain("perseids", "Perseids", {{8, 12}, {8, 13}, nullptr},
          {"watching for shooting stars", "making a wish"});
    plain("pirate-day", "Talk Like a Pirate Day", day(9, 19),
          {"charting a course, arr", "consulting the map"});
    plain("winter-solstice", "Winter solstice", day(12, 21),
          {"thinking through the longest night"});
    plain("new-years-eve", "New Year\u2019s Eve", day(12, 31),
          {"counting down", "wrapping up the year", "saving the best for last"});
    return t;
}

constexpr std::array<std::string_view, 5> kNightPhrases{
    "burning the midnight oil", "thinking by starlight", "keeping the lamp lit",
    "whispering, so as not to wake anyone", "counting stars instead of sheep"};

}  // namespace

int festiveWeekday(const FestiveDateTime& t) {
    // 1970-01-01 was a Thursday (3 with Monday as 0).
    return static_cast<int>(time::floorMod<std::int64_t>(daysOf(t) + 3, 7));
}

FestiveDateTime festiveMidnight(const FestiveDateTime& t) {
    return {t.year, t.month, t.day};
}

FestiveDateTime festiveNextMidnight(const FestiveDateTime& t) {
    // Going through the day count lets the calendar conversion handle month ends, leap days and
    // the year change: 2024-12-31 becomes 2025-01-01.
    const time::Civil c = time::civilFromDays(daysOf(t) + 1);
    return {static_cast<int>(c.year), c.month, c.day};
}

std::int64_t festiveMillisBetween(const FestiveDateTime& from, const FestiveDateTime& to) {
    return wallMillis(to) - wallMillis(from);
}

std::int64_t festiveEpochMicros(const FestiveDateTime& t) {
    return time::localWallToEpochMicros(wallMillis(t) * 1000);
}

std::string festiveDayKey(const FestiveDateTime& t) {
    // Zero padding gives four-digit years a fixed width, so their keys sort as text in date order.
    return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

std::optional<FestiveDateTime> parseFestiveDateTime(std::string_view text) {
    int y = 0, h = 0, mi = 0, s = 0;
    unsigned m = 0, d = 0;
    // sscanf needs a terminated string, which a string_view does not guarantee.
    const std::string copy(text);
    char tail = 0;
    int n = std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%c", &y, &m, &d, &h, &mi, &s, &tail);
    // The count of converted fields tells the forms apart: 3 is a date, 5 adds hours and minutes,
    // 6 adds seconds. Seven means a character followed the seconds, and four means an hour without
    // minutes; empty input yields a negative count and fails the n < 3 test.
    if (n == 7 || n < 3 || n == 4) {
        return std::nullopt;
    }
    // A scan that stops after the day also reports 3, so the length check turns away text such as
    // "2026-02-13T", which has 11 characters.
    if (n == 3 && copy.size() != 10) {
        return std::nullopt;
    }
    // The month is checked before daysInMonth is called with it. The day limit depends on the
    // year: 2024-02-29 passes and 2025-02-29 does not.
    if (m < 1 || m > 12 || d < 1 || d > time::daysInMonth(y, m) || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s > 59) {
        return std::nullopt;
    }
    FestiveDateTime t{y, m, d};
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

FestiveClock systemFestiveClock() {
    const char* fixed = std::getenv("KESTROVA_FESTIVE_NOW");
    if (fixed != nullptr) {
        if (const auto start = parseFestiveDateTime(fixed)) {
            const std::int64_t startMs = wallMillis(*start);
            // Elapsed time comes from the steady clock, so adjusting the system time does not move
            // a fixed start. Both values are captured by copy, so copies of the returned clock
            // stay in step.
            const auto began = std::chrono::steady_clock::now();
            return [startMs, began] {
                const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - began);
                return fromWallMillis(startMs + ran.count());
            };
        }
    }
    // Also reached when the variable is set but does not parse.
    return localNow;
}

int FestiveDate::ordinal() const {
    // A pure count in the leap reference year 2024.
    return static_cast<int>(time::daysFromCivil(2024, month, day) -
                            time::daysFromCivil(2024, 1, 1));
}

bool FestiveWindow::contains(const FestiveDateTime& date) const {
    if (test != nullptr) {
        return test(date);
    }
    const int c = FestiveDate{date.month, date.day}.ordinal();
    const int s = start.ordinal();
    const int e = end.ordinal();
    // An end before the start means the window runs over New Year. From 24 December (358) to 2
    // January (1), 1 January (0) matches through c <= e and 30 December (364) through c >= s.
    return e >= s ? (s <= c && c <= e) : (c >= s || c <= e);
}

std::vector<std::string_view> FestiveEvent::phrasesFor(FestivePhase phase) const {
    std::vector<std::string_view> out = phrases;
    if (phase != FestivePhase::season) {
        for (std::string_view p : peakPhrases) {
            if (std::find(out.begin(), out.end(), p) == out.end()) {
                out.push_back(p);
            }
        }
    }
    return out;
}

std::string FestiveEvent::text() const {
    return fmt::format("FestiveEvent({})", id);
}

bool isFridayThe13th(const FestiveDateTime& date) {
    return date.day == 13 && festiveWeekday(date) == 4;
}

std::span<const FestiveEvent> festiveEvents() {
    // Fixed at build time and never changed: one table for the process.
    static const std::vector<FestiveEvent> table = buildTable();
    return table;
}

const FestiveEvent* festiveEventById(std::string_view id) {
    for (const FestiveEvent& e : festiveEvents()) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

// The returned pointer refers into the given table, which must outlive the match. Phase season is
// never returned from here.
std::optional<FestiveMatch> festiveMatch(const FestiveDateTime& now,
                                         std::span<const FestiveEvent> table) {
    for (const FestiveEvent& e : table) {
        // The narrower window is tested first, because the wider one would also accept 31 October
        // and report just peak.
        if (e.dayWindow && e.dayWindow->contains(now)) {
            return FestiveMatch{&e, FestivePhase::day};
        }
        if (e.window.contains(now)) {
            return FestiveMatch{&e, FestivePhase::peak};
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string_view>> festiveWorkingPhrases(const FestiveDateTime& now) {
    if (const auto match = festiveMatch(now)) {
        auto list = match->event->phrasesFor(match->phase);
        if (!list.empty()) {
            return list;
        }
    }
    // Reached when no event matches or its list is empty, so an event's phrases take precedence at
    // 02:00 as well. The night ends at 04:59; 05:00 yields none.
    if (now.hour < 5) {
        return std::vector<std::string_view>(kNightPhrases.begin(), kNightPhrases.end());
    }
    return std::nullopt;
}

}  // namespace kestrova::festive
