// Notes dropped onto a note from the home screen, on a fresh database: which notes go in, the
// snackbar texts, the Undo, and the target's label.
#include "features/home_screen/services/home_absorb.h"

#include <gtest/gtest.h>

#include "../notes/notes_test_support.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::home {
namespace {

using notes::testing::openTestDatabase;
using notes::testing::wait;

TEST(HomeAbsorb, GroupDropSkipsWhatCannotGoInAndUndoTakesTheRestBack) {
    auto db = openTestDatabase();
    notes::ThoughtsRepository notes(*db);
    notes::InsightsRepository insights(*db);
    const auto target = wait(notes.create("target"));
    const auto a = wait(notes.create("a"));
    const auto b = wait(notes.create("b"));
    const auto elsewhere = wait(notes.create("elsewhere"));
    const auto other = wait(notes.create("other insight"));
    // This ties the note to another insight, which is what makes it impossible to absorb into
    // target.
    wait(insights.promoteToInsight(elsewhere, other));

    // The note that cannot go in stands between the other two, so its failure must not stop the
    // rest. The absorbed ids keep the order of the drop.
    const AbsorbResult result = wait(absorbThoughts(insights, {a, elsewhere, b}, target));
    EXPECT_EQ(result.absorbed, (std::vector<std::int64_t>{a, b}));
    EXPECT_EQ(result.failed, 1);
    // The target was a plain note until this drop, so the result says created, and undoing the
    // drop later has to turn it back.
    EXPECT_TRUE(result.created);
    EXPECT_EQ(absorbSnackbar(result, true).message, "Created insight from 2 notes");

    // Again onto the same target: both are already there, nothing failed, nothing said.
    const AbsorbResult again = wait(absorbThoughts(insights, {a}, target));
    EXPECT_TRUE(again.absorbed.empty());
    EXPECT_EQ(absorbSnackbar(again, false).message, "");

    // Only the ids that really went in are handed back, and the return value counts the notes
    // taken out. Once both are gone, the target stops being an insight.
    EXPECT_EQ(wait(undoAbsorbs(insights, target, result.absorbed)), 2U);
    EXPECT_FALSE(wait(notes.getThoughtById(target))->isInsight);
    EXPECT_FALSE(wait(notes.getThoughtById(a))->insightId.has_value());
}

TEST(HomeAbsorb, SnackbarTexts) {
    struct Case {
        AbsorbResult result;
        bool group;
        std::string message;
        bool isError;
    };
    // The first list holds the absorbed ids, and created and failed come last. The final row is an
    // error although failed is 0: nothing was absorbed and the second list is not empty. The
    // "added to" texts end before the target's name.
    const Case cases[] = {
        {{{1}, {}, true, 0}, false, "Created insight", false},
        {{{1}, {}, false, 0}, false, "Thought added to", false},
        {{{1, 2}, {}, false, 0}, true, "2 notes added to", false},
        {{{}, {1}, false, 1}, false, "Couldn't absorb the thought. Please try again.", true},
        {{{}, {1, 2}, false, 0}, true, "Couldn't absorb those thoughts. Please try again.", true},
    };
    for (const Case& c : cases) {
        const AbsorbSnackbar shown = absorbSnackbar(c.result, c.group);
        EXPECT_EQ(shown.message, c.message);
        EXPECT_EQ(shown.isError, c.isError);
        EXPECT_EQ(shown.offersUndo, !c.isError) << c.message;
    }
    // The first two numbers are the notes taken back and the notes asked for, followed by the
    // group and created flags. Taking back 1 of 2 already counts as an error.
    EXPECT_EQ(undoAbsorbSnackbar(1, 1, false, true).message, "Insight creation undone.");
    EXPECT_EQ(undoAbsorbSnackbar(1, 1, false, false).message, "Thought removed.");
    EXPECT_EQ(undoAbsorbSnackbar(0, 1, false, true).message, "Unable to undo insight creation");
    EXPECT_EQ(undoAbsorbSnackbar(0, 1, false, false).message, "Unable to undo add");
    EXPECT_EQ(undoAbsorbSnackbar(2, 2, true, true).message, "Absorb undone.");
    EXPECT_TRUE(undoAbsorbSnackbar(1, 2, true, true).isError);
}

TEST(HomeAbsorb, TargetLabel) {
    // The fields are filled from the weakest to the strongest: body, plain text, preview, title.
    // Each new one replaces the label before it, and a title of blanks is passed over for the
    // preview.
    db::Thought note;
    EXPECT_EQ(insightTargetLabel(note), "Insight");
    note.body = "  markdown  ";
    EXPECT_EQ(insightTargetLabel(note), "markdown");
    note.bodyPlaintext = " plain ";
    EXPECT_EQ(insightTargetLabel(note), "plain");
    note.preview = "preview";
    note.title = "   ";
    EXPECT_EQ(insightTargetLabel(note), "preview");
    // 73 characters stay whole because a cut label can be just as long: 70 characters and three
    // dots.
    note.title = std::string(73, 'x');
    EXPECT_EQ(insightTargetLabel(note), std::string(73, 'x'));
    // 74 characters, two bytes each: cut to 70 characters with the blank before the cut dropped.
    std::string long_;
    for (int i = 0; i < 74; ++i) {
        // Index 69 is the 70th character, so the first 70 end in the blank. Dropping it leaves 69
        // letters before the dots. A limit counted in bytes would cut far earlier.
        long_ += i == 69 ? " " : "é";
    }
    note.title = long_;
    std::string expected;
    for (int i = 0; i < 69; ++i) {
        expected += "é";
    }
    EXPECT_EQ(insightTargetLabel(note), expected + "...");
}

}  // namespace
}  // namespace kestrova::home
