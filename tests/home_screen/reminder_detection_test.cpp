// Reminder detection with an injected clock: clock and date grammars, precedence, the context
// cleaning, a clock change, the key and the card's date label.
#include <glib.h>
#include <gtest/gtest.h>

#include "features/home_screen/logic/reminder_detection.h"

namespace kestrova::home {
namespace {

// Cases are judged in a named zone rather than a fixed offset, because the clock change tests need
// its rules.
constexpr const char* kZone = "America/New_York";

// An ISO-8601 text with offset to a clock in New York.
DetectionClock at(const char* iso) {
    // With no default zone given, GLib refuses a text that has no offset, so each one must end in
    // an offset or Z.
    GDateTime* t = g_date_time_new_from_iso8601(iso, nullptr);
    EXPECT_NE(t, nullptr) << iso;
    // The Unix time is in whole seconds; the microseconds are added back so that nothing of the
    // text is lost.
    const std::int64_t micros = g_date_time_to_unix(t) * 1'000'000 + g_date_time_get_microsecond(t);
    g_date_time_unref(t);
    // The offset in the text only fixes the instant. Local time is always New York's, so a text
    // ending in Z serves just as well.
    return {micros, kZone};
}

// Thursday 17 December 2026, 10:00 local unless a case says otherwise.
constexpr const char* kThu10 = "2026-12-17T10:00:00-05:00";

// A bare 7 is read as 19:00 but a bare 8 as 08:00. At 10:00, "at 7" is therefore still to come
// today, while "gym at 8" moves to tomorrow. "today at 8am" names its day and cannot move, so it
// gives nothing.
TEST(ReminderDetection, TimesAndDays) {
    // An expected nullopt means no reminder is found, and the context is then not looked at.
    struct Case {
        const char* text;
        const char* now;
        std::optional<LocalMinute> expected;
        const char* context;
    };
    // When cues compete, one wins and the loser stays in the context: "in 2 hours" beats
    // "tonight", "tomorrow" beats "today", and noon beats the later "5pm". An impossible clock
    // such as "13pm" ends the search, even with "at 9" behind it. A count too long for 64 bits is
    // taken as 1, so that case lands one week on; 9000000000000 fits, but its date is out of reach
    // and gives nothing. "today" alone means an hour from now with the seconds dropped: 10:20:45
    // gives 11:20. A context left empty becomes "Reminder".
    const std::vector<Case> cases{
        {"ok", kThu10, std::nullopt, ""},
        {"call mom", kThu10, std::nullopt, ""},
        {"remind me to call mom at 7", kThu10, LocalMinute{2026, 12, 17, 19, 0}, "call mom"},
        {"remind me to call mom at 7", "2026-12-17T20:00:00-05:00",
         LocalMinute{2026, 12, 18, 19, 0}, "call mom"},
        {"at 0 buy milk", kThu10, std::nullopt, ""},
        {"gym at 8", kThu10, LocalMinute{2026, 12, 18, 8, 0}, "gym"},
        {"lunch at 12", kThu10, LocalMinute{2026, 12, 17, 12, 0}, "lunch"},
        {"13pm or at 9", kThu10, std::nullopt, ""},
        {"tomorrow 12am", kThu10, LocalMinute{2026, 12, 18, 0, 0}, "Reminder"},
        {"standup 14:30", kThu10, LocalMinute{2026, 12, 17, 14, 30}, "standup"},
        {"tomorrow", kThu10, LocalMinute{2026, 12, 18, 9, 0}, "Reminder"},
        {"today", "2026-12-17T10:20:45-05:00", LocalMinute{2026, 12, 17, 11, 20}, "Reminder"},
        {"this morning", kThu10, std::nullopt, ""},
        {"today at 8am", kThu10, std::nullopt, ""},
        {"stretch in an hour", "2026-12-17T10:20:45-05:00", LocalMinute{2026, 12, 17, 11, 20},
         "stretch"},
        {"in 0 minutes", kThu10, std::nullopt, ""},
        {"in 99999999999999999999 weeks", kThu10, LocalMinute{2026, 12, 24, 10, 0}, "Reminder"},
        {"in 9000000000000 weeks", kThu10, std::nullopt, ""},
        {"noon tomorrow 5pm", kThu10, LocalMinute{2026, 12, 18, 12, 0}, "5pm"},
        {"today or tomorrow", kThu10, LocalMinute{2026, 12, 18, 9, 0}, "today or"},
        {"tonight in 2 hours", kThu10, LocalMinute{2026, 12, 17, 12, 0}, "tonight"},
        {"Please remind me to pay rent tomorrow!", kThu10, LocalMinute{2026, 12, 18, 9, 0},
         "pay rent"},
        {"remind me to: pay rent tomorrow", kThu10, LocalMinute{2026, 12, 18, 9, 0},
         "remind me to: pay rent"},
        {"tomorrow at 9am", kThu10, LocalMinute{2026, 12, 18, 9, 0}, "Reminder"},
        {"Remind me to call the bank tomorrow at 5pm.", kThu10, LocalMinute{2026, 12, 18, 17, 0},
         "call the bank"},
        {"review next week", kThu10, LocalMinute{2026, 12, 24, 9, 0}, "review"},
        // Weekdays on a Thursday: later this week, a week on for the same day, "next" adds 7.
        {"friday", kThu10, LocalMinute{2026, 12, 18, 9, 0}, "Reminder"},
        {"thursday", kThu10, LocalMinute{2026, 12, 24, 9, 0}, "Reminder"},
        {"next friday", kThu10, LocalMinute{2026, 12, 25, 9, 0}, "Reminder"},
        {"Remember to water plants next Monday", "2026-12-14T10:00:00-05:00",
         LocalMinute{2026, 12, 21, 9, 0}, "water plants"},
        {"monday", "2026-12-20T10:00:00-05:00", LocalMinute{2026, 12, 21, 9, 0}, "Reminder"},
    };
    for (const auto& c : cases) {
        const auto got = detectReminder(c.text, at(c.now));
        if (!c.expected) {
            EXPECT_FALSE(got) << c.text;
            // There is no value to read in this case, so the checks below must be skipped.
            continue;
        }
        // ASSERT rather than EXPECT: it leaves the test before an empty result is dereferenced.
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(got->reminderAt, *c.expected) << c.text;
        EXPECT_EQ(got->reminderContext, c.context) << c.text;
        // Whatever the cue, a reminder has to lie strictly after the clock it was worked out from.
        EXPECT_GT(got->reminderAtEpochMicros, at(c.now).nowEpochMicros) << c.text;
    }
}

TEST(ReminderDetection, ClockChangeDays) {
    // The night New York springs forward (2026-03-08, 02:00 -> 03:00): wall times stay wall times.
    auto s = detectReminder("call dad tomorrow at 9", at("2026-03-07T10:00:00-05:00"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->reminderAt, (LocalMinute{2026, 3, 8, 9, 0}));
    // New York is at UTC-4 by that morning, so 09:00 is 13:00Z. The offset of the day before would
    // give 14:00Z, an hour late.
    EXPECT_EQ(s->reminderAtEpochMicros, at("2026-03-08T13:00:00Z").nowEpochMicros);
    // A relative cue is a span of real time: two hours from 01:30 EST is 04:30 EDT.
    s = detectReminder("in 2 hours", at("2026-03-08T01:30:00-05:00"));
    ASSERT_TRUE(s);
    // 01:30 at UTC-5 is 06:30Z; two hours on is 08:30Z, which reads 04:30 at UTC-4.
    EXPECT_EQ(s->reminderAt, (LocalMinute{2026, 3, 8, 4, 30}));
    // Falling back (2026-11-01): "tonight" is 19:00 on the long day.
    s = detectReminder("tonight", at("2026-11-01T01:30:00-04:00"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->reminderAt, (LocalMinute{2026, 11, 1, 19, 0}));
    // 01:30 comes twice that night and -04:00 picks the first. By 19:00 the offset is -05:00, so
    // the reminder is 18.5 real hours away although the clock face shows 17.5.
    EXPECT_EQ(s->reminderAtEpochMicros, at("2026-11-01T19:00:00-05:00").nowEpochMicros);
}

TEST(ReminderDetection, ContextLengthAndKey) {
    const std::string eighty(80, 'a');
    // Eighty units is the longest context kept whole.
    EXPECT_EQ(cleanReminderContext(eighty, "", std::nullopt), eighty);
    const std::string long81 = std::string(76, 'b') + " " + std::string(4, 'c');
    // At 81 units it is cut to leave room for three dots. The 77th unit is the space, which is
    // trimmed before the dots go on.
    EXPECT_EQ(cleanReminderContext(long81, "", std::nullopt), std::string(76, 'b') + "...");
    // Cut by UTF-16 units and never inside an emoji.
    const std::string emoji = std::string(76, 'd') + "😀😀😀";
    // 76 letters and three emoji of two units each make 82. A cut at 77 would split the first
    // emoji, so it steps back to 76.
    EXPECT_EQ(cleanReminderContext(emoji, "", std::nullopt), std::string(76, 'd') + "...");

    const auto s = detectReminder("  Call Mom Tomorrow ", at(kThu10));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sourceText, "Call Mom Tomorrow");
    // The key joins the whole trimmed text in lower case, not the cleaned context, with the local
    // time. The same words typed in another case give the same key as long as they mean the same
    // minute.
    EXPECT_EQ(reminderSuggestionKey(*s), "call mom tomorrow|2026-12-18T09:00:00.000");
}

TEST(ReminderDetection, DateLabel) {
    const auto clock = at(kThu10);
    EXPECT_EQ(reminderDateLabel({2026, 12, 17, 9, 5}, clock), "Today 09:05");
    EXPECT_EQ(reminderDateLabel({2026, 12, 18, 17, 0}, clock), "Tomorrow 17:00");
    // Beyond tomorrow the label has the weekday and the date without leading zeros, while hours
    // and minutes keep two digits.
    EXPECT_EQ(reminderDateLabel({2027, 1, 1, 14, 0}, clock), "Fri 1/1 14:00");
}

}  // namespace
}  // namespace kestrova::home
