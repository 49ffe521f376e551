// What a note row shows: its label, pills, time label, link pieces and colours.
#include "features/home_screen/logic/note_row_content.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "document/title_link_utils.h"
#include "features/home_screen/logic/note_drag_chip.h"
#include "notes/logic/note_row_helpers.h"

namespace kestrova::home {
namespace {

// Passes hand-built notes and fixed times to the functions behind a row's texts, links and colours
// and compares what they return, with no database or window. Most time checks use this noon, a
// Wednesday, as the current moment, so their results do not depend on when the tests run. The
// clock change test is the exception: it sets its own zone and its own current moments, then
// restores the zone for the tests after it.
const DateTime kNow = DateTime::localFrom(2026, 6, 10, 12, 0);

// Adds elapsed time, not calendar fields: 30 hours after noon is 18:00 the next day only while no
// clock change lies between.
DateTime plus(const DateTime& t, std::int64_t seconds) {
    return DateTime::fromMicros(t.epochMicros + seconds * 1'000'000);
}

TEST(RowLabels, DueAndRelativeTimes) {
    struct Case {
        std::int64_t offsetSeconds;
        const char* text;
    };
    // Less than a minute either way is "now". Two units at most are shown and a zero unit is
    // skipped: 95400 s is 1 d 2 h 30 min and loses its minutes, while 174600 s is 2 d 0 h 30 min
    // and keeps them.
    const Case due[] = {{59, "Due now"},           {-59, "Due now"},          {-61, "Overdue 1m"},
                        {95400, "Due in 1d 2h"},   {174600, "Due in 2d 30m"}, {10800, "Due in 3h"},
                        {-86400 * 3, "Overdue 3d"}};
    for (const Case& c : due) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dueStatusLabel(plus(kNow, c.offsetSeconds), kNow), c.text);
    }
    // The sign picks the wording: 11400 s in the past gives "3h 10m ago", 1200 s ahead gives "in
    // 20m", and 30 s is too short for either.
    EXPECT_EQ(relativeTimeLabel("Completed", plus(kNow, -(3 * 3600 + 600)), kNow),
              "Completed 3h 10m ago");
    EXPECT_EQ(relativeTimeLabel("Starts", plus(kNow, 1200), kNow), "Starts in 20m");
    EXPECT_EQ(relativeTimeLabel("Ends", plus(kNow, 30), kNow), "Ends now");
    EXPECT_EQ(noteCountText(1), "1 note");
    EXPECT_EQ(noteCountText(0), "0 notes");
    EXPECT_EQ(weekdayTimeLabel(DateTime::localFrom(2026, 6, 9, 7, 5)), "Tue · 07:05");
}

TEST(NoteDragChip, OneNoteSpeaksForItselfAGroupCounts) {
    struct Case {
        std::optional<std::string> preview, title;
        std::size_t count;
        bool group;
        const char* label;
        const char* badge;
    };
    // From two notes on, the count replaces the note's own text. For one note the label is the
    // trimmed preview, then the trimmed title, then a fixed word when both are blank or absent.
    const Case cases[] = {
        {"  Pack the tent \n", "Trip", 1, false, "Pack the tent", "THOUGHT"},
        {" \t ", "  Trip  ", 1, false, "Trip", "THOUGHT"},  // a blank preview yields to the title
        {std::nullopt, "Trip", 1, false, "Trip", "THOUGHT"},
        {std::nullopt, "   ", 1, false, "Thought", "THOUGHT"},
        {"Pack the tent", "Trip", 2, true, "2 notes", "THOUGHTS"},
        {std::nullopt, std::nullopt, 12, true, "12 notes", "THOUGHTS"},
    };
    for (const Case& c : cases) {
        db::Thought note;
        note.preview = c.preview;
        note.title = c.title;
        const NoteDragChipContent chip = noteDragChipContent(note, c.count);
        EXPECT_EQ(chip.group, c.group) << c.label;
        EXPECT_EQ(chip.label, c.label);
        EXPECT_EQ(chip.badge, c.badge) << c.label;
    }
}

TEST(RowLabels, LabelFallsBackToVoiceNoteOnlyWhenBlank) {
    db::Thought note;
    note.createdAt = DateTime::localFrom(2026, 3, 5, 14, 7);
    // The date in the fallback name comes from createdAt. It needs both the true flag and the
    // zero; changing either one leaves the label empty.
    EXPECT_EQ(rowLabel(note, true, 0), "voice-note • 5 Mar 2026 14:07");
    EXPECT_EQ(rowLabel(note, true, 3), "");
    EXPECT_EQ(rowLabel(note, false, 0), "");
    note.title = "Title";
    note.preview = "";  // a blank preview wins over the title
    EXPECT_EQ(rowLabel(note, false, 0), "");
    // Only an absent preview gives way to the title. Unlike the drag chip, the row neither skips a
    // blank preview nor trims a padded one.
    note.preview = std::nullopt;
    EXPECT_EQ(rowLabel(note, false, 0), "Title");
    note.preview = "  padded ";
    EXPECT_EQ(rowLabel(note, false, 0), "  padded ");
}

