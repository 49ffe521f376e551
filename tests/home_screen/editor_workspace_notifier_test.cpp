// The workspace holder: restoring and writing the stored form, the older selection, recently
// closed notes and the life of blank notes made for new tabs.
#include <gtest/gtest.h>

#include <map>

#include "core/async/run_until_complete.h"
#include "core/platform/temp_folder.h"
#include "core/prefs/preferences_store.h"
#include "features/home_screen/services/editor_workspace_notifier.h"

namespace kestrova::home {
namespace {

using Ids = std::vector<std::int64_t>;

struct FakeNotes {
    std::int64_t nextId = 100;
    std::set<std::int64_t> typedInto;
    Ids deleted;
    std::optional<std::set<std::int64_t>> active;
};

struct WorkspaceHolder : ::testing::Test {
    test_support::TempFolder folder;
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<PreferencesStore>(folder.path());
    FakeNotes notes;

    EditorWorkspacePorts ports() {
        EditorWorkspacePorts p;
        p.createBlankNote = [this]() -> Task<std::int64_t> { co_return notes.nextId++; };
        p.isBlankThought = [this](std::int64_t id) -> Task<bool> {
            // The notes of the fixture's workspace hold text; the ones made blank do not yet.
            co_return id >= 100 && !notes.typedInto.contains(id);
        };
        p.deleteThought = [this](std::int64_t id) -> Task<void> {
            notes.deleted.push_back(id);
            co_return;
        };
        p.waitForEditorsSettled = [](std::int64_t) -> Task<void> { co_return; };
        p.activeThoughtIds = [this] { return notes.active; };
        return p;
    }
};

TEST_F(WorkspaceHolder, NothingStoredStaysEmptyUntilTheFirstChange) {
    EditorWorkspaceNotifier holder(prefs, ports());
    EXPECT_EQ(holder.state(), EditorWorkspace());
    EXPECT_FALSE(prefs->containsKey(kEditorWorkspaceKey));
    holder.apply([](const EditorWorkspace& w) { return w.openThought(5); });
    EXPECT_EQ(
        *prefs->getString(kEditorWorkspaceKey),
        R"({"focusedPaneId":1,"panes":[{"id":1,"activeTabId":2,"tabs":[{"id":2,"thoughtId":5}]}]})");
    // A restart reads the same workspace back.
    EditorWorkspaceNotifier again(prefs, ports());
    EXPECT_EQ(again.state(), holder.state());
}

// A new home's view sets its listener before the old one goes: the old one leaving takes off
// only its own, and the new one goes on hearing every change.
TEST_F(WorkspaceHolder, AnOldViewLeavingKeepsTheNewOneListening) {
    EditorWorkspaceNotifier holder(prefs, ports());
    int older = 0;
    int newer = 0;
    const auto old = holder.setListener([&](const EditorWorkspace&) { ++older; });
    holder.setListener([&](const EditorWorkspace&) { ++newer; });
    holder.removeListener(old);
    holder.apply([](const EditorWorkspace& w) { return w.openThought(5); });
    // Unchanged by value: nobody hears it.
    holder.apply([](const EditorWorkspace& w) { return w; });
    EXPECT_EQ(older, 0);
    EXPECT_EQ(newer, 1);
}

TEST_F(WorkspaceHolder, OlderSelectionIsConvertedOnce) {
    prefs->setStringList(kLegacyOpenSelectionKey, {"12", "x", "7", "12"});
    EditorWorkspaceNotifier holder(prefs, ports());
    EXPECT_EQ(holder.state(), EditorWorkspace::fromLegacySelection({12, 7}));
    EXPECT_EQ(holder.state().nextId(), 5);
    EXPECT_TRUE(prefs->containsKey(kEditorWorkspaceKey));
    EXPECT_FALSE(prefs->containsKey(kLegacyOpenSelectionKey));
}

TEST_F(WorkspaceHolder, TextThatIsNotJsonGivesTheEmptyWorkspace) {
    prefs->setString(kEditorWorkspaceKey, "{not json");
    EditorWorkspaceNotifier holder(prefs, ports());
    EXPECT_EQ(holder.state(), EditorWorkspace());
    EXPECT_EQ(*prefs->getString(kEditorWorkspaceKey), "{not json");
}

TEST_F(WorkspaceHolder, RecentlyClosedKeepsTheTwentyNewest) {
    EditorWorkspaceNotifier holder(prefs, ports());
    for (std::int64_t id = 1; id <= 21; ++id) {
        holder.apply([id](const EditorWorkspace& w) { return w.openThought(id); });
        holder.closeActiveTab();
    }
    const auto& ids = holder.recentlyClosed().ids();
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids.front(), 21);
    EXPECT_EQ(ids.back(), 2);

