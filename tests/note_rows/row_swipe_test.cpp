// A sideways swipe on a row (commit points, progress, the slide back), the colours of the panel a
// swipe to the right reveals, and the done dimming's levels.
#include "features/home_screen/logic/row_swipe.h"

#include <gtest/gtest.h>

#include "features/home_screen/logic/note_row_content.h"

namespace kestrova::home {
namespace {

// Drives RowSwipe through begin, moveBy and then end or cancel, and checks the functions that turn
// a note's state or a progress value into colours, opacities and positions. RowSwipe carries state
// between calls: begin supplies the row's width and opens the swipe, moves add up until end or
// cancel, and end both reports the action and clears the swipe. The other functions take all they
// need as arguments, so their checks can stand in any order.
TEST(RowSwipe, CommitsPastFortyPercentEitherWayAndAlwaysSlidesBack) {
    struct Case {
        double dx;
        std::optional<RowSwipeAction> action;
    };
    // With a width of 400 the commit point is 0.4 * 400 = 160, and reaching it exactly is enough,
    // while 159 is not.
    const Case cases[] = {{160, RowSwipeAction::process},  {159, std::nullopt},
                          {-160, RowSwipeAction::archive}, {-100, std::nullopt},
                          {5000, RowSwipeAction::process}, {0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        RowSwipe swipe;
        swipe.begin(7, 400);
        swipe.moveBy(c.dx);
        EXPECT_EQ(swipe.end(), c.action);
        EXPECT_FALSE(swipe.active());
        EXPECT_EQ(swipe.offset(), 0) << "the row never stays swiped away";
    }
}

TEST(RowSwipe, ProgressCountsOnlyTowardsProcessAndTheOffsetStaysWithinTheRow) {
    RowSwipe swipe;
    swipe.moveBy(50);
    EXPECT_EQ(swipe.offset(), 0) << "nothing moves before a swipe begins";
    swipe.begin(3, 400);
    swipe.moveBy(-120);
    EXPECT_EQ(swipe.processProgress(), 0) << "a swipe to the left is no progress to process";
    // Moves add up from the left side: -120 + 220 = 100, and 100 / 400 gives 0.25.
    swipe.moveBy(220);
    EXPECT_DOUBLE_EQ(swipe.processProgress(), 0.25);
    swipe.moveBy(10'000);
    EXPECT_EQ(swipe.offset(), 400);
    EXPECT_EQ(swipe.processProgress(), 1);
    // The row is at its full 400 here, so without the cancel end() would report process.
    swipe.cancel();
    EXPECT_EQ(swipe.end(), std::nullopt) << "a cancelled swipe commits nothing";
}

TEST(RowSwipe, PanelColoursFollowWhatTheNoteIsWithoutRepeats) {
    design::AppSemanticColors semantic;
    semantic.taskColor = 0xFF000001;
    semantic.dueSoonColor = 0xFF000002;
    semantic.eventColor = 0xFF000003;
    semantic.linkColor = 0xFF000004;
    // The colours are small distinct numbers so that the expected lists show their order.
    semantic.noteColor = 0xFF000001;  // the same as the task colour: listed once
    db::Thought note;
    EXPECT_EQ(processSwipeColors(note, false, semantic, 0xFF0000AA),
              std::vector<design::Argb>{0xFF0000AA})
        << "an empty note takes the primary colour";
    note.isTask = true;
    note.dueDate = DateTime::now();
    note.reminderAt = DateTime::now();
    note.endDate = DateTime::now();
    note.title = "Pay rent";
    // The order is task, due, reminder, event, link. The reminder's colour is a fixed one rather
    // than one from the theme, and the note colour adds no entry because it equals the task's.
    EXPECT_EQ(
        processSwipeColors(note, true, semantic, 0xFF0000AA),
        (std::vector<design::Argb>{0xFF000001, 0xFF000002, 0xFFD58BC6, 0xFF000003, 0xFF000004}));
    db::Thought text;
    text.bodyPlaintext = "  ";
    text.preview = " words ";
    // The body is only spaces, so the words in the preview are what make this a note with text.
    EXPECT_EQ(processSwipeColors(text, false, semantic, 0xFF0000AA),
              std::vector<design::Argb>{0xFF000001});
}

TEST(RowDimming, EasesBetweenFullAndDimmed) {
    // A progress of -1 gives the settled level at once, with no easing.
    EXPECT_EQ(noteRowOpacity(true, -1), 0.55);
    EXPECT_EQ(noteRowOpacity(false, -1), 1);
    EXPECT_EQ(noteRowOpacity(true, 0), 1) << "a row turning done starts from full";
    EXPECT_EQ(noteRowOpacity(false, 0), 0.55) << "a row turning open starts from dimmed";
    EXPECT_DOUBLE_EQ(noteRowOpacity(true, 1), 0.55);
    // The dimming spans 1 - 0.55 = 0.45 and eases out by a cube: halfway, 1 - 0.5^3 = 0.875 of it
    // is done, giving 0.60625.
    EXPECT_DOUBLE_EQ(noteRowOpacity(true, 0.5), 1 - 0.45 * 0.875);
    EXPECT_GT(noteRowOpacity(true, 0.5), 0.55);
}

}  // namespace
}  // namespace kestrova::home

#include "design/theme/app_theme_data.h"
#include "features/home_screen/logic/processing_entrance.h"
#include "features/home_screen/logic/processing_outline.h"

namespace kestrova::home {
namespace {

TEST(ProcessingEntrance, RisesAndFadesInOrOnlyFadesUnderReducedMotion) {
    const auto start = processingEntranceFrame(0, true, false);
    EXPECT_DOUBLE_EQ(start.opacity, 0.7);
    EXPECT_DOUBLE_EQ(start.scale, 0.975);
    EXPECT_DOUBLE_EQ(start.shift, 28) << "the sheet rises from 28 px below";
    EXPECT_DOUBLE_EQ(processingEntranceFrame(0, false, false).shift, 34)
        << "the popover comes in from 34 px to the left";
    const auto end = processingEntranceFrame(1, true, false);
    EXPECT_DOUBLE_EQ(end.opacity, 1);
    EXPECT_DOUBLE_EQ(end.scale, 1);
    EXPECT_DOUBLE_EQ(end.shift, 0);
    // Under reduced motion the opacity is the progress itself, so it starts from 0 rather than
    // 0.7, while scale and shift keep their final values.
    const auto reduced = processingEntranceFrame(0.25, true, true);
    EXPECT_DOUBLE_EQ(reduced.opacity, 0.25);
    EXPECT_DOUBLE_EQ(reduced.scale, 1);
    EXPECT_DOUBLE_EQ(reduced.shift, 0);
}

TEST(ProcessingOutline, FolderColourFirstThenTraitsAndASingleColourFades) {
    design::AppThemeData theme;
    theme.scheme.outline = 0xFF808080;
    theme.semantic.taskColor = 0xFF2060C0;
    db::Thought note;
    notes::ProcessingValues values;
    // With no folder and no traits, the outline colour stands in the middle and a fainter copy of
    // it at both ends.
    const auto lone = paneOutlineColors(theme, note, values, std::nullopt);
    ASSERT_EQ(lone.size(), 3u);
    EXPECT_EQ(lone[1], design::withOpacity(0xFF808080, 0.65));
    EXPECT_EQ(lone[0], design::withOpacity(lone[1], 0.2));
    EXPECT_EQ(lone[2], lone[0]);
    values.isTask = true;
    values.reminderAt = DateTime::now();
    values.selectedRiverId = 5;  // not in the (unloaded) folder list: the outline colour
    const auto colors = paneOutlineColors(theme, note, values, std::nullopt);
    // Three again, but now for folder, task and reminder, each in its own place rather than one
    // colour faded at both ends.
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0], design::withOpacity(0xFF808080, 0.65));
    EXPECT_EQ(design::alphaOf(colors[1]), design::alphaOf(design::withOpacity(0, 0.9)));
    EXPECT_EQ(paneOutlineTurn(1'800'000, false), 0.5);
    // A turn takes 3,600,000 units and then starts over: 4,500,000 leaves 900,000, a quarter.
    EXPECT_EQ(paneOutlineTurn(3'600'000 + 900'000, false), 0.25);
    EXPECT_EQ(paneOutlineTurn(123, true), 0.5) << "still under reduced motion";
}

}  // namespace
}  // namespace kestrova::home
