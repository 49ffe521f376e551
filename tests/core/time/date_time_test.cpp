/*
 * Checks DateTime as an instant in microseconds paired with a flag that says whether its fields
 * are read in UTC or in the local zone. The tests go from fields to text and back, through
 * arithmetic and range limits, and across daylight-saving changes. Where a result depends on the
 * local zone, ScopedTimeZone sets it for the whole process and must be constructed before the
 * first local value is made. Parsing is checked against values built from fields, so the two
 * routes have to agree on both the instant and the flag.
 */
#include "core/time/date_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrova {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;

// Pins the process's local zone for one test and puts the previous one back.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // Copies the text, because the pointer from getenv may stop being valid once setenv
            // changes the variable.
            previous_ = old;
        }
        // The last argument asks for overwriting; with 0 a TZ that is already set would stay in
        // force.
        setenv("TZ", zone, 1);
        // The C library keeps its own copy of the zone rules, and tzset makes it read TZ again.
        // The destructor needs the same call after it restores the variable.
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    // Empty when TZ was not set at all; the destructor then removes the variable and does not
    // write a value.
    std::optional<std::string> previous_;
};

TEST(DateTime, IsoAndRowTextForms) {
    const DateTime t = DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123);
    EXPECT_EQ(t.toIso8601String(), "2024-03-05T07:08:09.123Z");
    EXPECT_EQ(t.toString(), "2024-03-05 07:08:09.123Z");
    // The fraction has three digits, even for a whole second, and grows to six when there are
    // microseconds to show.
    EXPECT_EQ(DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123, 456).toIso8601String(),
              "2024-03-05T07:08:09.123456Z");
    EXPECT_EQ(DateTime::utcFrom(2025, 3, 7).toIso8601String(), "2025-03-07T00:00:00.000Z");

    struct YearCase {
        int year;
        const char* iso;
        const char* row;
    };
    const YearCase years[] = {
        {5, "0005-01-01T00:00:00.000Z", "0005-01-01 00:00:00.000Z"},
        {-1, "-0001-01-01T00:00:00.000Z", "-0001-01-01 00:00:00.000Z"},
        {9999, "9999-01-01T00:00:00.000Z", "9999-01-01 00:00:00.000Z"},
        {12345, "+012345-01-01T00:00:00.000Z", "12345-01-01 00:00:00.000Z"},
        {-10000, "-010000-01-01T00:00:00.000Z", "-10000-01-01 00:00:00.000Z"},
    };
    // The two forms part ways outside four-digit years: 12345 is "+012345" in ISO text, with a
    // sign and six digits, but plain "12345" in the other form. The ISO form is the one read back
    // here.
    for (const auto& y : years) {
        const DateTime d = DateTime::utcFrom(y.year);
        EXPECT_EQ(d.toIso8601String(), y.iso);
        EXPECT_EQ(d.toString(), y.row);
        EXPECT_EQ(parseIso8601(y.iso), d) << y.iso;
    }
}

TEST(DateTime, LocalValuesHaveNoZoneLetter) {
    ScopedTimeZone zone("Europe/Berlin");
    const DateTime midnight = DateTime::localFrom(2026, 12, 15);
    EXPECT_EQ(midnight.toIso8601String(), "2026-12-15T00:00:00.000");
    EXPECT_EQ(midnight.toString(), "2026-12-15 00:00:00.000");
    // Berlin is one hour ahead of UTC in December, so local midnight on the 15th is 23:00 on the
    // 14th in UTC.
    EXPECT_EQ(midnight.toUtc().toIso8601String(), "2026-12-14T23:00:00.000Z");
}

