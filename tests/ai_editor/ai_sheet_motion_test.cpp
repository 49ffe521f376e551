// The AI sheet's drag and slide rules, its reports, the glow's label and animations.
#include <gtest/gtest.h>

#include "features/thought_editor/ai/ai_sheet_motion.h"
#include "features/thought_editor/ai/thought_ai_sheet_chat.h"

namespace kestrova::thought_editor {
namespace {

// Drives the sheet and glow motions by hand: a test sets a target, a drag or a status, passes
// seconds to tick, and reads the values back. Sheet position 1 is fully open and 0 is closed. With
// reduced motion a target is reached at once, which the drag tests use to start from an open
// sheet. The reporter, the glow label and the note excerpt are checked as plain input and output.
TEST(AiSheetDrag, CloseThresholds) {
    struct Case {
        const char* name;
        double dragged;
        double velocity;
        bool closes;
    };
    const Case cases[] = {
        {"64 px released slowly springs back", 64, 100, false},
        {"65 px closes", 65, 0, true},
        {"a fast flick closes after a short drag", 10, 451, true},
        {"450 px/s is not yet a flick", 10, 450, false},
        {"a fast flick to the left does not close", -30, -900, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThoughtAiSheetMotion sheet;
        sheet.animateTo(1, true);
        sheet.dragStart();
        // At a width of 1000 the sheet travels 940 px, so 65 px dragged leaves it at 1 - 65 / 940,
        // about 0.931.
        sheet.dragUpdate(c.dragged, 1000);
        // The clamp matters for the leftward case, where 1 + 30 / 940 would pass 1.
        EXPECT_NEAR(sheet.position(), std::clamp(1 - c.dragged / 940, 0.0, 1.0), 1e-9);
        EXPECT_EQ(sheet.dragEnd(c.velocity, false), c.closes);
        if (!c.closes) {
            // tick returns true while there is motion left, so this loop plays the spring back to
            // its end.
            while (sheet.tick(1.0 / 60)) {
            }
            EXPECT_DOUBLE_EQ(sheet.position(), 1);
        }
    }
}

TEST(AiSheetDrag, DraggingLeftKeepsTheSheetFullyOpen) {
    ThoughtAiSheetMotion sheet;
    sheet.animateTo(1, true);
    sheet.dragStart();
    sheet.dragUpdate(-200, 800);
    EXPECT_DOUBLE_EQ(sheet.position(), 1);
}

TEST(AiSheetSlide, FullRunTakes220MsAndReducedMotionIsImmediate) {
    ThoughtAiSheetMotion sheet;
    sheet.animateTo(1, false);
    sheet.tick(0.11);
    EXPECT_GT(sheet.position(), 0.5);  // ease-out: past half way at half time
    EXPECT_LT(sheet.position(), 1);
    // The shift is the hidden share of the width: position 0.8 would give 0.2 * 500 = 100 px.
    EXPECT_EQ(sheet.sheetShift(500, false), (1 - sheet.position()) * 500);
    sheet.tick(0.11);
    EXPECT_DOUBLE_EQ(sheet.position(), 1);
    EXPECT_FALSE(sheet.animating());

    ThoughtAiSheetMotion reduced;
    reduced.animateTo(1, true);
    EXPECT_DOUBLE_EQ(reduced.position(), 1);
    EXPECT_FALSE(reduced.animating());
    reduced.dragStart();
    reduced.dragUpdate(30, 600);
    EXPECT_EQ(reduced.sheetShift(564, true), 0);  // never shifted
    // 30 px is below the closing distance, so the sheet returns to 1, here without a tick.
    reduced.dragEnd(0, true);
    EXPECT_DOUBLE_EQ(reduced.position(), 1);
    reduced.animateTo(0, true);
    EXPECT_DOUBLE_EQ(reduced.position(), 0);
}

TEST(AiSheetReport, OnlyWhileOpenAndNeverTheSameTwiceInARow) {
    ThoughtAiReporter reporter;
    const ThoughtAiReport first{7, "c1", 10};
    // A report refused while the sheet is closed must not be remembered, or the next call would
    // take it for a repeat.
    EXPECT_FALSE(reporter.take(first, false));
    EXPECT_TRUE(reporter.take(first, true));
    EXPECT_FALSE(reporter.take(first, true));
    EXPECT_TRUE(reporter.take({7, "c1", 11}, true));
    EXPECT_TRUE(reporter.take({7, "c2", std::nullopt}, true));
}

TEST(AiEdgeGlow, LabelNamesTheShortcut) {
    // The first flag silences the label whatever the others say; the second wins over the third.
    EXPECT_EQ(thoughtAiGlowLabel(true, true, true), std::nullopt);
    EXPECT_EQ(thoughtAiGlowLabel(false, true, true), "AI is working");
    EXPECT_EQ(thoughtAiGlowLabel(false, false, true), "New AI answer");
    EXPECT_EQ(thoughtAiGlowLabel(false, false, false), "Press Ctrl+J for AI");
}

// Ticks in 10 ms steps. Rounding in the repeated addition can add one step, so checks that follow
// should not depend on an exact step count.
void run(AiEdgeGlowMotion& glow, double seconds) {
    for (double t = 0; t < seconds; t += 0.01) {
        glow.tick(0.01);
    }
}

TEST(AiEdgeGlow, AReplyFinishingCrossFadesAndSettles) {
    AiEdgeGlowMotion glow;
    glow.update(true, false, false);
    EXPECT_DOUBLE_EQ(glow.working(), 1);
    run(glow, 1.0);
    // Unlike a first update, this change has an earlier state to fade from, so arrival starts at
    // 0.
    glow.update(false, true, false);
    EXPECT_DOUBLE_EQ(glow.arrival(), 0);
    run(glow, 0.1);
    EXPECT_GT(glow.working(), 0);
    EXPECT_GT(glow.resting(), 0);
    run(glow, 0.15);
    EXPECT_DOUBLE_EQ(glow.working(), 0);
    run(glow, 0.6);
    EXPECT_DOUBLE_EQ(glow.resting(), 1);
    EXPECT_DOUBLE_EQ(glow.arrival(), 1);
    EXPECT_FALSE(glow.animating());  // the loop stopped with the working fade
}

TEST(AiEdgeGlow, FirstShownWithAnAnswerRestsAtOnce) {
    AiEdgeGlowMotion glow;
    glow.update(false, true, false);
    EXPECT_DOUBLE_EQ(glow.resting(), 1);
    EXPECT_DOUBLE_EQ(glow.arrival(), 1);
    EXPECT_FALSE(glow.animating());
}

TEST(AiEdgeGlow, ReducedMotionHoldsTheLoopAndSkipsTheSettle) {
    AiEdgeGlowMotion glow;
    // This first update makes the next one a real change to working, not a first showing.
    glow.update(false, false, true);
    glow.update(true, false, true);
    EXPECT_DOUBLE_EQ(glow.loop(), 0.5);
    run(glow, 1.0);
    EXPECT_DOUBLE_EQ(glow.loop(), 0.5);
    glow.update(false, true, true);
    EXPECT_DOUBLE_EQ(glow.arrival(), 1);
}

// The note the sheet asks the chat about: its label, and the start of its text on one line.
TEST(AiSheetNote, LabelAndExcerptOfTheNote) {
    db::Thought note;
    note.id = 7;
    // Each run of spaces, tabs and line breaks becomes one space and the ends are trimmed. With no
    // title set, the same line serves as the label.
    note.bodyPlaintext = "  Milk\n\n and\teggs  ";
    note.isSensitive = true;
    auto asked = thoughtAiSheetNote(note);
    EXPECT_EQ(asked.thoughtId, 7);
    EXPECT_EQ(asked.title, "Milk and eggs");
    EXPECT_EQ(asked.excerpt, "Milk and eggs");
    EXPECT_TRUE(asked.sensitive);

    note.title = "Groceries";
    // The cut falls at 280 letters, well before the emoji, and adds no ellipsis.
    note.bodyPlaintext = std::string(300, 'a') + "\xF0\x9F\x98\x80";
    asked = thoughtAiSheetNote(note);
    EXPECT_EQ(asked.title, "Groceries");
    EXPECT_EQ(asked.excerpt, std::string(280, 'a')) << "a long note is cut, not sent whole";
}

}  // namespace
}  // namespace kestrova::thought_editor
