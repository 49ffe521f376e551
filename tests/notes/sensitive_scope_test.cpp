// The sensitive rule end to end: a note filed deep below a sensitive folder is hidden from every
// list, count and lookup while sensitive notes are hidden, and comes back when they are shown.
#include "notes/sensitive/sensitive_scope.h"

#include <gtest/gtest.h>

#include "notes/providers/note_lists.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/sensitive/sensitive_vault.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using sensitive::SensitiveAccess;
using testing::openTestDatabase;
using testing::wait;

std::set<std::int64_t> idsOf(const std::vector<db::Thought>& notes) {
    std::set<std::int64_t> ids;
    for (const auto& n : notes) {
        ids.insert(n.id);
    }
    return ids;
}

TEST(SensitiveScope, ANoteInASubSubFolderIsHiddenEverywhereWhileHidden) {
    auto db = openTestDatabase();
    RiversRepository rivers(*db);
    ThoughtsRepository notes(*db);
    const auto top = wait(rivers.createRiver("Top", 0));
    const auto mid = wait(rivers.createRiver("Mid", 0, top));
    const auto low = wait(rivers.createRiver("Low", 0, mid));
    const auto deep = wait(notes.create("deep secret", {.riverId = low}));
    const auto visible = wait(notes.create("open note", {.riverId = low}));
    // Only the top folder is flagged, and only after the notes were filed two levels below it.
    // Everything hidden from here on is hidden by inheritance.
    wait(rivers.updateRiverDetails(top, {"Top", 0, false, true}));
    // Clearing a note's own flag does not exempt it from its folder: both notes in Low are still
    // expected to vanish.
    wait(notes.setThoughtSensitive(visible, false));
    // Lies in no folder, so it stays visible itself while its body links to the hidden note by id.
    const auto linker =
        wait(notes.create("linker", {.body = "[[x|" + std::to_string(deep) + "]]"}));
    (void)linker;

    const auto scope = wait(sensitive::loadSensitiveScope(*db));
    EXPECT_EQ(scope.riverIds, (std::set<std::int64_t>{top, mid, low}));
    EXPECT_TRUE(scope.hidesThought(*wait(notes.getThoughtById(deep))));

    // The same reads run under both settings, so a read that hides too much fails as surely as one
    // that hides too little.
    for (const SensitiveAccess access : {SensitiveAccess::hidden(), SensitiveAccess::shown()}) {
        const bool hidden = access.isHidden();
        SCOPED_TRACE(access.toString());
        auto rows = wait(watchNoteListRows(*db, low, access).first());
        EXPECT_EQ(rows.notes.size(), hidden ? 0U : 2U);
        auto counts =
            wait(db->run([access](db::Session& s) { return riverThoughtCounts(s, access); }));
        EXPECT_EQ(counts[low].active, hidden ? 0 : 2);
        EXPECT_EQ(wait(notes.resolveThoughtReference("deep secret", !hidden)).has_value(), !hidden);
        // A reference given as the note's id is filtered like one given as its title.
        EXPECT_EQ(wait(notes.resolveThoughtReference(std::to_string(deep), !hidden)).has_value(),
                  !hidden);
        EXPECT_EQ(idsOf(wait(notes.recentLinkTargets({}, !hidden, true))).contains(deep), !hidden);
        EXPECT_EQ(wait(notes.getThoughtsByIds({deep}, !hidden)).size(), hidden ? 0U : 1U);
        const auto& r = db->rivers();
        auto all = wait(db->select(r));
        // The three folders are Top, Mid and Low. While hidden, none of them may be listed, not
        // even the two without a flag of their own.
        EXPECT_EQ(visibleRivers(all, access).size(), hidden ? 0U : 3U);
    }
    // The note picker of a table cell never offers hidden notes, nor the note being edited.
    const auto candidates = idsOf(wait(notes.noteLinkCandidates(deep)));
    EXPECT_TRUE(candidates.contains(linker));
    EXPECT_FALSE(candidates.contains(deep));
    // For deep's own picker, deep is left out on two grounds, as the edited note and as a hidden
    // one. Asking on behalf of linker leaves only the second.
    EXPECT_FALSE(idsOf(wait(notes.noteLinkCandidates(linker))).contains(deep));
    // Un-flagging the top folder shows everything again without touching a note.
    wait(rivers.updateRiverDetails(top, {"Top", 0, false, false}));
    EXPECT_EQ(wait(watchNoteListRows(*db, low, SensitiveAccess::hidden()).first()).notes.size(),
              2U);
    // The flag was never stored on the note, which is why changing one folder row is enough to
    // bring it back.
    EXPECT_FALSE(wait(notes.getThoughtById(deep))->isSensitive);
}