TEST(DateTime, ComponentsArithmeticAndRange) {
    const DateTime t = DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123, 456);
    const DateTimeParts p = t.parts();
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.hour, 7);
    EXPECT_EQ(p.minute, 8);
    EXPECT_EQ(p.second, 9);
    EXPECT_EQ(p.millisecond, 123);
    EXPECT_EQ(p.microsecond, 456);
    EXPECT_EQ(p.weekday, 2);  // Tuesday
    // Weekdays run from 1 for Monday to 7 for Sunday: the epoch was a Thursday, hence 4, and 28
    // December 1969 a Sunday.
    EXPECT_EQ(DateTime::fromMillis(0, true).weekday(), 4);
    EXPECT_EQ(DateTime::utcFrom(1969, 12, 28).weekday(), 7);

    // Before the epoch: fields and milliseconds round towards the past.
    const DateTime before = DateTime::fromMicros(-1, true);
    // Integer division would turn -1 microsecond into 0 milliseconds; rounding down gives -1.
    EXPECT_EQ(before.epochMillis(), -1);
    EXPECT_EQ(before.toIso8601String(), "1969-12-31T23:59:59.999999Z");

    // Fields outside their range carry over.
    EXPECT_EQ(DateTime::utcFrom(2024, 13, 1), DateTime::utcFrom(2025, 1, 1));
    // Day 0 is the day before the 1st, here 29 February as 2024 is a leap year. Month 0 works the
    // same way and gives December of the year before.
    EXPECT_EQ(DateTime::utcFrom(2024, 3, 0), DateTime::utcFrom(2024, 2, 29));
    EXPECT_EQ(DateTime::utcFrom(2024, 1, 1, 24), DateTime::utcFrom(2024, 1, 2));
    EXPECT_EQ(DateTime::utcFrom(2024, 0, 1), DateTime::utcFrom(2023, 12, 1));

    EXPECT_EQ((t + hours(24)).day(), 6);
    EXPECT_EQ((t - hours(24 * 5)).toIso8601String(), "2024-02-29T07:08:09.123456Z");
    EXPECT_EQ(DateTime::utcFrom(2024, 3, 6) - DateTime::utcFrom(2024, 3, 5), hours(24));

    // The limit itself is accepted, and the first millisecond past it on either side is refused.
    // The add below goes over by a single microsecond, so the check has to work at that precision
    // too.
    EXPECT_EQ(DateTime::fromMillis(DateTime::kMaxMillis, true).year(), 275760);
    EXPECT_THROW(DateTime::fromMillis(DateTime::kMaxMillis + 1), std::out_of_range);
    // Converting this many seconds to milliseconds would overflow 64 bits, so the range has to be
    // tested before the multiplication or the wrapped result could pass for a valid time.
    EXPECT_THROW(DateTime::fromSeconds(INT64_MAX / 2), std::out_of_range);
    // The try form reports a value out of range by an empty result, where fromMillis throws.
    EXPECT_FALSE(DateTime::tryFromMillis(-DateTime::kMaxMillis - 1));
    EXPECT_EQ(DateTime::tryFromMillis(1500)->epochMicros, 1'500'000);
    EXPECT_THROW(DateTime::fromMillis(DateTime::kMaxMillis).add(microseconds(1)),
                 std::out_of_range);
    EXPECT_THROW(DateTime::utcFrom(300000), std::out_of_range);
}

TEST(DateTime, EqualityNeedsTheSameZoneOrderingDoesNot) {
    const DateTime utc = DateTime::fromMillis(1000, true);
    const DateTime local = utc.toLocal();
    EXPECT_NE(utc, local);
    EXPECT_TRUE(utc.isAtSameMomentAs(local));
    // Ordering looks at the instant alone, while == also compares the zone flag, so two values can
    // order as equivalent and still be unequal. A std::set would keep one of this pair, a
    // std::unordered_set both.
    EXPECT_TRUE((utc <=> local) == 0);
    EXPECT_TRUE(utc < DateTime::fromMillis(1001));
    EXPECT_TRUE(utc.isBefore(DateTime::fromMillis(1001)));
    EXPECT_TRUE(utc.isAfter(DateTime::fromMillis(999)));
    EXPECT_EQ(std::hash<DateTime>()(utc), std::hash<DateTime>()(DateTime::fromMillis(1000, true)));

    const DateTime now = DateTime::now();
    const DateTime nowUtc = DateTime::nowUtc();
    EXPECT_FALSE(now.utc);
    EXPECT_TRUE(nowUtc.utc);
    // The two clock readings are taken one after the other, so they are compared with a wide
    // margin and not for equality.
    EXPECT_LT(std::chrono::abs(nowUtc - now), std::chrono::seconds(60));
}

