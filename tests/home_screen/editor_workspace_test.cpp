// The editor workspace value: opening, moving, closing, splitting, collapsing, pruning and the
// tolerant stored form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/home_screen/logic/editor_workspace.h"

namespace kestrova::home {
namespace {

using Ids = std::vector<std::int64_t>;

Ids notesOf(const EditorPane& pane) {
    Ids ids;
    for (const auto& tab : pane.tabs)
        ids.push_back(tab.thoughtId);
    return ids;
}

// One pane with the given notes, tabs 2, 3, 4...; the first tab active.
EditorWorkspace onePane(const Ids& notes) {
    EditorWorkspace w = EditorWorkspace().appendPaneWithTab(notes.front());
    for (std::size_t i = 1; i < notes.size(); ++i)
        w = w.openThought(notes[i], 1, static_cast<int>(i));
    return w.selectTab(1, 2);
}

TEST(EditorWorkspace, OpeningNotes) {
    const auto w = EditorWorkspace().openThought(10);
    ASSERT_EQ(w.panes().size(), 1u);
    EXPECT_EQ(w.panes()[0].id, 1);
    EXPECT_EQ(w.panes()[0].tabs, (std::vector<EditorTab>{{2, 10}}));
    EXPECT_EQ(w.focusedPaneId(), 1);
    EXPECT_EQ(w.nextId(), 3);

    // A second note goes right after the active tab and becomes active.
    auto w2 = w.openThought(11).selectTab(1, 2).openThought(12);
    EXPECT_EQ(notesOf(w2.panes()[0]), (Ids{10, 12, 11}));
    EXPECT_EQ(w2.panes()[0].activeTab()->thoughtId, 12);
    EXPECT_EQ(w2.nextId(), 5);

    // An open note in another pane is selected there, nothing added.
    auto w3 = w2.appendPaneWithTab(20).openThought(11);
    EXPECT_EQ(w3.focusedPaneId(), 1);
    EXPECT_EQ(w3.panes()[0].activeTab()->thoughtId, 11);
    EXPECT_EQ(w3.nextId(), w2.nextId() + 2);

    // With pane and index the tab moves there; already there, active and focused: unchanged.
    auto moved = w3.openThought(20, 1, 0);
    ASSERT_EQ(moved.panes().size(), 1u);
    EXPECT_EQ(notesOf(moved.panes()[0]), (Ids{20, 10, 12, 11}));
    EXPECT_EQ(moved.openThought(20, 1, 0), moved);
}

TEST(EditorWorkspace, ReorderWithinAPaneCountsPositionsBeforeTheTabLeaves) {
    const auto w = onePane({1, 2, 3});  // tabs 2, 3, 4
    struct Case {
        std::int64_t tab;
        std::optional<int> index;
        Ids expected;
    };
    for (const auto& c : std::vector<Case>{{2, 2, {2, 1, 3}},
                                           {2, 3, {2, 3, 1}},
                                           {4, 0, {3, 1, 2}},
                                           {2, std::nullopt, {2, 3, 1}},
                                           {2, 99, {2, 3, 1}}}) {
        const auto r = w.moveTab(1, c.tab, 1, c.index);
        EXPECT_EQ(notesOf(r.panes()[0]), c.expected);
        EXPECT_EQ(r.panes()[0].activeTabId, c.tab);
    }
}

TEST(EditorWorkspace, MovingBetweenPanes) {
    const auto w = onePane({1, 2}).appendPaneWithTab(3);  // pane 1: tabs 2,3; pane 4: tab 5
    // The only tab of a pane leaves with it; focus goes to the target.
    const auto r = w.moveTab(4, 5, 1, 0);
    ASSERT_EQ(r.panes().size(), 1u);
    EXPECT_EQ(notesOf(r.panes()[0]), (Ids{3, 1, 2}));
    EXPECT_EQ(r.panes()[0].activeTabId, 5);
    EXPECT_EQ(r.focusedPaneId(), 1);
    // Into a pane that already shows the note: the moved tab goes, the existing one is active.
    const auto dup = w.showThoughtInActiveTab(4, 2).moveTab(4, 5, 1);
    ASSERT_EQ(dup.panes().size(), 1u);
    EXPECT_EQ(notesOf(dup.panes()[0]), (Ids{1, 2}));
    EXPECT_EQ(dup.panes()[0].activeTabId, 3);
    // Unknown panes or tabs change nothing.
    EXPECT_EQ(w.moveTab(9, 5, 1), w);
    EXPECT_EQ(w.moveTab(4, 2, 1), w);
}

TEST(EditorWorkspace, ClosingTabs) {
    auto w = onePane({1, 2, 3}).selectTab(1, 3);
    auto r = w.removeTab(1, 3);
    EXPECT_EQ(r.panes()[0].activeTab()->thoughtId, 3);  // right neighbour slides in
    r = w.selectTab(1, 4).removeTab(1, 4);
    EXPECT_EQ(r.panes()[0].activeTab()->thoughtId, 2);  // last one: new last
    // An inactive tab's removal keeps the active tab.
    EXPECT_EQ(w.removeTab(1, 2).panes()[0].activeTabId, 3);

    // Closing the focused pane's only tab focuses the last remaining pane.
    auto two = onePane({1}).appendPaneWithTab(2).appendPaneWithTab(3).focusPane(3);
    r = two.removeTab(3, 4);
    EXPECT_EQ(r.focusedPaneId(), 5);
    // Everything closed: no panes, no focus, counter kept.
    auto empty = onePane({1}).removeTab(1, 2);
    EXPECT_TRUE(empty.panes().empty());
    EXPECT_EQ(empty.focusedPaneId(), std::nullopt);
    EXPECT_EQ(empty.nextId(), 3);
}

TEST(EditorWorkspace, SplittingIntoNewPanes) {
    const auto w = onePane({1, 2}).appendPaneWithTab(3);  // panes 1 (2 tabs), 4 (1 tab)
    // The only tab of the anchor pane: unchanged, not none.
    EXPECT_EQ(w.moveTabToNewPane(PaneSide::after, 4, 4, 6, 5), w);
    // At the limit: none unless the source pane disappears.
    EXPECT_EQ(w.moveTabToNewPane(PaneSide::after, 4, 1, 2, 3), std::nullopt);
    const auto moved = w.moveTabToNewPane(PaneSide::before, 1, 4, 2, 5);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->panes().size(), 2u);
    EXPECT_EQ(moved->panes()[0].id, 6);
    EXPECT_EQ(moved->focusedPaneId(), 6);
    const auto split = w.moveTabToNewPane(PaneSide::after, 1, 1, 3, 3);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->panes()[1].tabs, (std::vector<EditorTab>{{3, 2}}));
    EXPECT_EQ(split->nextId(), w.nextId() + 1);
    EXPECT_EQ(w.moveTabToNewPane(PaneSide::after, 1, 9, 3, 3), std::nullopt);
}

