// Folder writes: the refusals with their texts, sibling order, delete and the repair.
#include "notes/repositories/rivers_repository.h"

#include <gtest/gtest.h>

#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Runs the folder writes of RiversRepository against a fresh database for each test and reads the
// rows back through river(). The repository is given a callback that counts into nudges, and the
// tests use that count together with the row's version to tell a real write from a call that
// changed nothing. A new folder starts at version 1, so an expected version is the number of
// writes the row has seen, creation included. Some tests change rows with plain SQL first, to
// reach states or times the repository would not produce on demand.
class RiversRepositoryTest : public ::testing::Test {
  protected:
    RiversRepositoryTest() : db(openTestDatabase()), rivers(*db, [this] { ++nudges; }) {}

    db::River river(std::int64_t id) {
        const auto& r = db->rivers();
        // Matches on id alone with no filter on deleted, which lets the delete test read a folder
        // back after it is gone.
        auto pending = db->selectSingle(r, {.where = r.id.equals(id)});
        return wait(std::move(pending));
    }

    // Declared before rivers, which is built from *db. Members are destroyed in reverse order, so
    // the database outlives the repository that refers to it.
    std::unique_ptr<db::AppDatabase> db;
    RiversRepository rivers;
    int nudges = 0;
};

TEST_F(RiversRepositoryTest, RefusalsCarryTheirTexts) {
    // The tree is A > Child > Grandchild and Other > OtherChild, plus Gone, which is deleted. The
    // refusals must treat a deleted folder as one that does not exist.
    const auto a = wait(rivers.createRiver("A", 0xFF112233));
    const auto child = wait(rivers.createRiver("Child", 0, a));
    const auto grandchild = wait(rivers.createRiver("Grandchild", 0, child));
    const auto other = wait(rivers.createRiver("Other", 0));
    const auto otherChild = wait(rivers.createRiver("OtherChild", 0, other));
    const auto gone = wait(rivers.createRiver("Gone", 0));
    wait(rivers.deleteRiver(gone));
    const std::string g = std::to_string(gone);

    // call only creates the task when the loop invokes it, so whatever it throws arises inside the
    // try block.
    struct Case {
        std::function<Task<void>()> call;
        std::string message;
    };
    // In nestRiver and moveRiver the target parent comes first and the moved folder second, as the
    // texts for gone show. The first entry is a coroutine of its own because it discards the
    // result of createRiver. Its captures live in the closure, which this vector keeps alive until
    // the task has finished.
    const std::vector<Case> cases = {
        {[&]() -> Task<void> { co_await rivers.createRiver("x", 0, gone); },
         "Parent river " + g + " does not exist."},
        {[&] { return rivers.nestRiver(a, a); }, "A river cannot be nested inside itself."},
        {[&] { return rivers.nestRiver(a, gone); }, "River " + g + " does not exist."},
        {[&] { return rivers.nestRiver(gone, a); }, "Target river " + g + " does not exist."},
        {[&] { return rivers.nestRiver(grandchild, a); },
         "Cannot move river into one of its descendants."},
        {[&] { return rivers.moveRiver(a, a, true); }, "A river cannot be nested inside itself."},
        {[&] { return rivers.moveRiver(std::nullopt, a, true, a); },
         "A river cannot be inserted before itself."},
        {[&] { return rivers.moveRiver(std::nullopt, gone, true); },
         "River " + g + " does not exist."},
        {[&] { return rivers.moveRiver(gone, a, true); }, "Target river " + g + " does not exist."},
        {[&] { return rivers.moveRiver(std::nullopt, a, true, gone); },
         "Insertion anchor river " + g + " does not exist."},
        {[&] { return rivers.moveRiver(std::nullopt, a, true, otherChild); },
         "Insertion anchor river " + std::to_string(otherChild) + " is not in target parent."},
        {[&] { return rivers.moveRiver(child, a, true); },
         "Cannot move river into one of its descendants."},
    };
    for (const Case& c : cases) {
        try {
            wait(c.call());
            // ADD_FAILURE does not end the test, so the remaining cases still run after a missing
            // refusal.
            ADD_FAILURE() << "no refusal for: " << c.message;
        } catch (const RiverStateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A took part in most of the refused calls. Version 1 shows that they were turned down before
    // anything was written to it.
    EXPECT_EQ(river(a).version, 1);
}

TEST_F(RiversRepositoryTest, CreateDetailsAndPins) {
    const auto id = wait(rivers.createRiver("Work", 0xFF00FF00));
    const db::River created = river(id);
    EXPECT_EQ(created.version, 1);
    EXPECT_EQ(created.createdAt, created.updatedAt);
    EXPECT_TRUE(created.showInHome);
    EXPECT_EQ(created.syncId->size(), 36U);
    const int before = nudges;
    // The blank name falls back to the stored one, and colour and flags equal the row. With no
    // difference left there is no nudge and no new version.
    wait(rivers.updateRiverDetails(id, {"  ", 0xFF00FF00, false, false}));  // blank name: same
    EXPECT_EQ(nudges, before);
    wait(rivers.updateRiverDetails(id, {" Job ", 0xFF00FF00, true, false}));
    // Kept for comparison: saving again with the pin still on must leave the first pin time alone,
    // not renew it.
    const auto pinned = river(id).pinnedAt;
    EXPECT_EQ(river(id).name, "Job");
    wait(rivers.updateRiverDetails(id, {"Job2", 0xFF00FF00, true, false}));
    EXPECT_EQ(river(id).pinnedAt, pinned);
    wait(rivers.updateRiverDetails(id, {"Job2", 0xFF00FF00, false, false}));
    EXPECT_FALSE(river(id).pinnedAt.has_value());
    // Creation gives 1, rename with pin 2, second rename 3, unpinning 4. The blank-name call adds
    // nothing.
    EXPECT_EQ(river(id).version, 4);
}

TEST_F(RiversRepositoryTest, MovingRenumbersSiblingsIntoThePast) {
    const auto a = wait(rivers.createRiver("A", 0));
    const auto b = wait(rivers.createRiver("B", 0));
    const auto c = wait(rivers.createRiver("C", 0));
    // Gives the three folders distinct times in id order. Creations in quick succession could
    // otherwise share an instant and leave the starting order unclear.
    wait(db->customUpdate("UPDATE rivers SET created_at = id", {}, {{"rivers"}}));
    const int before = nudges;
    wait(rivers.moveRiver(std::nullopt, c, true));  // already last: nothing written
    EXPECT_EQ(nudges, before);
    EXPECT_EQ(river(c).version, 1);

    // The last argument is the sibling to insert before, so the order A, B, C becomes C, A, B.
    wait(rivers.moveRiver(std::nullopt, c, true, a));
    std::vector<db::River> all = {river(a), river(b), river(c)};
    std::sort(all.begin(), all.end(), riverDisplayLess);
    EXPECT_EQ(all[0].id, c);
    EXPECT_EQ(all[1].id, a);
    EXPECT_EQ(all[2].id, b);
    // Renumbered neighbours lie exactly one second apart, 1,000,000 microseconds.
    EXPECT_EQ(all[1].createdAt.epochMicros - all[0].createdAt.epochMicros, 1'000'000);
    EXPECT_LT(all[2].createdAt.epochMicros, DateTime::now().epochMicros);
    for (const db::River& r : all) {
        // The move rewrites the whole sibling group, each row once, and not just the folder that
        // moved.
        EXPECT_EQ(r.version, 2);
    }
}

TEST_F(RiversRepositoryTest, DeletingASensitiveFolderKeepsItsNotesHidden) {
    ThoughtsRepository notes(*db);
    const auto plain = wait(rivers.createRiver("Plain", 0));
    const auto secret = wait(rivers.createRiver("Secret", 0));
    // This is the second write to Secret after its creation. The delete below then brings it to
    // version 3.
    wait(rivers.updateRiverDetails(secret, {"Secret", 0, false, true}));
    const auto inner = wait(rivers.createRiver("Inner", 0, secret));
    const auto deeper = wait(rivers.createRiver("Deeper", 0, inner));
    const auto hiddenNote = wait(notes.create("hidden", {.riverId = secret}));
    const auto archivedNote = wait(notes.create("archived", {.riverId = secret}));
    // An archived note has to be reached by the delete as well, or it would lose its folder
    // without gaining the flag.
    wait(notes.archiveThought(archivedNote));
    const auto plainNote = wait(notes.create("plain", {.riverId = plain}));

    wait(rivers.deleteRiver(secret));
    EXPECT_TRUE(river(secret).deleted);
    EXPECT_EQ(river(secret).version, 3);
    EXPECT_FALSE(river(inner).parentRiverId.has_value());
    EXPECT_TRUE(river(inner).isSensitive);  // its subtree stays in the scope
    // Only direct children are detached. Deeper stays under Inner and is covered through the flag
    // Inner has just received.
    EXPECT_EQ(river(deeper).parentRiverId, inner);
    for (const auto id : {hiddenNote, archivedNote}) {
        const db::Thought n = *wait(notes.getThoughtById(id));
        EXPECT_FALSE(n.riverId.has_value());
        EXPECT_TRUE(n.isSensitive);
    }
    // The counterpart: deleting an ordinary folder must not flag its notes.
    wait(rivers.deleteRiver(plain));
    EXPECT_FALSE(wait(notes.getThoughtById(plainNote))->isSensitive);
}

TEST_F(RiversRepositoryTest, RepairShowsHiddenTopLevelFolders) {
    const auto id = wait(rivers.createRiver("A", 0));
    // Plain SQL leaves the version at 1, so the 2 expected below comes from the repair itself.
    wait(db->customUpdate("UPDATE rivers SET show_in_home = 0", {}, {{"rivers"}}));
    wait(rivers.ensureRootRiversShownInHome());
    EXPECT_TRUE(river(id).showInHome);
    EXPECT_EQ(river(id).version, 2);
}

}  // namespace
}  // namespace kestrova::notes
