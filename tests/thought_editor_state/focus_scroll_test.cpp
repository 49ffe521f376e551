// Focus and the input role, the remembered scroll offsets, reading time, the selection kept
// across an undo and the table calculation hook.
#include <gtest/gtest.h>

#include "db/tables/thought_editor_scroll_offsets.h"
#include "document/formulas/table_model.h"
#include "editor_state_support.h"
#include "notes/repositories/thought_activity_repository.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;
using testing::typeAtEnd;

class FocusScrollTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    std::optional<double> storedOffset(std::int64_t id) {
        return wait(db::getThoughtEditorScrollOffset(*db, id));
    }
};

TEST_F(FocusScrollTest, OffsetsAreStoredAboveHalfAPixelOnly) {
    ThoughtEditorScrollOffsetsNotifier offsets(*db);
    const auto id = createNote("Title\nbody");
    offsets.setOffset(id, 500);
    settle();
    EXPECT_EQ(storedOffset(id), 500);
    offsets.setOffset(id, 500.4);  // less than half a pixel away: nothing is written
    offsets.setOffset(id, std::nan(""));
    EXPECT_EQ(offsets.offsetFor(id), 500);
    offsets.setOffset(id, 0.4);
    settle();
    EXPECT_FALSE(offsets.offsetFor(id));
    EXPECT_FALSE(storedOffset(id)) << "back at the top: the row goes";

    wait(db::saveThoughtEditorScrollOffset(*db, id, 120));
    ThoughtEditorScrollOffsetsNotifier restarted(*db);
    restarted.setOffset(createNote("other"), 40);  // set since start-up: wins over the load
    wait(restarted.hydrateAll());
    EXPECT_EQ(restarted.offsetFor(id), 120);
    EXPECT_EQ(restarted.offsets().size(), 2U);
}

// A place in the text goes to the row beside the pixels and comes back after a restart; while
// it is unchanged, moved pixels (a long note's lines laid out above it) write nothing, and a row
// of an older version (pixels alone) still reads.
TEST_F(FocusScrollTest, TextPlacesAreStoredBesideTheOffsetAndReadAfterARestart) {
    ThoughtEditorScrollOffsetsNotifier offsets(*db);
    const auto id = createNote("Title\nbody");
    const ScrollPlace place{{10987, 46}, 14, TextPlace{10998, 46}};
    offsets.setOffset(id, 12618, place);
    settle();
    offsets.setOffset(id, 571438, place);  // the same place: the pixels alone moved
    settle();
    EXPECT_EQ(storedOffset(id), 12618);
    EXPECT_EQ(offsets.placeFor(id), place);

    ThoughtEditorScrollOffsetsNotifier restarted(*db);
    wait(restarted.ensureLoaded(id));
    EXPECT_EQ(restarted.placeFor(id), place);
    // A place deep in the note with pixels still at 0 (nothing above it laid out) is kept; the
    // top of the note forgets it.
    const ScrollPlace noCaret{{3, 0}, 0, std::nullopt};
    restarted.setOffset(id, 0, noCaret);
    settle();
    EXPECT_EQ(restarted.placeFor(id), noCaret);
    restarted.setOffset(id, 0, ScrollPlace{{0, 0}, 0, TextPlace{2, 5}});
    settle();
    EXPECT_FALSE(restarted.placeFor(id));
    EXPECT_FALSE(storedOffset(id));

    const auto older = createNote("older");
    wait(db::saveThoughtEditorScrollOffset(*db, older, 300));
    ThoughtEditorScrollOffsetsNotifier third(*db);
    wait(third.hydrateAll());
    EXPECT_EQ(third.offsetFor(older), 300);
    EXPECT_FALSE(third.placeFor(older));
}

TEST(ScrollPlaceText, ReadsItsOwnFormAndNothingElse) {
    const ScrollPlace full{{7, 3}, 12.5, TextPlace{9, 0}};
    EXPECT_EQ(decodeScrollPlace(encodeScrollPlace(full)), full);
    const ScrollPlace bare{{0, 0}, 0, std::nullopt};
    EXPECT_EQ(decodeScrollPlace(encodeScrollPlace(bare)), bare);
    for (const char* junk : {"", "12", "{}", "[1,2]", R"({"top":[1]})", R"({"top":[-1,2]})",
                             R"({"top":["a",2]})", "{\"top\":[1,2", "null"}) {
        EXPECT_FALSE(decodeScrollPlace(junk)) << junk;
    }
    // A caret of another shape is left out; the place still holds.
    EXPECT_EQ(decodeScrollPlace(R"({"top":[1,2],"below":-4,"caret":[1]})"),
              (ScrollPlace{{1, 2}, 0, std::nullopt}));
}

TEST_F(FocusScrollTest, EditorRemembersWhereTheNoteWasLeft) {
    ThoughtEditorScrollOffsetsNotifier offsets(*db);
    const auto first = createNote("One\nfirst");
    const auto second = createNote("Two\nsecond");
    ThoughtEditorServices s = services();
    s.scrollOffsets = &offsets;
    ThoughtEditorState state(first, s);
    int restores = 0;
    state.addListener(
        [&](EditorStateChange c) { restores += c == EditorStateChange::scrollRestore ? 1 : 0; });
    state.init();
    settle();
    EXPECT_EQ(restores, 1);
    EXPECT_FALSE(state.scrollOffsetToRestore());
    state.scrollPositionChanged(548, 48);  // the top inset is not part of the offset
    state.openThought(second);
    settle();
    state.openThought(first);
    settle();
    EXPECT_EQ(state.scrollOffsetToRestore(), 500);
    EXPECT_EQ(storedOffset(first), 500);
    state.dispose();
}