TEST(RowLabels, PillsInOrderWithTheirIcons) {
    const design::AppThemeData theme = design::buildInkLightTheme();
    db::Thought note;
    EXPECT_TRUE(commitmentPills(note, theme, kNow).empty());
    note.status = "done";
    note.completedAt = plus(kNow, -3600);
    note.dueDate = plus(kNow, 7200);
    note.startDate = plus(kNow, 600);
    note.endDate = plus(kNow, 4200);
    auto pills = commitmentPills(note, theme, kNow);
    // Four dates make three pills, because start and end share the last one: 600 s and 4200 s
    // ahead become "Starts in 10m" and "Ends in 1h 10m".
    ASSERT_EQ(pills.size(), 3U);
    EXPECT_EQ(pills[0].text, "Completed 1h ago");  // the status decides, not isTask
    EXPECT_EQ(pills[1].text, "Due in 2h");
    EXPECT_EQ(pills[1].color, theme.semantic.overdueColor);
    EXPECT_EQ(pills[2].icon, PillIcon::play);
    EXPECT_EQ(pills[2].text, "Starts in 10m · Ends in 1h 10m");
    EXPECT_FALSE(pills[2].color.has_value());
    note.startDate = std::nullopt;
    note.completedAt = std::nullopt;  // done without a time: no pill
    pills = commitmentPills(note, theme, kNow);
    // The completed pill is gone, so the due pill moves to index 0. An end without a start follows
    // it with the stop icon instead of play.
    ASSERT_EQ(pills.size(), 2U);
    EXPECT_EQ(pills[1].icon, PillIcon::stop);
}

TEST(RowLabels, InkTimeLabelCountsCalendarDays) {
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 6, 10, 0, 5), kNow), "00:05");
    EXPECT_EQ(inkRowTimeLabel(plus(kNow, 3600 * 30), kNow), "18:00");  // a later day
    // Only 12 h 1 min before noon, but on another date, so the weekday replaces the clock time.
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 6, 9, 23, 59), kNow), "Tue");
    // Six days back still shows a weekday. Ten days back shows day and month, and a date in an
    // earlier year shows month and year.
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 6, 4, 9, 0), kNow), "Thu");
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 5, 31, 9, 0), kNow), "31 May");
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2025, 12, 31, 9, 0), kNow), "Dec 2025");
}

TEST(RowLabels, InkTimeLabelAcrossClockChanges) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the text getenv points to; afterwards the old pointer
    // is only tested for null.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 29 March 2026 has 23 hours there: 23:30 the day before is still "yesterday" at 00:10.
    const DateTime now = DateTime::localFrom(2026, 3, 30, 0, 10);
    // Just 22 h 50 min have passed, since an hour was skipped, yet the note belongs to the
    // previous date.
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 3, 29, 0, 20), now), "Sun");
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 3, 30, 0, 0), now), "00:00");
    // 25 October 2026 has 25 hours: a note from 00:30 that day is one day old at 23:50 the next.
    const DateTime autumn = DateTime::localFrom(2026, 10, 26, 23, 50);
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 10, 25, 0, 30), autumn), "Sun");
    // With the extra hour, 7 days and 49 minutes have passed, but the dates are six apart, so the
    // weekday stays. Dividing elapsed time by 24 hours would give seven days and a date instead.
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 10, 20, 0, 1), autumn), "Tue");
    EXPECT_EQ(inkRowTimeLabel(DateTime::localFrom(2026, 10, 19, 23, 59), autumn), "19 Oct");
    // The zone belongs to the whole process, so later tests would inherit Berlin. An unset TZ is
    // not the same as an empty one, hence the two branches. The checks above are all EXPECT, so a
    // failed one still gets here.
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(RowLinks, SegmentsOfMarkdownAndBareLinks) {
    using Seg = thought_editor::LinkSegment;
    using thought_editor::linkSegments;
    // A segment without an address is plain text. Joined in order, the segments give the text as
    // it is displayed, with the link's label in place of its markup.
    EXPECT_EQ(linkSegments("See [docs](https://example.org/d)."),
              (std::vector<Seg>{
                  {"See ", std::nullopt}, {"docs", "https://example.org/d"}, {".", std::nullopt}}));
    EXPECT_EQ(linkSegments("go www.example.org, now"),
              (std::vector<Seg>{{"go ", std::nullopt},
                                {"www.example.org", "https://www.example.org"},
                                {", now", std::nullopt}}));
    EXPECT_EQ(linkSegments("read https://a.org/x?!"),
              (std::vector<Seg>{{"read ", std::nullopt},
                                {"https://a.org/x", "https://a.org/x"},
                                {"?!", std::nullopt}}));
    // Links that do not lead to the web do not count. Empty means that no web link was found, even
    // though there is text.
    EXPECT_TRUE(linkSegments("[n](kestrova://thought/3) [m](mailto:a@b.c)").empty());
    EXPECT_TRUE(linkSegments("plain text").empty());
    // An image link is no markdown link, but its web address is found bare.
    const auto image = linkSegments("![pic](https://img.org/p.png)");
    ASSERT_EQ(image.size(), 3U);
    EXPECT_EQ(image[1].address, "https://img.org/p.png");
    // Non-ASCII text before a link keeps the cut right (offsets count UTF-16 units).
    EXPECT_EQ(linkSegments("café 😀 https://a.org")[0].text, "café 😀 ");
}

