// The desktop columns: when the note list, the card and the chat show, the widths the two
// handles give, the column buttons' actions and the remembered flags.
#include "features/home_screen/logic/desktop_columns.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/prefs/preferences_store.h"

namespace kestrova::home {
namespace {

DesktopColumns at(double width, const DesktopColumnState& state = {}, int panes = 0,
                  bool aiEnabled = true, bool wide = true) {
    return desktopColumns(state, {width, 900, wide, aiEnabled, panes});
}

DesktopColumnState withFlags(bool listHidden, bool chatOpen, std::optional<bool> right) {
    DesktopColumnState s;
    s.flags = {listHidden, chatOpen, right};
    return s;
}

TEST(DesktopColumnsTest, TheRightColumnAndTheListFollowTheWindowAndTheFlags) {
    struct Case {
        const char* name;
        double width;
        DesktopColumnState state;
        bool showList, rightShown, chatOn;
    };
    const Case cases[] = {
        {"1280 without a preference wants the card", 1280, {}, true, true, false},
        {"1279 does not", 1279, {}, true, false, false},
        {"the card needs room for everything beside the list", 1271, withFlags(false, false, true),
         true, false, false},
        {"at 1272 it has it", 1272, withFlags(false, false, true), true, true, false},
        {"with the list hidden 976 is enough", 976, withFlags(true, false, true), false, true,
         false},
        {"975 is not", 975, withFlags(true, false, true), false, false, false},
        {"hidden by choice", 1600, withFlags(false, false, false), true, false, false},
        {"the chat keeps its place and the list gives way", 1231, withFlags(false, true, {}), false,
         true, true},
        {"with room for all the chat sits beside the list", 1232, withFlags(false, true, {}), true,
         true, true},
    };
    for (const Case& c : cases) {
        const DesktopColumns columns = at(c.width, c.state);
        EXPECT_EQ(columns.showList, c.showList) << c.name;
        EXPECT_EQ(columns.rightShown, c.rightShown) << c.name;
        EXPECT_EQ(columns.chatOn, c.chatOn) << c.name;
    }
    // The chat flag of a build without AI counts as closed: the card, no chat.
    const DesktopColumns noAi = at(1300, withFlags(false, true, {}), 0, false);
    EXPECT_FALSE(noAi.chatOn);
    EXPECT_TRUE(noAi.rightShown);
    EXPECT_EQ(noAi.rightWidth, kCardColumnWidth);
}

TEST(DesktopColumnsTest, OpenPanesPushOutOnlyAColumnNobodyAskedFor) {
    // 1400 by 900: the automatic card leaves room for two panes (one column, two rows).
    EXPECT_TRUE(at(1400, {}, 2).rightShown);
    const DesktopColumns two = at(1400, {}, 3);
    EXPECT_FALSE(two.rightShown);
    EXPECT_TRUE(two.showRightButton());
    // "Show the right column": it stays, and the list hides when there is no room for everything.
    DesktopColumnState asked;
    showRightColumn(asked, at(1400, asked, 3).roomForAll);
    EXPECT_TRUE(at(1400, asked, 3).rightShown);
    EXPECT_FALSE(asked.flags.listHidden);  // 1400 has room for everything
    DesktopColumnState narrow;
    showRightColumn(narrow, at(1100, narrow).roomForAll);
    EXPECT_TRUE(narrow.flags.listHidden);
    EXPECT_TRUE(at(1100, narrow).rightShown);
}

// The card counts the list's real width: a list dragged wider pushes it out instead of pushing
// it past the window's right edge.
TEST(DesktopColumnsTest, AWiderListLeavesTheCardNoRoom) {
    const auto with = [](double window, double list) {
        return desktopColumns({}, {window, 900, true, true, 0, list});
    };
    EXPECT_TRUE(with(1400, 360).rightShown);   // 240 + 420 + 360 + 300 + 32 = 1352
    EXPECT_FALSE(with(1400, 600).rightShown);  // 1592 would not fit
    EXPECT_TRUE(with(1600, 600).rightShown);
    // The chat's widest stops where the editor keeps its 420 beside the real list.
    DesktopColumnState chat = withFlags(false, true, {});
    EXPECT_EQ(desktopColumns(chat, {1800, 900, true, true, 0, 600}).rightMax,
              1800 - 16 - 616 - kEditorMinWidth);
}

TEST(DesktopColumnsTest, TheListHandleHidesOrSnapsWhenLetGo) {
    const double avail = 1000;
    struct Case {
        double released;
        bool hidden;
        std::optional<double> width;
    };
    // 235 hides; 236 snaps to 280; wider keeps a share.
    const Case cases[] = {{kListDragMin, true, std::nullopt},
                          {235, true, std::nullopt},
                          {236, false, 280.0},
                          {400, false, std::nullopt}};
    for (const Case& c : cases) {
        DesktopColumnState s;
        s.explicitListWidth = c.released;
        releaseListHandle(s, avail);
        EXPECT_EQ(s.flags.listHidden, c.hidden) << c.released;
        EXPECT_EQ(s.explicitListWidth, c.width) << c.released;
    }
    DesktopColumnState wider;
    wider.explicitListWidth = 400;
    releaseListHandle(wider, avail);
    EXPECT_DOUBLE_EQ(wider.listShare, 0.4);
    EXPECT_DOUBLE_EQ(listWidthFor(avail + 16, true, wider), 400);
    EXPECT_DOUBLE_EQ(listWidthFor(2016, true, wider), 800);  // the share follows the window
    // With no room in the middle nothing changes.
    DesktopColumnState none;
    none.explicitListWidth = 100;
    releaseListHandle(none, 0);
    EXPECT_FALSE(none.flags.listHidden);
    EXPECT_EQ(none.explicitListWidth, 100);
}

TEST(DesktopColumnsTest, TheChatHandleClosesOrSnaps) {
    DesktopColumnState s;
    openChat(s);
    dragChatHandle(s, 400, 600);  // dragging right narrows it, down to 180
    EXPECT_EQ(s.chatWidth, kChatDragMin);
    dragChatHandle(s, -35, 600);  // 215
    EXPECT_TRUE(releaseChatHandle(s, 600));
    EXPECT_FALSE(s.flags.chatOpen);
    openChat(s);
    EXPECT_EQ(s.chatWidth, 420);  // the next opening starts at 420
    dragChatHandle(s, 204, 600);  // 216 snaps to 260
    EXPECT_FALSE(releaseChatHandle(s, 600));
    EXPECT_EQ(s.chatWidth, kChatMinWidth);
    dragChatHandle(s, -900, 600);
    EXPECT_EQ(s.chatWidth, 600);
}

TEST(DesktopColumnsTest, ColumnActionsCloseTheChatWhereItMustGiveWay) {
    DesktopColumnState s = withFlags(true, true, {});
    EXPECT_TRUE(showThoughtList(s, false));  // no room for everything: the chat closes
    EXPECT_FALSE(s.flags.chatOpen);
    EXPECT_FALSE(s.flags.listHidden);
    s = withFlags(true, true, {});
    EXPECT_FALSE(showThoughtList(s, true));
    EXPECT_TRUE(s.flags.chatOpen);
    EXPECT_TRUE(hideRightColumn(s));
    EXPECT_EQ(s.flags.rightShown, false);
    s = withFlags(false, false, {});
    showHiddenThoughtList(s);  // a shown list: nothing changes
    EXPECT_FALSE(s.flags.listHidden);
    hideThoughtList(s);
    showHiddenThoughtList(s);
    EXPECT_FALSE(s.flags.listHidden);
}

TEST(DesktopColumnsTest, FlagsAreRememberedAndAnAbsentChoiceRemovesItsKey) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestrova-columns-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    {
        PreferencesStore prefs(dir);
        DesktopPaneFlags loaded{true, false, false};
        loadPaneFlags(prefs, loaded);  // nothing stored: the flags stay, the choice is none
        EXPECT_EQ(loaded, (DesktopPaneFlags{true, false, std::nullopt}));
        savePaneFlags(prefs, {true, true, false});
        EXPECT_EQ(prefs.getBool(kListLeftKey), true);
        EXPECT_EQ(prefs.getBool(kChatLeftKey), false);
        savePaneFlags(prefs, {false, true, std::nullopt});
        EXPECT_FALSE(prefs.containsKey(kRightColumnShownKey));
    }
    PreferencesStore reopened(dir);
    DesktopPaneFlags flags;
    loadPaneFlags(reopened, flags);
    EXPECT_EQ(flags, (DesktopPaneFlags{false, true, std::nullopt}));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::home