TEST(DateTime, ParsesIso8601Forms) {
    // Under UTC a local and a UTC value with the same fields are the same instant, yet they stay
    // unequal because of the flag. The table can therefore tell text without a zone, which must
    // give a local value, from text with Z or an offset, which must give a UTC one.
    ScopedTimeZone zone("UTC");
    struct Case {
        const char* text;
        DateTime expected;
    };
    const auto utc = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0,
                        int us = 0) { return DateTime::utcFrom(y, mo, d, h, mi, s, ms, us); };
    const auto local = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return DateTime::localFrom(y, mo, d, h, mi, s, ms);
    };
    const Case cases[] = {
        {"2024-03-05", local(2024, 3, 5)},
        {"2024-02-29", local(2024, 2, 29)},
        {"2024-03-05T07:08", local(2024, 3, 5, 7, 8)},
        {"2024-03-05T07", local(2024, 3, 5, 7)},
        {"2024-03-05 07:08:09", local(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05T07:08:09.123Z", utc(2024, 3, 5, 7, 8, 9, 123)},
        {"2024-03-05 07:08:09Z", utc(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05T07:08:09z", utc(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05T07:08:09 Z", utc(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05T07:08:09.123456789Z", utc(2024, 3, 5, 7, 8, 9, 123, 456)},
        {"2024-03-05T07:08:09.5Z", utc(2024, 3, 5, 7, 8, 9, 500)},
        {"2024-03-05T07:08:09,5Z", utc(2024, 3, 5, 7, 8, 9, 500)},
        {"2024-03-05T07:08+01:00", utc(2024, 3, 5, 6, 8)},
        {"2024-03-05T07:08:09-0530", utc(2024, 3, 5, 12, 38, 9)},
        {"2024-03-05T07:08:09+05", utc(2024, 3, 5, 2, 8, 9)},
        {"2024-03-05T00:30:00+01:00", utc(2024, 3, 4, 23, 30)},
        {"20240305T070809Z", utc(2024, 3, 5, 7, 8, 9)},
        {"+012345-01-01T00:00:00.000Z", utc(12345, 1, 1)},
        {"-0001-12-31T00:00:00Z", utc(-1, 12, 31)},
    };
    // Offsets are subtracted: 07:08:09-0530 is 12:38:09 in UTC, and 00:30+01:00 falls on the day
    // before. Fraction digits past the sixth are dropped, so .123456789 gives 123 ms and 456 µs.
    for (const auto& c : cases) {
        const auto parsed = parseIso8601(c.text);
        // Stops the test on a failed parse, since the next line dereferences the result.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text << " gave " << parsed->toIso8601String();
    }
}

TEST(DateTime, RejectsMalformedOrImpossibleDates) {
    const char* bad[] = {
        "",
        "2024-3-5",
        "2024-02-30",
        "2023-02-29",
        "2024-13-01",
        "2024-00-10",
        "2024-03-00",
        "2024-03-05T24:00",
        "2024-03-05T07:60",
        "2024-03-05T07:08:60",
        "2024-03-05T07:08+24:00",
        "2024-03-05T07:08+01:60",
        "2024-03-05T",
        "2024-03-05t07:08",
        "2024-03-05T07:08:09.Z",
        " 2024-03-05",
        "2024-03-05 ",
        "2024-03-05T07:08:09Z\n",
        "999999-01-01",  // outside the supported range
        "\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA4-03-05",
        "2024-03-05T07:08:09+01:00:00",
        "March 5, 2024",
    };
    // The parser has to check ranges itself: utcFrom carries hour 24 or day 0 over into a
    // neighbouring day, so building the value first would hide the mistake. The whole text must
    // match as well, which rules out outer spaces and a final newline.
    for (const char* text : bad) {
        EXPECT_FALSE(parseIso8601(text).has_value()) << text;
    }
}

// The written form ("...Z") is read by a short path; it must agree with the full reader, reached
// here through the same instant written with "+00:00", and refuse what the full reader refuses.
TEST(DateTime, WrittenUtcFormReadsAsTheFullReaderReadsIt) {
    const char* texts[] = {
        "2024-03-05T07:08:09Z",           "2024-03-05T07:08:09.1Z",
        "2024-03-05T07:08:09.123Z",       "2024-03-05T07:08:09,123456Z",
        "2024-03-05T07:08:09.1234567Z",   "2024-02-29T23:59:59.999Z",
        "2023-02-29T00:00:00Z",           "2024-13-01T00:00:00Z",
        "2024-03-05T24:00:00Z",           "2024-03-05T07:60:09Z",
        "2024-03-05T07:08:60Z",           "2024-03-05T07:08:09.Z",
        "2024-03-05T07:08:09.12a4Z",      "2024-03-05T07:08:9Z",
        "0001-01-01T00:00:00.000Z",       "9999-12-31T23:59:59.999999Z",
        "2024-03-05T07:08:09.123456789Z", "20x4-03-05T07:08:09Z",
    };
    for (const std::string text : texts) {
        // Swaps the final Z for the offset. Both results are optionals, so two refusals also count
        // as agreement: a text ending in "09.Z" becomes "09.+00:00" and neither may parse.
        std::string viaOffset = text.substr(0, text.size() - 1) + "+00:00";
        EXPECT_EQ(parseIso8601(text), parseIso8601(viaOffset)) << text;
    }
}

TEST(DateTime, IsoTextRoundTrips) {
    // Local text carries no zone, so writing and reading have to happen under the same one. The
    // local values here avoid the hour that is repeated in autumn, whose text could stand for two
    // instants.
    ScopedTimeZone zone("America/New_York");
    const DateTime values[] = {
        DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123, 456),
        DateTime::utcFrom(1969, 7, 20, 20, 17, 40),
        DateTime::localFrom(2024, 7, 1, 12, 0, 0, 1),
        DateTime::localFrom(1999, 12, 31, 23, 59, 59, 999),
        DateTime::fromMicros(-123'456'789, true),
    };
    // The negative value is 1969-12-31T23:57:56.543211Z, which checks microseconds before the
    // epoch in both directions.
    for (const auto& v : values) {
        EXPECT_EQ(parseIso8601(v.toIso8601String()), v) << v.toIso8601String();
    }
}

TEST(DateTime, LocalComponentsAcrossDstUnderBerlinTime) {
    ScopedTimeZone zone("Europe/Berlin");
    // Clocks go forward at 01:00 UTC on 31 March 2024 (02:00 CET becomes 03:00 CEST).
    const DateTime lastWinter = DateTime::fromSeconds(1711846799, false);  // 00:59:59Z
    EXPECT_EQ(lastWinter.hour(), 1);
    EXPECT_EQ(lastWinter.minute(), 59);
    EXPECT_EQ(lastWinter.utcOffsetSeconds(), 3600);
    // One elapsed second moves the wall clock from 01:59:59 to 03:00:00, because add works on the
    // instant and not on the fields.
    const DateTime firstSummer = lastWinter.add(std::chrono::seconds(1));
    EXPECT_EQ(firstSummer.hour(), 3);
    EXPECT_EQ(firstSummer.minute(), 0);
    EXPECT_EQ(firstSummer.utcOffsetSeconds(), 7200);
    EXPECT_EQ(firstSummer.toIso8601String(), "2024-03-31T03:00:00.000");
    EXPECT_EQ(firstSummer.toUtc().hour(), 1);

    // A wall time in the gap moves forward by the gap; a repeated one takes the earlier instant.
    EXPECT_EQ(DateTime::localFrom(2024, 3, 31, 2, 30).toUtc().toIso8601String(),
              "2024-03-31T01:30:00.000Z");
    EXPECT_EQ(DateTime::localFrom(2024, 3, 31, 2, 30).hour(), 3);
    EXPECT_EQ(parseIso8601("2024-03-31T02:30")->toUtc().toIso8601String(),
              "2024-03-31T01:30:00.000Z");
    // 02:30 happens twice on this day, at 00:30 UTC in summer time and at 01:30 UTC in winter
    // time; the first is chosen. 03:30 happens once, in winter time.
    EXPECT_EQ(DateTime::localFrom(2024, 10, 27, 2, 30).toUtc().toIso8601String(),
              "2024-10-27T00:30:00.000Z");
    EXPECT_EQ(DateTime::localFrom(2024, 10, 27, 3, 30).toUtc().toIso8601String(),
              "2024-10-27T02:30:00.000Z");
    EXPECT_EQ(DateTime::localFrom(2024, 7, 1).toUtc().toIso8601String(),
              "2024-06-30T22:00:00.000Z");

    // 24 hours after noon the day before the change is 13:00 local; the next calendar noon is
    // only 23 hours later.
    const DateTime noon = DateTime::localFrom(2024, 3, 30, 12);
    EXPECT_EQ((noon + hours(24)).hour(), 13);
    EXPECT_EQ(DateTime::localFrom(2024, 3, 31, 12) - noon, hours(23));
    // Hour 36 carries over on the calendar to noon of the next day. Adding 36 elapsed hours to
    // midnight would land on 13:00, as an hour is skipped in between.
    EXPECT_EQ(DateTime::localFrom(2024, 3, 30, 36), DateTime::localFrom(2024, 3, 31, 12));
}

TEST(DateTime, FormatsDatePatterns) {
    const DateTime t = DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123);
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"yyyyMMdd-HHmmss", "20240305-070809"},
        {"yyyy-MM-dd", "2024-03-05"},
        {"MMM d, yyyy \xC2\xB7 HH:mm", "Mar 5, 2024 \xC2\xB7 07:08"},
        {"HH:mm", "07:08"},
        {"EEE", "Tue"},
        {"EEEE d MMMM yy", "Tuesday 5 March 24"},
        {"d MMM", "5 Mar"},
        {"h:mm a", "7:08 AM"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSS", "2024-03-05T07:08:09.123"},
        {"'o''clock' ''", "o'clock '"},
        {"y M d H m s S", "2024 3 5 7 8 9 1"},
    };
    // A run of the same letter sets the width or style of a field, from "d" to "EEEE". S counts
    // digits of the fraction, so one S prints 1 for 123 ms. Quoted text is copied, and two quotes
    // in a row give one apostrophe inside or outside quotes.
    for (const auto& c : cases) {
        EXPECT_EQ(formatPattern(t, c.pattern), c.expected) << c.pattern;
    }
    // The 12-hour clock has no hour 0: five past midnight is 12:05 AM, and noon is 12 PM.
    EXPECT_EQ(formatPattern(DateTime::utcFrom(2024, 1, 1, 0, 5), "hh:mm a"), "12:05 AM");
    EXPECT_EQ(formatPattern(DateTime::utcFrom(2024, 1, 1, 12, 5), "h a"), "12 PM");
    EXPECT_EQ(formatPattern(DateTime::utcFrom(5, 1, 1), "yyyy"), "0005");
    // An unknown letter outside quotes is an error and is not copied to the output.
    EXPECT_THROW(formatPattern(t, "yyyy Q"), std::invalid_argument);

    ScopedTimeZone zone("Europe/Berlin");
    // Fields follow the value's own flag: 07:08 UTC prints as 08:08 once converted to local time
    // in Berlin, which is an hour ahead in early March.
    EXPECT_EQ(formatPattern(t.toLocal(), "HH:mm"), "08:08");
}

}  // namespace
}  // namespace kestrova