TEST(RowLinks, RowLookupFallsBackToTitleThenBody) {
    db::Thought note;
    note.preview = "no link";
    note.body = "body [x](https://body.org) and https://later.org";
    // Fields are filled from the last choice to the first, so each new link must win over those
    // already there. Within the body the earlier link wins.
    EXPECT_EQ(rowLinkAddress(note), "https://body.org");
    note.title = "t https://title.org";
    EXPECT_EQ(rowLinkAddress(note), "https://title.org");
    note.preview = "p https://preview.org";
    EXPECT_EQ(rowLinkAddress(note), "https://preview.org");
    note = {};
    EXPECT_FALSE(rowLinkAddress(note).has_value());
}

TEST(RowColors, ScheduleChipsReadOnTheirOwnFill) {
    const auto light = design::buildInkLightTheme();
    // A pale chip colour: its text and icon switch to a readable colour on the tinted fill.
    const PaneChipColors pale = paneChipColors(light, 0xFFFFE9A8);
    // The faint tint is blended onto the surface first, so the text's contrast is measured against
    // the colour actually seen behind it.
    EXPECT_EQ(pale.fill,
              design::alphaBlend(design::withOpacity(0xFFFFE9A8, 0.12), light.scheme.surface));
    EXPECT_EQ(pale.border, design::withOpacity(0xFFFFE9A8, 0.2));
    EXPECT_GE(contrastRatio(pale.text, pale.fill), 4.5);
    EXPECT_EQ(pale.icon, pale.text);
    // A deep one keeps its own colour for the icon.
    const PaneChipColors deep = paneChipColors(light, 0xFF1A48CE);
    EXPECT_EQ(deep.icon, 0xFF1A48CEu);
}

TEST(RowColors, ContrastAndAccents) {
    EXPECT_NEAR(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
    // Alpha is dropped before comparing; the first of equals wins.
    EXPECT_EQ(mostReadableOf(0xFFFFFFFF, {0x10000000, 0xFF000000, 0xFFFFFFFF}), 0xFF000000);
    EXPECT_EQ(mostReadableOf(0xFF000000, {0xFFFFFFFF, 0xFFFFFFFF}), 0xFFFFFFFF);
    const auto dark = design::buildInkDarkTheme();
    const auto light = design::buildInkLightTheme();
    EXPECT_EQ(paneAccentColor(dark, 0xFFE06666), design::withOpacity(0xFFE06666, 0.95));
    const design::Argb deep = paneAccentColor(light, 0xFFF0D27A);
    // Both sides go through withOpacity, so the check does not depend on how 0.98 is rounded to a
    // byte.
    EXPECT_EQ(design::alphaOf(deep), design::alphaOf(design::withOpacity(0xFF000000, 0.98)));
    EXPECT_LE(design::toHsl(deep).lightness, 0.45);
    // A pale yellow deepened for a light pane reads against white.
    EXPECT_GT(contrastRatio(design::withAlpha(deep, 255), 0xFFFFFFFF), 3.0);

    db::Thought note;
    // Without a colour of its own the row takes a fixed one. A given colour holds at 1 of 2 and
    // yields to the project colour at 2 of 2.
    EXPECT_EQ(rowCompletionColor(light, std::nullopt, 0, 0), 0xFFF2CC60U);
    EXPECT_EQ(rowCompletionColor(light, 0xFF123456, 1, 2), 0xFF123456U);
    EXPECT_EQ(rowCompletionColor(light, 0xFF123456, 2, 2), light.semantic.projectColor);
    EXPECT_FALSE(rowTaskDone(note, true));  // not a task
    note.isTask = true;
    note.status = "done";
    EXPECT_TRUE(rowTaskDone(note, std::nullopt));
    // A given flag overrides the stored "done"; without one the status decides.
    EXPECT_FALSE(rowTaskDone(note, false));
    EXPECT_EQ(outlineColorsOf(note, light.semantic, 0, false),
              (std::vector<design::Argb>{light.semantic.taskColor}));
    note.isTask = false;
    // The status is still "done" here, so the outline goes by isTask, unlike the completed pill.
    EXPECT_EQ(outlineColorsOf(note, light.semantic, 0, false),
              (std::vector<design::Argb>{light.semantic.noteColor}));
}

}  // namespace
}  // namespace kestrova::home
