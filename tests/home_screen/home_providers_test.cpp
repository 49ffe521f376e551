// The home screen's holders in the app-wide container: the sensitive tab guard, the
// note-by-id lookup, the downloading-notes card and the editor workspace holder, over a fresh
// database.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include "../core/async/async_test_support.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/providers/gone_tab_guard_providers.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "notes/provider_fixture.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::notes {
namespace {

using kestrova::testing::pumpUntil;
using testing::Providers;
using testing::wait;

// The two overrides stand in for the workspace: the test decides which notes count as open through
// openKey, and the port records the ids the guard asks to close. No real tab exists here, so
// closed and the folder selection are the only effects to check.
TEST_F(Providers, GuardClosesSensitiveTabsAndLeavesAHiddenFolder) {
    std::set<std::int64_t> closed;
    std::string openKey;
    // The lambda hands out openKey as it is when the provider is evaluated. Changing the string
    // notifies nobody, so it has to be filled in before the guard starts to listen.
    start({openThoughtIdsKeyProvider.overrideWith([&](Ref&) { return openKey; }),
           editorWorkspacePortProvider.overrideWithValue({[&](const std::set<std::int64_t>& ids) {
               closed.insert(ids.begin(), ids.end());
           }})});
    // Two nested folders are needed: the settings change below touches only Top, while the note
    // lies in Low. That filed is closed in the end shows that hiding reaches down through the
    // parent link.
    const auto folderTop = wait(rivers().createRiver("Top", 0));
    const auto folderLow = wait(rivers().createRiver("Low", 0, folderTop));
    const auto plain = wait(notes().create("plain"));
    const auto flagged = wait(notes().create("flagged"));
    const auto filed = wait(notes().create("filed", {.riverId = folderLow}));
    wait(notes().setThoughtSensitive(flagged, true));
    wait(rivers().updateRiverDetails(folderTop, {"Top", 0, false, true}));
    // The vault is open before the guard starts, so all three notes are visible and the guard has
    // nothing to close yet. Without this the check that closed is empty would not test the
    // unlocked state.
    wait(vault().unlock());
    openKey = std::to_string(plain) + "," + std::to_string(flagged) + "," + std::to_string(filed);
    container->notifier(selectedRiverIdProvider)->select(folderLow);
    // The subscription is held in a local for the rest of the test, which keeps the guard running.
    // Its callback ignores the value, since the results are seen through closed and the selected
    // folder.
    auto guard = container->listen(sensitiveTabGuardProvider, [](bool) {});
    EXPECT_TRUE(closed.empty());

    vault().hide();
    // The guard reacts through the event loop and not inside hide(), so each effect is waited for
    // instead of being read at once.
    ASSERT_TRUE(pumpUntil([&] { return !container->read(selectedRiverIdProvider).has_value(); }));
    ASSERT_TRUE(pumpUntil([&] { return closed.size() == 2; }));
    // Waiting for two ids says nothing about which two. This comparison shows that plain, neither
    // flagged nor in a hidden folder, keeps its tab.
    EXPECT_EQ(closed, (std::set<std::int64_t>{flagged, filed}));

    // Showing them again reopens nothing and restores no selection.
    wait(vault().unlock());
    // The condition is never true, so this simply runs the loop for 50 ms. It gives a wrongly
    // restored selection time to appear before the check.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(container->read(selectedRiverIdProvider).has_value());
}

// The guard must tell a note that goes away while open from one that was already archived when
// opened. Two archived notes cover this: openedArchived before the guard listens, archived after
// it.
TEST_F(Providers, GuardClosesTabsOfNotesDeletedOrArchivedWhileOpen) {
    std::set<std::int64_t> closed;
    std::string openKey;
    start({openThoughtIdsKeyProvider.overrideWith([&](Ref&) { return openKey; }),
           editorWorkspacePortProvider.overrideWithValue({[&](const std::set<std::int64_t>& ids) {
               closed.insert(ids.begin(), ids.end());
           }})});
    const auto kept = wait(notes().create("kept"));
    const auto deleted = wait(notes().create("deleted"));
    const auto archived = wait(notes().create("archived"));
    const auto openedArchived = wait(notes().create("opened from the archive"));
    // This has to come before the listen call, because the state a note has when the guard first
    // sees it is what later changes are measured against.
    wait(notes().archiveThought(openedArchived));
    openKey = std::to_string(kept) + "," + std::to_string(deleted) + "," +
              std::to_string(archived) + "," + std::to_string(openedArchived);
    auto guard = container->listen(goneTabGuardProvider, [](bool) {});
    // An archived note opened as such stays.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(closed.empty());

    wait(notes().deleteThought(deleted));  // as a delete from another window or by sync lands
    // Deletion and archiving are each waited for on their own, so one of them cannot hide that the
    // other went unnoticed.
    ASSERT_TRUE(pumpUntil([&] { return closed.contains(deleted); }));
    wait(notes().archiveThought(archived));
    ASSERT_TRUE(pumpUntil([&] { return closed.contains(archived); }));
    // The exact set also shows that kept and openedArchived were left alone by the two later
    // changes, not just at the start.
    EXPECT_EQ(closed, (std::set<std::int64_t>{deleted, archived}));
}

// Nothing is overridden here, so the key and the port are the real ones and both work on the same
// holder.
TEST_F(Providers, TheWorkspaceHolderLivesInTheContainerAndFeedsTheOpenNotesKey) {
    start();
    const auto a = wait(notes().create("first"));
    const auto b = wait(notes().create("second"));
    auto holder = container->read(editorWorkspaceProvider);
    EXPECT_EQ(holder, container->read(editorWorkspaceProvider));  // one holder
    std::vector<std::string> keys;
    auto subscription = container->listen(
        openThoughtIdsKeyProvider, [&](const std::string& key) { keys.push_back(key); }, true);
    // The note b is opened first, yet the key reads "a,b". Its order is therefore not the order of
    // opening and must not be used as such.
    holder->apply([&](const home::EditorWorkspace& w) { return w.openThought(b).openThought(a); });
    EXPECT_EQ(container->read(openThoughtIdsKeyProvider),
              std::to_string(a) + "," + std::to_string(b));
    // Reading the key pulls a current value by itself, so the listener is checked separately. Only
    // the last notification matters; how many came before it is left open.
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), std::to_string(a) + "," + std::to_string(b));

    // The sensitive tab guard's port closes the tabs of notes that become hidden.
    container->read(editorWorkspacePortProvider).closeTabsForThoughts({b});
    EXPECT_EQ(container->read(openThoughtIdsKeyProvider), std::to_string(a));
    // Only the presence of a stored layout is checked, not its content. It shows that changes to
    // the holder reach the preferences as well.
    EXPECT_TRUE(prefs->getString(home::kEditorWorkspaceKey).has_value());
}

