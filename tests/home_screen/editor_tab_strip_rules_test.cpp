// The tab strip's and pane chrome's arithmetic: tab widths, drop positions with the no-move
// rule, drop zones, the tip of the day and the recently closed entries.
#include <gtest/gtest.h>

#include "features/home_screen/logic/editor_tab_strip_rules.h"

namespace kestrova::home {
namespace {

TEST(EditorTabStripRules, TabWidthsAreClampedAndShared) {
    EXPECT_DOUBLE_EQ(editorTabWidth(1000, 3), 220);
    EXPECT_DOUBLE_EQ(editorTabWidth(1000, 10), 132);  // 96.4 before clamping: the strip scrolls
    EXPECT_DOUBLE_EQ(editorTabWidth(1000, 6), 1004.0 / 6 - 4);
    EXPECT_DOUBLE_EQ(editorTabWidth(std::nullopt, 4), 220);
    EXPECT_DOUBLE_EQ(editorTabWidth(500, 0), 220);
}

TEST(EditorTabStripRules, DropPositionsAndTheirMark) {
    const double w = 200;
    struct Case {
        double x;
        std::optional<int> own;
        std::optional<int> index;
    };
    for (const Case c : {
             Case{0, std::nullopt, 0},
             Case{99, std::nullopt, 0},
             Case{101, std::nullopt, 1},
             Case{305, std::nullopt, 2},
             Case{5000, std::nullopt, 3},  // after the last of 3
             Case{-50, std::nullopt, 0},
             Case{150, 1, std::nullopt},  // tab 1 over its own place
             Case{350, 1, std::nullopt},  // or just after it
             Case{50, 1, 0},              // to the front
             Case{5000, 1, 3},
         }) {
        EXPECT_EQ(tabInsertionIndex(c.x, w, 3, c.own), c.index) << c.x;
    }
    EXPECT_DOUBLE_EQ(insertionMarkX(0, w, 3), 0);
    EXPECT_DOUBLE_EQ(insertionMarkX(1, w, 3), 201);
    EXPECT_DOUBLE_EQ(insertionMarkX(3, w, 3), 3 * 204 - 3);
    EXPECT_DOUBLE_EQ(insertionMarkX(0, w, 0), 0);
}

TEST(EditorTabStripRules, DropZones) {
    using Z = EditorPaneDropZone;
    EXPECT_EQ(paneDropZone(PaneDragKind::note, 0.1, false, false), Z::center);
    EXPECT_EQ(paneDropZone(PaneDragKind::tab, 0.1, true, true), Z::before);
    EXPECT_EQ(paneDropZone(PaneDragKind::tab, 0.8, true, false), Z::after);
    EXPECT_EQ(paneDropZone(PaneDragKind::tab, 0.5, true, true), std::nullopt);
    EXPECT_EQ(paneDropZone(PaneDragKind::tab, 0.5, true, false), Z::center);
    EXPECT_EQ(paneDropZone(PaneDragKind::tab, 0.1, false, false), Z::center);  // no room
    EXPECT_EQ(paneDropZone(PaneDragKind::tab, 0.1, false, true), std::nullopt);

    using R = DropHighlightRect;
    EXPECT_EQ(dropHighlightRect(Z::center, 600, 400), (R{0, 0, 600, 400, 8}));
    EXPECT_EQ(dropHighlightRect(Z::before, 600, 400), (R{6, 6, 291, 388, 20}));
    EXPECT_EQ(dropHighlightRect(Z::after, 600, 400), (R{303, 6, 291, 388, 20}));
    EXPECT_EQ(dropHighlightRect(Z::after, 10, 8).width, 0);  // never a negative size

    EXPECT_DOUBLE_EQ(noteDropOutlineOpacity(false, false), 0);
    EXPECT_DOUBLE_EQ(noteDropOutlineOpacity(true, false), 0.6);
    EXPECT_DOUBLE_EQ(noteDropOutlineOpacity(true, true), 1);
    EXPECT_DOUBLE_EQ(noteDropOutlineOpacity(false, true), 1);  // a note from elsewhere hovering
}

TEST(EditorTabStripRules, TipOfTheDayAndRecentlyClosed) {
    const auto& tips = startPaneTips();
    ASSERT_EQ(tips.size(), 8u);
    EXPECT_EQ(tipOfTheDay(tips, 200)->text, tips[0].text);
    EXPECT_EQ(tipOfTheDay(tips, -3)->text, tips[3].text);
    EXPECT_EQ(tips[2].shortcut, "Ctrl+P");
    EXPECT_FALSE(tipOfTheDay({}, 4).has_value());

    // Seven closed, newest first; note 6 was deleted and has no label but still counts.
    const std::vector<std::int64_t> ids = {7, 6, 5, 4, 3, 2, 1};
    const auto entries = recentlyClosedEntries(ids, [](std::int64_t id) {
        return id == 6 ? std::nullopt : std::optional<std::string>("Note " + std::to_string(id));
    });
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.front().thoughtId, 7);
    EXPECT_EQ(entries.back().title, "Note 3");
    EXPECT_TRUE(recentlyClosedEntries({}, {}).empty());
}

}  // namespace
}  // namespace kestrova::home
