// Multi-selection edits, shortcut labels, the layout tests and the kept scroll offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/home_screen/logic/home_layout.h"
#include "features/home_screen/logic/scroll_offsets.h"
#include "features/home_screen/logic/shortcut_label.h"
#include "notes/logic/thought_multi_selection.h"

namespace kestrova::home {
namespace {

using Ids = std::vector<std::int64_t>;

TEST(ThoughtMultiSelection, ToggleStartsFromTheOpenNotesAndMovesTheAnchor) {
    ThoughtMultiSelection s = toggleSelection({}, 5, {});
    EXPECT_EQ(s.ids, Ids{5});
    EXPECT_EQ(s.anchorId, 5);
    // With note 2 open (and a blank tab, id 0), the first click selects both.
    s = toggleSelection({}, 5, {2, 0});
    EXPECT_EQ(s.ids, (Ids{2, 5}));
    // Removing a note keeps the rest and makes it the anchor.
    s = toggleSelection(toggleSelection(s, 7, {}), 5, {});
    EXPECT_EQ(s.ids, (Ids{2, 7}));
    EXPECT_EQ(s.anchorId, 5);
    // Removing the last one leaves nothing, not even an anchor.
    const ThoughtMultiSelection one{{4}, 4};
    EXPECT_EQ(toggleSelection(one, 4, {}), ThoughtMultiSelection{});
}

TEST(ThoughtMultiSelection, ShiftClickGrowsFromTheAnchorAndFallsBackToToggle) {
    const Ids visible{10, 11, 12, 13, 14, 15, 16, 17, 18};
    ThoughtMultiSelection s{{15}, 15};
    s = selectRange(s, visible, {}, 12);
    EXPECT_EQ(s.ids, (Ids{15, 12, 13, 14}));
    s = selectRange(s, visible, {}, 18);
    EXPECT_EQ(s.ids, (Ids{15, 12, 13, 14, 16, 17, 18}));
    EXPECT_EQ(s.anchorId, 15);
    // An anchor that is no longer listed: a toggle.
    const ThoughtMultiSelection hidden{{99}, 99};
    EXPECT_EQ(selectRange(hidden, visible, {}, 11), (ThoughtMultiSelection{{99, 11}, 11}));
    EXPECT_EQ(selectRange({}, visible, {}, 11), (ThoughtMultiSelection{{11}, 11}));
}

TEST(ThoughtMultiSelection, HiddenNotesLeaveTheSelectionAndGroupsResolve) {
    const ThoughtMultiSelection s{{1, 2, 3}, 2};
    EXPECT_EQ(retainIds(s, {1, 3}), (ThoughtMultiSelection{{1, 3}, std::nullopt}));
    EXPECT_EQ(retainIds(s, {1, 2, 3, 4}), s);
    EXPECT_EQ(removeIds(s, {9}), s);
    EXPECT_EQ(removeIds(s, {3}), (ThoughtMultiSelection{{1, 2}, 2}));
    EXPECT_EQ(resolveThoughtActionTargets(s, 2), (Ids{1, 2, 3}));
    EXPECT_EQ(resolveThoughtActionTargets(s, 8), Ids{8});
    EXPECT_EQ(resolveThoughtActionTargets({{2}, 2}, 2), Ids{2});
}

TEST(ShortcutLabel, WordsOnLinuxSymbolsOnApple) {
    struct Case {
        KeyCombination combination;
        ShortcutPlatform platform;
        const char* label;
    };
    const Case cases[] = {
        {{"n", true}, ShortcutPlatform::other, "Ctrl+N"},
        {{"t", true, false, true}, ShortcutPlatform::other, "Ctrl+Shift+T"},
        {{"t", false, false, true, true}, ShortcutPlatform::apple, "⇧⌘T"},
        {{"o", false, false, false, true}, ShortcutPlatform::other, "Win+O"},
        {{"Escape"}, ShortcutPlatform::other, "ESCAPE"},
        {{"p", true, true, true, true}, ShortcutPlatform::apple, "⌃⌥⇧⌘P"},
        {{"é", true}, ShortcutPlatform::other, "Ctrl+É"},
        {{""}, ShortcutPlatform::other, "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutLabel(c.combination, c.platform), c.label);
    }
}

TEST(HomeLayout, BreakpointsChooseTheLayout) {
    struct Case {
        double width, height;
        bool desktop, wide, compact;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1099, 599, false, false, true}, {1100, 400, true, true, true},
        {700, 600, true, false, false},  {1000, 700, true, true, false},
        {699, 900, false, false, false}, {nan, 900, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWideLayout(c.width, c.height), c.desktop) << c.width << "x" << c.height;
        EXPECT_EQ(isWideDesktop(c.width, c.height), c.wide) << c.width << "x" << c.height;
        EXPECT_EQ(isCompactLayout(c.width, c.height), c.compact) << c.width << "x" << c.height;
    }
    // The phone's composer room grows with each panel above the bar, and its shade with it.
    EXPECT_EQ(phoneComposerReserve(false, false, false), 124);
    EXPECT_EQ(phoneComposerReserve(true, false, true, 10), 176 + 78 + 10);
    EXPECT_EQ(phoneComposerReserve(true, true, true), 176 + 68 + 78);
    EXPECT_EQ(composerBackdropHeight(124), 121);
    EXPECT_EQ(paneCapacity(400, 300), 1);
    EXPECT_EQ(paneCapacity(852, 320), 2);
    EXPECT_EQ(paneCapacity(1400, 1000), 6);
    // An unbounded size counts one pane that way; a huge one stops at the grid's limit.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(paneCapacity(kInf, 1000), 3);
    EXPECT_EQ(paneCapacity(1400, std::nan("")), 3);
    EXPECT_EQ(paneCapacity(1e300, 1e300), 6);
    // What a row says when no pane is left, for the room with the list hidden.
    for (const auto& [capacity, message] : std::vector<std::pair<int, std::string>>{
             {0, "This window fits one note at a time. Make it bigger to open another beside it."},
             {1, "This window fits one note at a time. Make it bigger to open another beside it."},
             {4,
              "This window fits four notes on screen at once. Close one, or make the window "
              "bigger."},
             {6, "Six notes on screen is the limit. Close one first."}}) {
        EXPECT_EQ(paneCapacityMessage(capacity), message) << capacity;
    }
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

TEST(ScrollOffsets, RoundTripAndBadInput) {
    const ScrollOffsets offsets{{std::nullopt, 120.5}, {7, 40}, {9, -3}};
    const std::string text = encodeScrollOffsets(offsets);
    EXPECT_EQ(text, R"({"home":120.5,"7":40.0})");
    EXPECT_EQ(decodeScrollOffsets(text), (ScrollOffsets{{std::nullopt, 120.5}, {7, 40}}));
    EXPECT_EQ(decodeScrollOffsets(R"({"home":"x","12":5,"abc":3,"4x":1,"8":-1})"),
              (ScrollOffsets{{12, 5}}));
    EXPECT_FALSE(decodeScrollOffsets("").has_value());
    EXPECT_FALSE(decodeScrollOffsets("[1,2]").has_value());
    EXPECT_FALSE(decodeScrollOffsets("{broken").has_value());
}

}  // namespace
}  // namespace kestrova::home
