// Moving notes with Undo on a real database, the snackbar texts, and folder placement rules.
#include "features/home_screen/services/home_moves.h"

#include <gtest/gtest.h>

#include <map>

#include "../notes/notes_test_support.h"

namespace kestrova::home {
namespace {

using notes::testing::wait;

// The wording depends on whether a group was dragged, not on the number: one note moved as a group
// reads "1 note", one moved alone reads "Thought".
TEST(HomeMoves, SnackbarTexts) {
    struct Case {
        std::size_t moved;
        bool group;
        const char* message;
        bool error;
    };
    const Case cases[] = {
        {1, false, "Thought moved to", false},
        {3, true, "3 notes moved to", false},
        {1, true, "1 note moved to", false},
        {0, false, "Couldn't move the thought. Please try again.", true},
        {0, true, "Couldn't move the thoughts. Please try again.", true},
    };
    for (const Case& c : cases) {
        NoteMoveResult r;
        // Only the number of moved notes matters for the text, so the entries stay at their
        // default values.
        r.moved.resize(c.moved);
        const MoveSnackbar s = moveSnackbar(r, c.group);
        EXPECT_EQ(s.message, c.message);
        EXPECT_EQ(s.isError, c.error);
        // Undo goes with success only: when nothing moved there is nothing to put back.
        EXPECT_EQ(s.offersUndo, !c.error);
    }
    // The first number is how many notes went back, the second how many should have. Two of three
    // is reported as a partial undo, none as a failed one.
    EXPECT_EQ(undoSnackbar(1, 1, false, true).message, "Moved back to Home.");
    EXPECT_EQ(undoSnackbar(1, 1, false, false).message, "Move undone.");
    EXPECT_EQ(undoSnackbar(2, 3, true, false).message, "Unable to undo the whole move");
    EXPECT_EQ(undoSnackbar(0, 1, false, false).message, "Unable to undo move");
}

TEST(HomeMoves, AGroupMovesSkipsWhatIsInPlaceAndUndoPutsEachBack) {
    auto db = notes::testing::openTestDatabase();
    notes::ThoughtsRepository repo(*db);
    wait(db->customUpdate("INSERT INTO rivers (id, name) VALUES (1, 'a'), (2, 'b')", {},
                          {{"rivers"}}));
    const std::int64_t home = wait(repo.create("home note", {}));
    notes::NewThoughtFields inA;
    inA.riverId = 1;
    const std::int64_t fromA = wait(repo.create("in a", inA));
    notes::NewThoughtFields inB;
    inB.riverId = 2;
    const std::int64_t already = wait(repo.create("in b", inB));

    // Of the four ids two can move: already is in folder 2 and 999 does not exist. Both are left
    // out without failing the rest, and the moved notes keep the order in which they were given.
    const NoteMoveResult result = wait(moveThoughts(repo, {home, fromA, already, 999}, 2));
    ASSERT_EQ(result.moved.size(), 2u);
    EXPECT_EQ(result.moved[0].thoughtId, home);
    // No origin folder means the note came from Home. Undo needs this entry to tell where each
    // note belongs, since the notes of a group can come from different places.
    EXPECT_EQ(result.moved[0].from, std::nullopt);
    EXPECT_EQ(result.moved[1].from, 1);
    EXPECT_EQ(wait(repo.getThoughtById(home))->riverId, 2);

    // The return value counts the notes put back. Home and folder 1 are then checked separately,
    // because a single common target would be wrong for one of the two.
    EXPECT_EQ(wait(undoMoves(repo, result.moved)), 2u);
    EXPECT_EQ(wait(repo.getThoughtById(home))->riverId, std::nullopt);
    EXPECT_EQ(wait(repo.getThoughtById(fromA))->riverId, 1);
    // A request in which every note is already in place says so through requestedAny, so it can be
    // told apart from a move that failed and also moved nothing.
    EXPECT_FALSE(wait(moveThoughts(repo, {already}, 2)).requestedAny);
    repo.dispose();
}

// The created number sets the order among folders. A folder without a parent is marked as shown in
// Home, a nested one is not.
db::River folder(std::int64_t id, std::optional<std::int64_t> parent, std::int64_t created,
                 bool pinned = false) {
    db::River r;
    r.id = id;
    r.parentRiverId = parent;
    r.createdAt = DateTime::fromSeconds(created);
    if (pinned) {
        r.pinnedAt = DateTime::fromSeconds(created);
    }
    r.showInHome = !parent;
    return r;
}

TEST(HomeMoves, FolderPlacementAndLegality) {
    // The tree is 1 > 4 > 5, with 2 and 3 at the top level. Folder 3 comes first through its pin
    // although 2 is older; the others go by creation, 10 before 30.
    const std::vector<db::River> folders{folder(1, {}, 30), folder(2, {}, 10),
                                         folder(3, {}, 20, true), folder(4, 1, 5), folder(5, 4, 5)};
    // Top level in display order: 3 (pinned), 2, 1.
    EXPECT_EQ(riverPlacementOf(3, folders)->beforeRiverId, 2);
    // A placement names the parent and the folder that follows. The last one in its row has none
    // behind it, as folder 1 shows next.
    EXPECT_EQ(riverPlacementOf(2, folders)->beforeRiverId, 1);
    EXPECT_EQ(riverPlacementOf(1, folders)->beforeRiverId, std::nullopt);
    EXPECT_EQ(riverPlacementOf(4, folders)->parentRiverId, 1);
    EXPECT_FALSE(riverPlacementOf(42, folders).has_value());

    // Depth is no obstacle: 2 may go into 5 because 5 does not lie below it. Moving 1 there would
    // cut the branch off from the top in a loop.
    EXPECT_TRUE(canMoveRiverInto(2, folders, 5));
    EXPECT_FALSE(canMoveRiverInto(1, folders, 5));  // into its own descendant
    EXPECT_FALSE(canMoveRiverInto(1, folders, 1));
    // An unknown target is refused and not taken as the top level.
    EXPECT_FALSE(canMoveRiverInto(1, folders, 42));
}

// A place takes carried notes when one of them would move there; notes it does not know are
// left out (note 9 here).
TEST(HomeMoves, ADropTakesNotesWhenOneOfThemWouldMove) {
    const std::map<std::int64_t, std::optional<std::int64_t>> folderOf{
        {1, std::nullopt}, {2, 7}, {3, 7}, {4, 8}};
    // The two optional layers mean different things: an empty outer one is a note that is not
    // known, an empty inner one is a known note at Home. Flattening them would make note 9 look
    // like a note at Home, and dropping it into folder 7 would wrongly count as a move.
    const auto known = [&](std::int64_t id) -> std::optional<std::optional<std::int64_t>> {
        const auto it = folderOf.find(id);
        if (it == folderOf.end()) {
            return std::nullopt;
        }
        // This wraps the stored value, so the outer layer is filled even when the folder is none.
        return it->second;
    };
    struct Case {
        std::vector<std::int64_t> ids;
        std::optional<std::int64_t> target;
        bool moves;
    };
    const std::vector<Case> cases{
        {{2}, 7, false},             // its own folder
        {{2}, 8, true},              // another
        {{1}, std::nullopt, false},  // at Home already
        {{2}, std::nullopt, true},   // from a folder to Home
        {{1}, 7, true},              // from Home into a folder
        {{2, 3}, 7, false},          // a group all in the target
        {{2, 4}, 7, true},           // a group from two folders, one of them the target
        {{1, 2}, std::nullopt, true},
        {{9}, 7, false},  // unknown: nothing known would move
        {{9, 2}, 8, true},
        {{}, 7, false},
    };
    for (const Case& c : cases) {
        // Home is printed as 0 in the failure text, as no folder in the table has that id.
        EXPECT_EQ(dropMovesAnyNote(c.ids, known, c.target), c.moves)
            << testing::PrintToString(c.ids) << " onto " << c.target.value_or(0);
    }
}

}  // namespace
}  // namespace kestrova::home