    // A note still open in another tab is not remembered when one of its tabs closes.
    holder.apply([](const EditorWorkspace& w) { return w.openThought(50).appendPaneWithTab(50); });
    holder.closeActiveTab();
    EXPECT_EQ(holder.recentlyClosed().ids().front(), 21);
}

TEST_F(WorkspaceHolder, ReopenSkipsDeletedNotesAndDropsEveryVisitedId) {
    EditorWorkspaceNotifier holder(prefs, ports());
    EXPECT_FALSE(holder.reopenClosedTab());
    for (std::int64_t id : {1, 2, 3}) {
        holder.apply([id](const EditorWorkspace& w) { return w.openThought(id); });
        holder.closeActiveTab();
    }
    notes.active = std::set<std::int64_t>{1, 2};  // note 3 was deleted meanwhile
    EXPECT_TRUE(holder.reopenClosedTab());
    EXPECT_EQ(holder.state().visibleThoughtIds(), Ids{2});
    EXPECT_EQ(holder.recentlyClosed().ids(), Ids{1});
    holder.reopenClosedNote(1);
    EXPECT_TRUE(holder.recentlyClosed().empty());
    EXPECT_EQ(holder.state().openThoughtIds(), (std::set<std::int64_t>{1, 2}));
}

TEST_F(WorkspaceHolder, BlankNotesAreDeletedWhenClosedEmptyAndKeptWhenTyped) {
    EditorWorkspaceNotifier holder(prefs, ports());
    const auto first = runUntilComplete(holder.openBlankNote());
    ASSERT_EQ(first, 100);
    EXPECT_EQ(holder.autofocusThoughtId(), 100);
    holder.closeActiveTab();
    runUntilComplete([]() -> Task<void> { co_return; }());
    EXPECT_EQ(notes.deleted, Ids{100});
    EXPECT_TRUE(holder.recentlyClosed().empty());

    const auto second = runUntilComplete(holder.openBlankNote());
    notes.typedInto.insert(*second);
    // Dragged into a pane of its own, it is still shown: nothing is judged.
    holder.apply([](const EditorWorkspace& w) { return w.appendPaneWithTab(7); });
    EXPECT_TRUE(holder.isBlankNote(*second));
    holder.closeTab(holder.state().panes()[0].id, holder.state().panes()[0].activeTabId);
    EXPECT_EQ(notes.deleted, Ids{100});
    EXPECT_EQ(holder.recentlyClosed().ids(), Ids{*second});
}

// A note made elsewhere (Ctrl+N in the list, the composer) and left empty goes when its last tab
// closes; one with text, or still shown in another tab, stays and can be reopened.
TEST_F(WorkspaceHolder, AnyNoteLeftBlankIsDeletedWhenItsLastTabCloses) {
    EditorWorkspaceNotifier holder(prefs, ports());
    const auto settle = [] { runUntilComplete([]() -> Task<void> { co_return; }()); };
    holder.apply([](const EditorWorkspace& w) { return w.openThought(200); });
    holder.apply([](const EditorWorkspace& w) { return w.appendPaneWithTab(201); });
    holder.apply([](const EditorWorkspace& w) { return w.appendPaneWithTab(200); });
    notes.typedInto.insert(201);
    ASSERT_FALSE(holder.isBlankNote(200));

    const auto closeTabOf = [&](std::int64_t id) {
        for (const auto& pane : holder.state().panes()) {
            for (const auto& tab : pane.tabs) {
                if (tab.thoughtId == id) {
                    holder.closeTab(pane.id, tab.id);
                    return;
                }
            }
        }
    };
    closeTabOf(200);  // still in the other pane
    settle();
    EXPECT_TRUE(notes.deleted.empty());
    closeTabOf(201);
    settle();
    EXPECT_TRUE(notes.deleted.empty());
    closeTabOf(200);
    settle();
    EXPECT_EQ(notes.deleted, Ids{200});
    EXPECT_EQ(holder.recentlyClosed().ids(), Ids{201});
}

TEST_F(WorkspaceHolder, HiddenNotesLoseEveryTabAndTheirRecentEntry) {
    EditorWorkspaceNotifier holder(prefs, ports());
    for (std::int64_t id : {3, 4}) {
        holder.apply([id](const EditorWorkspace& w) { return w.openThought(id); });
        holder.closeActiveTab();
    }
    // Note 1 in two panes, note 3 open again while still listed as recently closed.
    holder.apply([](const EditorWorkspace& w) {
        return w.openThought(1).openThought(2).appendPaneWithTab(1).appendPaneWithTab(3);
    });
    holder.closeTabsForThoughts({1, 3, 9});
    EXPECT_EQ(holder.state().openThoughtIds(), (std::set<std::int64_t>{2}));
    EXPECT_EQ(holder.state().panes().size(), 1u);
    EXPECT_EQ(holder.recentlyClosed().ids(), Ids{4});  // hidden notes are not remembered
}

TEST_F(WorkspaceHolder, ForgetEmptiesMemoryAndStore) {
    EditorWorkspaceNotifier holder(prefs, ports());
    holder.apply([](const EditorWorkspace& w) { return w.openThought(1).openThought(2); });
    holder.closeActiveTab();
    holder.forgetWorkspace();
    EXPECT_EQ(holder.state(), EditorWorkspace());
    EXPECT_TRUE(holder.recentlyClosed().empty());
    EXPECT_FALSE(prefs->containsKey(kEditorWorkspaceKey));
    holder.apply([](const EditorWorkspace& w) { return w.openThought(3); });
    EXPECT_TRUE(prefs->containsKey(kEditorWorkspaceKey));
}

TEST_F(WorkspaceHolder, ANewPaneIsUsedWhileOneFitsThenTheNoteOpensAsATab) {
    EditorWorkspaceNotifier holder(prefs, ports());
    holder.apply([](const EditorWorkspace& w) { return w.openThought(1); });
    holder.setPaneLimit(2);
    holder.openInNewPane(2);
    ASSERT_EQ(holder.state().panes().size(), 2u);
    EXPECT_EQ(holder.state().panes()[1].activeTab()->thoughtId, 2);
    holder.openInNewPane(3);  // no room: a tab of the focused pane
    ASSERT_EQ(holder.state().panes().size(), 2u);
    EXPECT_EQ(holder.state().openThoughtIds(), (std::set<std::int64_t>{1, 2, 3}));
    holder.openInNewPane(1);  // already open: its tab, no second one
    EXPECT_EQ(holder.state().openThoughtIds().size(), 3u);
    std::size_t tabs = 0;
    for (const auto& pane : holder.state().panes()) {
        tabs += pane.tabs.size();
    }
    EXPECT_EQ(tabs, 3u);
}

}  // namespace
}  // namespace kestrova::home