TEST_F(FocusScrollTest, FocusingOneEditorMakesTheOtherGiveWay) {
    ActiveThoughtEditorInputRole role;
    const auto a = createNote("A\nalpha");
    const auto b = createNote("B\nbeta");
    ThoughtEditorServices s = services();
    s.inputRole = &role;
    ThoughtEditorState left(a, s);
    ThoughtEditorState right(b, s);
    left.init();
    right.init();
    settle();
    int lost = 0;
    left.addListener([&](EditorStateChange c) { lost += c == EditorStateChange::inputRoleLost; });
    const auto block = left.document().at(0)->id;
    auto select = std::make_shared<ChangeSelectionRequest>();
    select->selection = DocumentSelection{{block, 0}, {block, 3}};
    left.editor().execute(select);
    left.setDocumentFocused(true);
    EXPECT_EQ(role.role(), left.editorRoleKey());
    EXPECT_TRUE(tracker->isOpenInEditor(a));

    right.setTitleFocused(true);
    EXPECT_EQ(role.role(), right.editorRoleKey());
    EXPECT_FALSE(left.editor().selection()) << "the other editor drops its selection";
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(tracker->isOpenInEditor(a));
    EXPECT_TRUE(tracker->isOpenInEditor(b));
    right.dispose();
    EXPECT_FALSE(role.role()) << "a disposed editor leaves the role free";
    left.dispose();
}

TEST_F(FocusScrollTest, TitleIsFocusedOnceTheNoteHasLoaded) {
    const auto id = createNote("");
    ThoughtEditorState state(id, services());
    int focusTitle = 0;
    state.addListener(
        [&](EditorStateChange c) { focusTitle += c == EditorStateChange::focusTitle ? 1 : 0; });
    state.setFocusTitleWhenLoaded(true);
    EXPECT_EQ(focusTitle, 0) << "not before the note is there";
    state.init();
    settle();
    EXPECT_EQ(focusTitle, 1);
    typeAtEnd(state, "x");
    advance(300ms);
    EXPECT_EQ(focusTitle, 1) << "once";
    state.dispose();
}

TEST_F(FocusScrollTest, ReadingTimeIsFlushedWhenLeavingTheForeground) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    advance(1500ms);
    state->appLifecycleChanged(AppLifecycleState::paused);
    EXPECT_EQ(state->readingMillis(), 0) << "taken by the flush";
    advance(1000ms);  // not reading while in the background
    state->appLifecycleChanged(AppLifecycleState::resumed);
    advance(200ms);
    state->appLifecycleChanged(AppLifecycleState::inactive);
    EXPECT_EQ(state->readingMillis(), 0);
}

// Signed out (or wiped) under the open editor: the reading time of the note that went with the
// tables is dropped, not written to the note that takes its id next.
TEST_F(FocusScrollTest, ReadingTimeOfANoteTheTablesLostIsDropped) {
    notes::ThoughtActivityRepository activity(*db);
    const auto id = createNote("Title\nbody");
    ThoughtEditorServices s = services();
    s.activity = &activity;
    ThoughtEditorState state(id, s);
    state.init();
    settle();
    advance(1500ms);
    for (const char* table : {"thoughts", "thought_activities", "sqlite_sequence"}) {
        wait(db->customUpdate(std::string("DELETE FROM ") + table, {},
                              {db::TableUpdate{table, db::UpdateKind::remove}}));
    }
    settle();
    const auto next = createNote("Welcome\nback");  // the emptied table gives the id again
    ASSERT_EQ(next, id);
    settle();  // the editor shows the new note
    advance(1000ms);
    state.dispose();
    settle();
    // Only the second the new note itself was on screen.
    EXPECT_EQ(wait(activity.ensureActivity(next)).totalReadMs, 1000)
        << "the gone note's reading time landed on another note";
}

TEST_F(FocusScrollTest, UndoKeepsTheSelectionAtTheSameTextOffsets) {
    const auto id = createNote("Title\nfirst\n\nsecond");
    auto state = openEditor(id);
    typeAtEnd(*state, "!");
    advance(450ms);
    const auto& doc = state->document();
    ASSERT_GE(doc.size(), 2U);
    auto select = std::make_shared<ChangeSelectionRequest>();
    select->selection = DocumentSelection{{doc.at(0)->id, 2}, {doc.at(1)->id, 3}};
    state->editor().execute(select);
    spawn(state->performUndo());
    settle();
    const auto& restored = state->document();
    ASSERT_TRUE(state->editor().selection());
    EXPECT_EQ(state->editor().selection()->base, (DocumentPosition{restored.at(0)->id, 2}));
    EXPECT_EQ(state->editor().selection()->extent, (DocumentPosition{restored.at(1)->id, 3}));
}

TEST_F(FocusScrollTest, TablesOfTheDocumentReachTheCalculationController) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    EXPECT_TRUE(state->tableCalculation().identities().empty());
    auto insert = std::make_shared<InsertNodeRequest>();
    insert->index = 1;
    insert->block = formulas::createTableNode(2, 1);
    state->editor().execute(insert);
    EXPECT_EQ(state->tableCalculation().identities().size(), 1U);
    state->openThought(createNote("Other\nplain"));
    settle();
    EXPECT_TRUE(state->tableCalculation().identities().empty()) << "cleared on the switch";
}

}  // namespace
}  // namespace kestrova::thought_editor