TEST_F(Providers, NoteByIdIsNoneWhileTheVaultHidesIt) {
    start();
    const auto id = wait(notes().create("secret"));
    wait(notes().setThoughtSensitive(id, true));
    // The vault has not been unlocked in this test. A hidden note comes back as an empty value and
    // not as an error, the same type of answer a caller has to handle in any case.
    EXPECT_EQ(wait(container->future(thoughtByIdProvider(id))), std::nullopt);
    wait(vault().unlock());
    // The same provider is asked again with the same id. It can only give the note now if
    // unlocking made it drop its earlier empty answer.
    const auto shown = wait(container->future(thoughtByIdProvider(id)));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->title, "secret");
}

TEST(DownloadingNotesCard, HoldAfterTheButton) {
    struct Case {
        const char* name;
        bool passRan;
        std::optional<bool> stored;  // none: asking fails
        // None means the hold is lifted.
        std::optional<FirstSyncHold> hold;
    };
    // The first row has no stored password either, yet ends without a hold: once a pass ran, the
    // password no longer counts. When asking for the password fails, the result is paused and not
    // needsPassword, because a failure does not show that none is stored.
    const Case cases[] = {
        {"a pass ran", true, false, std::nullopt},
        {"dialog dismissed, no password", false, false, FirstSyncHold::needsPassword},
        {"sync off, password stored", false, true, FirstSyncHold::paused},
        {"asking fails", false, std::nullopt, FirstSyncHold::paused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer container;
        auto firstSync = container.notifier(firstSyncStateProvider);
        // Each case starts from needsTerms, which no row expects, so an action that left the hold
        // untouched would fail in every case.
        firstSync->hold(FirstSyncHold::needsTerms);
        // These lambdas are coroutines that capture by reference. The case, the lambdas and the
        // ports must outlive the running action, which holds because wait() below runs it to its
        // end within this pass of the loop.
        DownloadingNotesCardPorts ports{[&]() -> Task<bool> { co_return c.passRan; },
                                        [&]() -> Task<bool> {
                                            if (!c.stored) {
                                                throw std::runtime_error("secret store locked");
                                            }
                                            co_return *c.stored;
                                        },
                                        [] { return true; }};
        // The error thrown by the second port must be handled inside the action. If it came out
        // here, the last case would fail before its hold is compared.
        wait(runDownloadingNotesCardAction(firstSync, ports));
        EXPECT_EQ(container.read(firstSyncStateProvider).hold, c.hold);
    }
}

}  // namespace
}  // namespace kestrova::notes