TEST(EditorWorkspace, OpenBeside) {
    const auto w = onePane({1, 2});  // note 1 active, note 2 inactive
    const auto inactive = w.openBeside(2, 6);
    ASSERT_TRUE(inactive);
    ASSERT_EQ(inactive->panes().size(), 2u);
    EXPECT_EQ(notesOf(inactive->panes()[1]), (Ids{2}));
    const auto active = w.appendPaneWithTab(5).openBeside(1, 6);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->focusedPaneId(), 1);
    EXPECT_EQ(active->panes().size(), 2u);
    EXPECT_EQ(w.openBeside(9, 1), std::nullopt);
    EXPECT_EQ(w.openBeside(9, 2)->panes().size(), 2u);
}

TEST(EditorWorkspace, CollapseMergesLaterPanesWithoutRepeats) {
    auto w = onePane({1, 2}).appendPaneWithTab(2).openThought(3).appendPaneWithTab(4);
    const auto r = w.collapsePane(0);
    ASSERT_EQ(r.panes().size(), 1u);
    EXPECT_EQ(notesOf(r.panes()[0]), (Ids{1, 2, 3, 4}));
    EXPECT_EQ(r.panes()[0].id, 1);
    EXPECT_EQ(r.panes()[0].activeTabId, 2);
    EXPECT_EQ(r.focusedPaneId(), 1);
    EXPECT_EQ(w.collapsePane(3), w);
    EXPECT_EQ(w.focusPane(1).collapsePane(2).focusedPaneId(), 1);
}