TEST(SensitiveScope, DeletedFoldersAndCyclesEndTheScope) {
    auto db = openTestDatabase();
    // Raw SQL is used because folders 3 and 4 are each other's parent, a loop that the
    // repository's move checks refuse to create.
    wait(db->customStatement(
        "INSERT INTO rivers (id, name, is_sensitive, deleted, parent_river_id) VALUES "
        "(1, 'gone', 1, 1, NULL), (2, 'child of gone', 0, 0, 1),"
        "(3, 'a', 0, 0, 4), (4, 'b', 0, 0, 3), (5, 'flagged under gone', 1, 0, 1)"));
    const auto scope = wait(sensitive::loadSensitiveScope(*db));
    // Folder 1 is flagged but deleted, so it passes nothing on to folder 2. Folder 5 counts
    // through its own flag despite its deleted parent. The loop of 3 and 4 must neither hang the
    // walk nor enter the set.
    EXPECT_EQ(scope.riverIds, std::set<std::int64_t>{5});
    const auto& r = db->rivers();
    // The variant that works on rows already loaded must agree with the one that reads the
    // database.
    EXPECT_EQ(sensitiveRiverScopeOf(wait(db->select(r))), std::set<std::int64_t>{5});
}

TEST(SensitiveScope, WatchEmitsOnlyWhenTheSetsChange) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    const auto id = wait(notes.create("n"));
    kestrova::db::testing::Collected<sensitive::SensitiveScope> seen(
        sensitive::watchSensitiveScope(*db));
    // The first value has to arrive before the edits below, otherwise it could already contain
    // them and the count would be off.
    ASSERT_TRUE(seen.waitForCount(1));
    db::Thought edited = *wait(notes.getThoughtById(id));
    edited.body = "typing";
    // Writes the note's row without changing which ids are sensitive, so no value may follow from
    // it.
    wait(notes.updateThought(edited));
    wait(notes.setThoughtSensitive(id, true));
    ASSERT_TRUE(seen.waitForCount(2));
    // Leaves time for a surplus third value to turn up before the count is checked.
    kestrova::db::testing::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(seen.values.size(), 2U);
    EXPECT_EQ(seen.values.back().thoughtIds, std::set<std::int64_t>{id});
}

TEST(SensitiveVault, HidesAfterFiveMinutesAwayEvenWithoutTheTimer) {
    DateTime now = DateTime::utcFrom(2026, 1, 1, 12);
    sensitive::SensitiveVaultConfig config;
    // Captures now by reference, so assigning to it moves the vault's time.
    config.clock = [&] { return now; };
    sensitive::SensitiveVault vault(config);
    EXPECT_TRUE(vault.access().isHidden());
    // No PIN gate was passed, so unlock succeeds without asking for anything.
    EXPECT_TRUE(std::holds_alternative<sensitive::SensitiveUnlocked>(wait(vault.unlock())));
    using sensitive::AppLifecycleState;
    vault.onLifecycleChanged(AppLifecycleState::inactive);
    EXPECT_FALSE(vault.coverShown());
    now = now.add(std::chrono::seconds(10));
    vault.onLifecycleChanged(AppLifecycleState::hidden);  // the first absence counts
    EXPECT_TRUE(vault.coverShown());
    // Counted from the inactive event, the absence is 10 + 289 = 299 seconds, one short of the
    // limit.
    now = now.add(std::chrono::seconds(289));
    vault.onLifecycleChanged(AppLifecycleState::resumed);
    EXPECT_FALSE(vault.access().isHidden());  // 299 s away
    vault.onLifecycleChanged(AppLifecycleState::paused);
    // Exactly 300 seconds already hides, so the limit itself counts as too long.
    now = now.add(std::chrono::seconds(300));
    vault.onLifecycleChanged(AppLifecycleState::resumed);
    EXPECT_TRUE(vault.access().isHidden());
    EXPECT_FALSE(SensitiveAccess::hidden().includesSensitive(true, true));
    EXPECT_TRUE(SensitiveAccess::shown().includesSensitive(false, true));
}

// A gate with one fixed PIN. It keeps no count of attempts: each wrong PIN reports the same 2
// remaining, which lets the test check that the vault passes the number on.
class FixedPins : public sensitive::SensitivePinGate {
  public:
    Task<bool> isPinSet() override { co_return true; }
    Task<sensitive::PinCheckResult> check(std::string pin) override {
        if (pin == "123456") {
            co_return sensitive::PinAccepted{};
        }
        co_return sensitive::PinRejected{2};
    }
};

TEST(SensitiveVault, UnlockNeedsTheRightPinWhenOneIsSet) {
    // Declared before the vault, which is handed only a pointer to it, so the gate is destroyed
    // last.
    FixedPins pins;
    sensitive::SensitiveVault vault({}, &pins);
    EXPECT_TRUE(std::holds_alternative<sensitive::SensitivePinRequired>(wait(vault.unlock())));
    const auto wrong = wait(vault.unlock(std::string("000000")));
    // An ASSERT, because std::get on the next line throws if the result holds another alternative.
    ASSERT_TRUE(std::holds_alternative<sensitive::SensitiveWrongPin>(wrong));
    EXPECT_EQ(std::get<sensitive::SensitiveWrongPin>(wrong).remaining, 2);
    EXPECT_TRUE(vault.access().isHidden());
    wait(vault.unlock(std::string("123456")));
    EXPECT_FALSE(vault.access().isHidden());
}

}  // namespace
}  // namespace kestrova::notes
