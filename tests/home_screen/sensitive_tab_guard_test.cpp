// Closing what hiding sensitive notes must not leave open, and the first-sync state.
#include "features/home_screen/providers/sensitive_tab_guard.h"

#include <gtest/gtest.h>

#include "notes/notes_test_support.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {
namespace {

using sensitive::SensitiveAccess;
using testing::openTestDatabase;
using testing::wait;

// Three notes are open, and two must be found: flagged carries its own mark, while inSub is
// unmarked and sits in Sub, a folder that is itself never marked here. It can only be caught
// through the parent folder Secret, so the query has to climb the folder tree.
TEST(SensitiveTabGuard, HidingFindsOpenSensitiveNotesAndFolders) {
    auto db = openTestDatabase();
    RiversRepository rivers(*db);
    ThoughtsRepository notes(*db);
    const auto secret = wait(rivers.createRiver("Secret", 0));
    wait(rivers.updateRiverDetails(secret, {"Secret", 0, false, true}));
    const auto sub = wait(rivers.createRiver("Sub", 0, secret));
    const auto plain = wait(notes.create("plain"));
    const auto flagged = wait(notes.create("flagged"));
    wait(notes.setThoughtSensitive(flagged, true));
    const auto inSub = wait(notes.create("in sub", {.riverId = sub}));
    const std::vector<db::SqlValue> open{inSub, plain, flagged};
    std::set<std::int64_t> hidden;
    // The argument 3 matches the three ids bound from open. Gathering the rows in a set keeps the
    // check independent of their order.
    for (const db::ResultRow& row : wait(db->customSelect(hiddenOpenNoteIdsSql(3), open))) {
        hidden.insert(row.read<std::int64_t>("id"));
    }
    EXPECT_EQ(hidden, (std::set<std::int64_t>{flagged, inSub}));

    // The selected folder comes back only when access is hidden and the scope is known. With no
    // scope, nothing is reported, even though access is hidden.
    const std::set<std::int64_t> scope{secret, sub};
    EXPECT_EQ(hiddenSelectedRiverId(SensitiveAccess::hidden(), sub, scope), sub);
    EXPECT_EQ(hiddenSelectedRiverId(SensitiveAccess::shown(), sub, scope), std::nullopt);
    EXPECT_EQ(hiddenSelectedRiverId(SensitiveAccess::hidden(), sub, std::nullopt), std::nullopt);
}

TEST(FirstSync, DownloadingStateAndCardOutcome) {
    const Loadable<bool> loading;
    const Loadable<bool> yes{true};
    const Loadable<bool> no{false};
    // No value plus the error mark: unlike loading, which counts as downloading above, a failed
    // lookup does not.
    const Loadable<bool> failed{std::nullopt, true};
    EXPECT_FALSE(isDownloadingNotes(false, yes, no));
    EXPECT_TRUE(isDownloadingNotes(true, loading, loading));
    EXPECT_FALSE(isDownloadingNotes(true, no, no));
    EXPECT_TRUE(isDownloadingNotes(true, yes, no));
    EXPECT_FALSE(isDownloadingNotes(true, yes, failed));
    // Only a definite "no password" asks for one; a failed lookup merely pauses, and a run that
    // went through clears the hold.
    EXPECT_EQ(firstSyncStateAfterCardRun(false, no).hold, FirstSyncHold::needsPassword);
    EXPECT_EQ(firstSyncStateAfterCardRun(false, failed).hold, FirstSyncHold::paused);
    EXPECT_FALSE(firstSyncStateAfterCardRun(true, no).hold.has_value());
}

}  // namespace
}  // namespace kestrova::notes