TEST(EditorWorkspace, PruneKeepsPositionOfAVanishedActiveTab) {
    const auto w = onePane({1, 2, 3}).selectTab(1, 3).appendPaneWithTab(9);
    EXPECT_EQ(w.pruneMissingThoughts({1, 2, 3, 9, 40}), w);
    const auto r = w.pruneMissingThoughts({1, 3});
    ASSERT_EQ(r.panes().size(), 1u);
    EXPECT_EQ(notesOf(r.panes()[0]), (Ids{1, 3}));
    EXPECT_EQ(r.panes()[0].activeTab()->thoughtId, 3);
    EXPECT_EQ(r.focusedPaneId(), 1);
    EXPECT_EQ(openThoughtIdsKey(r), "1,3");
    EXPECT_EQ(openThoughtIdsKey(EditorWorkspace()), "");
}

TEST(EditorWorkspace, ShowInActiveTabKeepsTheTabId) {
    const auto w = onePane({1, 2});
    const auto r = w.showThoughtInActiveTab(1, 7);
    EXPECT_EQ(r.panes()[0].tabs[0], (EditorTab{2, 7}));
    EXPECT_EQ(r.nextId(), w.nextId());
    EXPECT_EQ(w.showThoughtInActiveTab(1, 1), w);
    EXPECT_EQ(w.visibleThoughtIds(), Ids{1});
}

TEST(EditorWorkspaceJson, RoundTripAndKeyOrder) {
    const auto w = onePane({1, 2, 3}).appendPaneWithTab(4).moveTab(1, 3, 5);
    const auto text = w.toJson().dump();
    EXPECT_EQ(text.rfind(R"({"focusedPaneId":5,"panes":[{"id":1,"activeTabId":)", 0), 0u);
    const auto back = EditorWorkspace::fromJson(nlohmann::json::parse(text));
    EXPECT_EQ(back.panes(), w.panes());
    EXPECT_EQ(back.focusedPaneId(), w.focusedPaneId());
    EXPECT_EQ(back.nextId(), 7);  // largest id (6) plus one
    EXPECT_EQ(EditorWorkspace().toJson().dump(), R"({"focusedPaneId":null,"panes":[]})");
}

TEST(EditorWorkspaceJson, TolerantReader) {
    const auto read = [](const char* text) {
        return EditorWorkspace::fromJson(nlohmann::json::parse(text));
    };
    EXPECT_EQ(read("[1,2]"), EditorWorkspace());
    EXPECT_EQ(read(R"({"focusedPaneId":1})"), EditorWorkspace());
    EXPECT_EQ(read(R"({"panes":{}})"), EditorWorkspace());

    const auto w = read(R"({"focusedPaneId":99,"panes":[
        {"id":1,"activeTabId":50,"tabs":[{"id":2,"thoughtId":0},{"id":3,"thoughtId":"7"},
          {"id":4,"thoughtId":7},{"id":4,"thoughtId":8},{"id":5.0,"thoughtId":9},
          {"id":6,"thoughtId":9},7]},
        {"id":4,"tabs":[{"id":8,"thoughtId":7},{"id":9,"thoughtId":10}]},
        {"id":11,"tabs":[{"id":12,"thoughtId":7}]},
        "x"]})");
    ASSERT_EQ(w.panes().size(), 2u);
    // thoughtId 0 and "7" dropped; id 4 twice keeps the first; 5.0 is no id and note 9 stays seen.
    EXPECT_EQ(w.panes()[0].tabs, (std::vector<EditorTab>{{4, 7}}));
    EXPECT_EQ(w.panes()[0].activeTabId, 4);  // stale active id: the first tab
    // Note 7 again in a later pane is dropped; a pane id used by a tab is renumbered.
    EXPECT_EQ(w.panes()[1].tabs, (std::vector<EditorTab>{{9, 10}}));
    EXPECT_EQ(w.panes()[1].id, 10);
    EXPECT_EQ(w.focusedPaneId(), 10);  // stale focus: the last pane
    EXPECT_EQ(w.nextId(), 11);
}

TEST(EditorWorkspace, LegacySelection) {
    const auto w = EditorWorkspace::fromLegacySelection({12, 0, 7});
    ASSERT_EQ(w.panes().size(), 2u);
    EXPECT_EQ(w.panes()[0].id, 1);
    EXPECT_EQ(w.panes()[0].tabs, (std::vector<EditorTab>{{2, 12}}));
    EXPECT_EQ(w.panes()[1].id, 3);
    EXPECT_EQ(w.panes()[1].tabs, (std::vector<EditorTab>{{4, 7}}));
    EXPECT_EQ(w.focusedPaneId(), 3);
    EXPECT_EQ(w.nextId(), 5);
}

}  // namespace
}  // namespace kestrova::home
