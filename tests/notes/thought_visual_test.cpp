// g++ 12 reports the empty optional inside the table's aggregate temporaries as possibly
// uninitialised when the table is destroyed; every member has an initialiser.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The glyphs, colours, line counts and progress a note row draws, derived from traits alone.
#include "notes/logic/thought_visual.h"

#include <gtest/gtest.h>

namespace kestrova::notes {
namespace {

using design::withOpacity;
using G = ThoughtGlyph;

// Checks what a note row draws for given traits: up to three glyphs with their colours, a line
// count, a progress value and a festive mark. fromTraits takes the theme, the traits and the
// accent flag, while resolve also takes the current festive event. The theme built here gives each
// role its own colour, so a glyph drawn in the wrong role's colour fails the comparison.
design::AppThemeData testTheme() {
    design::AppThemeData theme;
    theme.semantic.noteColor = 0xFF000001;
    theme.semantic.taskColor = 0xFF000002;
    theme.semantic.projectColor = 0xFF000003;
    theme.semantic.eventColor = 0xFF000004;
    theme.semantic.linkColor = 0xFF000005;
    theme.scheme.onSurface = 0xFF202020;
    return theme;
}

const design::AppThemeData kTheme = testTheme();
// These expected colours repeat the raw values from testTheme with the opacity applied, so a
// change to the theme above has to be made here too.
const design::Argb kMuted = withOpacity(0xFF202020, 0.65);
const design::Argb kLink = withOpacity(0xFF000005, 0.95);
const design::Argb kNote = withOpacity(0xFF000001, 0.925);

using Glyphs = std::vector<std::optional<G>>;
// Always yields three slots, so a missing glyph compares as nullopt and a glyph in the wrong
// position is a failure.
Glyphs glyphsOf(const ThoughtVisual& v) {
    return {v.icon, v.secondaryIcon, v.tertiaryIcon};
}

TEST(ThoughtVisual, FirstMatchingRowDecidesTheGlyphs) {
    // A lineCount of nullopt means that no count is drawn, which differs from a count of 1. The
    // traits use designated initialisers, which must follow the order in which the fields are
    // declared.
    struct Case {
        const char* name;
        ThoughtTraits traits;
        bool accent;
        Glyphs glyphs;
        std::optional<int> lineCount;
    };
    // Lengths of 10 and 250 give 1 and 2 lines, and a note with a title but no length still gives
    // 1. In the first row schedule, link and reminder fill the three slots, so the text glyph is
    // the one left out. Audio suppresses the count even with 300 characters of text.
    const std::vector<Case> cases = {
        {"schedule keeps three glyphs, dropping the text glyph",
         {.textLength = 10, .hasSchedule = true, .hasReminder = true, .hasExternalLink = true},
         true,
         {G::schedule, G::linkOutlined, G::notificationsNone},
         1},
        {"audio with text is a voice note",
         {.textLength = 300, .hasAudio = true, .hasText = true},
         true,
         {G::micNoneRounded, std::nullopt, std::nullopt},
         std::nullopt},
        {"text with a link, two lines",
         {.textLength = 250, .hasExternalLink = true},
         true,
         {G::descriptionOutlined, G::linkOutlined, std::nullopt},
         2},
        {"an image and a title is textual",
         {.hasImage = true, .hasText = true},
         true,
         {G::descriptionOutlined, std::nullopt, std::nullopt},
         1},
        {"an image alone",
         {.hasImage = true},
         true,
         {G::imageOutlined, std::nullopt, std::nullopt},
         std::nullopt},
        {"a file alone",
         {.hasFile = true},
         false,
         {G::insertDriveFileOutlined, std::nullopt, std::nullopt},
         std::nullopt},
        {"a task with only a link, muted",
         {.isTask = true, .hasExternalLink = true, .hasVisibleContent = true},
         false,
         {G::linkOutlined, std::nullopt, std::nullopt},
         1},
        {"a task with visible content but nothing to draw keeps its line count",
         {.hasText = true, .isTask = true, .hasVisibleContent = true},
         true,
         {std::nullopt, std::nullopt, std::nullopt},
         1},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure inside the loop.
        SCOPED_TRACE(c.name);
        const ThoughtVisual v = ThoughtVisual::fromTraits(kTheme, c.traits, c.accent);
        EXPECT_EQ(glyphsOf(v), c.glyphs);
        EXPECT_EQ(v.lineCount, c.lineCount);
    }
}

TEST(ThoughtVisual, ProjectsShowProgressInsteadOfLines) {
    // Three subtasks on a note that is not a task itself make it a project. Its 1200 characters
    // yield no line count because progress takes that place.
    const ThoughtVisual v = ThoughtVisual::fromTraits(
        kTheme, {.textLength = 1200, .tasksDone = 1, .tasksTotal = 3}, true);
    EXPECT_EQ(v.icon, G::layersOutlined);
    EXPECT_EQ(v.progressLabel, "1/3");
    EXPECT_DOUBLE_EQ(*v.progress, 1.0 / 3.0);
    EXPECT_FALSE(v.lineCount.has_value());
    // A scheduled project keeps both the line count and the progress.
    const ThoughtVisual scheduled = ThoughtVisual::fromTraits(
        kTheme, {.textLength = 1200, .tasksDone = 0, .tasksTotal = 2, .hasSchedule = true}, true);
    EXPECT_EQ(glyphsOf(scheduled), (Glyphs{G::schedule, G::layersOutlined, std::nullopt}));
    // The same length as in the unscheduled project, but here the count is drawn.
    EXPECT_EQ(scheduled.lineCount, 3);
    // No finished subtask is a progress of 0.0, not an absent one: an empty optional would not
    // compare equal.
    EXPECT_EQ(scheduled.progress, 0.0);
}

TEST(ThoughtVisual, ColoursFollowTheAccentSetting) {
    const ThoughtTraits reminder{.hasReminder = true};
    const ThoughtVisual accented = ThoughtVisual::fromTraits(kTheme, reminder, true);
    EXPECT_EQ(accented.icon, G::notificationsNone);
    EXPECT_EQ(accented.iconColor, kReminderColor);  // full opacity when it stands alone
    EXPECT_FALSE(accented.secondaryIconColor.has_value());

    const ThoughtVisual muted = ThoughtVisual::fromTraits(kTheme, reminder, false);
    EXPECT_EQ(muted.iconColor, kMuted);
    // The muted style fills the second colour for a lone reminder, where the accented style leaves
    // it empty. The third stays unset.
    EXPECT_EQ(muted.secondaryIconColor, kMuted);
    EXPECT_FALSE(muted.tertiaryIconColor.has_value());

    const ThoughtTraits text{.textLength = 5, .hasExternalLink = true};
    const ThoughtVisual noted = ThoughtVisual::fromTraits(kTheme, text, true);
    // Beside a second glyph the text and link colours are drawn slightly transparent, 0.925 and
    // 0.95.
    EXPECT_EQ(noted.iconColor, kNote);
    EXPECT_EQ(noted.secondaryIconColor, kLink);

    // Without accent a scheduled note mutes all three colour fields, even with one glyph.
    const ThoughtVisual schedule = ThoughtVisual::fromTraits(kTheme, {.hasSchedule = true}, false);
    EXPECT_EQ(schedule.tertiaryIconColor, kMuted);
    EXPECT_FALSE(schedule.secondaryIcon.has_value());

    const ThoughtVisual image = ThoughtVisual::fromTraits(kTheme, {.hasImage = true}, false);
    EXPECT_EQ(image.iconColor, kMuted);
    // An image alone sets just the first colour, even when muted, unlike the reminder above.
    EXPECT_FALSE(image.secondaryIconColor.has_value());
    EXPECT_TRUE(image.showAttachmentIndicator);
}

TEST(ThoughtVisual, EmptyVisuals) {
    EXPECT_TRUE(ThoughtVisual::fromTraits(kTheme, {}, true).isEmpty());
    // Being a task is no reason to draw anything; it takes content, whichever colour style is
    // chosen.
    EXPECT_TRUE(ThoughtVisual::fromTraits(kTheme, {.isTask = true}, true).isEmpty());
    EXPECT_TRUE(ThoughtVisual::fromTraits(kTheme, {.isTask = true}, false).isEmpty());
    // A task with text but no visible content draws nothing in the coloured style.
    EXPECT_TRUE(
        ThoughtVisual::fromTraits(kTheme, {.textLength = 3, .isTask = true}, true).isEmpty());
}

TEST(ThoughtVisual, FestiveMarkOnlyForTheCurrentEventAndNeverOnTasks) {
    // Carries an event but no text, link or attachment, so whatever is drawn below comes from the
    // festive match.
    const ThoughtTraits plain{.festiveEventId = "halloween"};
    const ThoughtVisual marked = ThoughtVisual::resolve(kTheme, plain, true, "halloween");
    EXPECT_EQ(marked.icon, G::descriptionOutlined);
    EXPECT_EQ(marked.lineCount, 1);
    EXPECT_EQ(marked.festiveEventId, "halloween");

    // The note's event is not the current one, so the same traits draw nothing at all.
    EXPECT_TRUE(ThoughtVisual::resolve(kTheme, plain, true, "winter").isEmpty());
    ThoughtTraits task = plain;
    task.isTask = true;
    // Gives the task visible content, so that it does not lack the mark merely for being empty.
    task.hasVisibleContent = true;
    EXPECT_FALSE(ThoughtVisual::resolve(kTheme, task, true, "halloween").festiveEventId);
}

}  // namespace
}  // namespace kestrova::notes
