/*
 * Works out which columns show and how wide they are from the state and the window's measures, and
 * turns the user's actions into changes of that state. desktopColumns() changes neither argument:
 * it settles the right column's claim, then the list, then lets open panes push out an automatic
 * card, and computes the right column's width last. A list width is either explicit, from a drag,
 * or follows from the remembered share of the middle area. Hiding the list drops the explicit
 * width.
 */
#include "features/home_screen/logic/desktop_columns.h"

#include <algorithm>

#include "core/prefs/preferences_store.h"
#include "features/home_screen/logic/home_layout.h"

namespace kestrova::home {
namespace {

constexpr double kGap = 16;
constexpr double kRightGap = 316;  // the card column and its gap, as the capacity counts it

double clampShare(double share) {
    return std::clamp(share, 0.18, 0.72);
}

// Leaves the editor its 420 but does not sink below the list's floor: 1000 gives 580, while 600
// gives 280 rather than 180.
double listUpperBound(double avail) {
    return std::max(avail - kEditorMinWidth, kListFloor);
}

}  // namespace

double middleAvail(double middle, bool showList) {
    return std::max(showList ? middle - kGap : middle, 0.0);
}

// With a share of 0.25, a room of 1000 gives the floor of 280 and one of 1400 gives 350. A room
// under 280 goes to the list whole.
double defaultListWidth(double avail, double share) {
    return std::max(std::min(avail, kListFloor), share * avail);
}

double listWidthFor(double middle, bool showList, const DesktopColumnState& state) {
    if (!showList) {
        return 0;
    }
    const double avail = middleAvail(middle, true);
    // A dragged width may drop below the floor, so the list can follow its handle; the default
    // width may not.
    const double lower = state.explicitListWidth ? 0 : std::min(avail, kListFloor);
    const double wanted =
        state.explicitListWidth.value_or(defaultListWidth(avail, state.listShare));
    return std::clamp(wanted, lower, std::max(lower, listUpperBound(avail)));
}

int editorCapacityIn(double width, double height, bool withList, const DesktopColumnState& state) {
    double editor = withList ? std::max(width - kGap, 0.0) : width;
    if (withList) {
        // listWidthFor() takes the full width because it subtracts the gap itself.
        editor = std::max(editor - listWidthFor(width, true, state), 0.0);
    }
    return paneCapacity(editor, height);
}

DesktopColumns desktopColumns(const DesktopColumnState& state, const DesktopColumnsInput& in) {
    DesktopColumns c;
    const double w = in.width;
    c.chatOn = in.aiEnabled && state.flags.chatOpen;
    c.rightMin = c.chatOn ? kChatMinWidth : kCardColumnWidth;
    c.navWidth = in.wide ? 240 : 60;
    const double list = std::max(kListFloor, in.listWidth);
    // With the sidebar, a list at its floor and the card this needs 240 + 420 + 280 + 300 + 32 =
    // 1272; the chat's 260 minimum brings it to 1232.
    c.roomForAll = w >= c.navWidth + kEditorMinWidth + list + c.rightMin + 32;
    c.roomForRight = w >= c.navWidth + kEditorMinWidth + c.rightMin + 16;
    const bool rightWanted = c.chatOn || state.flags.rightShown.value_or(w >= kRightWantedFrom);
    const bool listShownFlag = !state.flags.listHidden;
    bool candidate = false;
    // The chat and the card yield differently: an open chat keeps its place and the list goes when
    // not all fits, while the card gives way to a list that is shown.
    if (c.chatOn) {
        candidate = true;
    } else if (rightWanted) {
        candidate = listShownFlag ? c.roomForAll : c.roomForRight;
    }
    c.showList = listShownFlag && (!c.chatOn || c.roomForAll);
    c.rightAuto = candidate && !c.chatOn && !state.flags.rightShown;
    c.rightShown = candidate;
    // A copy, so that the list's actual width can enter the capacity check without becoming the
    // remembered one.
    DesktopColumnState shown = state;
    if (in.listWidth > 0) {
        shown.explicitListWidth = in.listWidth;
    }
    if (c.rightAuto &&
        editorCapacityIn(w - c.navWidth - kRightGap, in.height, c.showList, shown) < in.paneCount) {
        c.rightShown = false;  // open panes push out a column nobody asked for
    }
    if (c.rightShown) {
        const double max = w - 16 - (c.showList ? list + 16 : 0) - kEditorMinWidth;
        c.rightMax = std::clamp(max, kChatMinWidth, kChatMaxBound);
        // rightMax is at least 260 here, so the bounds stay in the order std::clamp requires.
        c.rightWidth =
            c.chatOn ? std::clamp(state.chatWidth, kChatDragMin, c.rightMax) : kCardColumnWidth;
    }
    return c;
}

void hideThoughtList(DesktopColumnState& state) {
    state.explicitListWidth.reset();
    state.flags.listHidden = true;
}

bool showThoughtList(DesktopColumnState& state, bool roomForAll) {
    state.flags.listHidden = false;
    state.explicitListWidth.reset();
    if (state.flags.chatOpen && !roomForAll) {
        state.flags.chatOpen = false;  // the chat gives way; its width stays
        return true;
    }
    return false;
}

// Unlike showThoughtList() this leaves the chat open, and a list already showing keeps its dragged
// width.
void showHiddenThoughtList(DesktopColumnState& state) {
    if (state.flags.listHidden) {
        state.flags.listHidden = false;
        state.explicitListWidth.reset();
    }
}

void showRightColumn(DesktopColumnState& state, bool roomForAll) {
    state.listAutoHidden = false;
    state.flags.rightShown = true;
    // The list has to go here, since desktopColumns() refuses the card beside a shown list when
    // not all fits.
    if (!state.flags.listHidden && !roomForAll) {
        state.explicitListWidth.reset();
        state.flags.listHidden = true;
    }
}

bool hideRightColumn(DesktopColumnState& state) {
    state.flags.rightShown = false;
    if (state.flags.chatOpen) {
        state.flags.chatOpen = false;
        return true;
    }
    return false;
}

void openChat(DesktopColumnState& state) {
    // A width above 420 is kept, a narrower one grows back to 420.
    state.chatWidth = std::max(state.chatWidth, kChatDefaultWidth);
    state.flags.chatOpen = true;
}

void closeChat(DesktopColumnState& state) {
    state.chatWidth = kChatDefaultWidth;
    state.flags.chatOpen = false;
}

void releaseListHandle(DesktopColumnState& state, double avail) {
    if (avail <= 0) {
        return;
    }
    const double w = state.explicitListWidth.value_or(defaultListWidth(avail, state.listShare));
    if (w < kListHideBelow) {
        state.explicitListWidth.reset();
        state.flags.listHidden = true;
        // The share is set for the list's return: with 1000 of room it becomes 0.28, which is 280
        // again.
        state.listShare = clampShare(kListFloor / avail);
    } else if (w < kListFloor) {
        state.explicitListWidth = kListFloor;
        state.flags.listHidden = false;
        state.listShare = clampShare(kListFloor / avail);
    } else {
        // The share replaces the explicit width, so the list scales with the window from here on:
        // 400 of 1000 stores 0.4, and a room of 1500 then gives 600.
        state.listShare = clampShare(std::clamp(w, kListFloor, listUpperBound(avail)) / avail);
        state.explicitListWidth.reset();
        state.flags.listHidden = false;
    }
}

void dragChatHandle(DesktopColumnState& state, double dx, double rightMax) {
    state.flags.chatOpen = true;
    // The drag may pass below the 260 minimum so that releaseChatHandle() can tell a close from a
    // snap: 240 goes back to 260, 200 closes.
    state.chatWidth =
        std::clamp(state.chatWidth - dx, kChatDragMin, std::max(rightMax, kChatDragMin));
}

bool releaseChatHandle(DesktopColumnState& state, double rightMax) {
    if (state.chatWidth >= kChatCloseBelow) {
        state.chatWidth =
            std::clamp(state.chatWidth, kChatMinWidth, std::max(rightMax, kChatMinWidth));
        return false;
    }
    closeChat(state);
    return true;
}

void loadPaneFlags(const PreferencesStore& prefs, DesktopPaneFlags& flags) {
    if (const auto hidden = prefs.getBool(kListHiddenKey)) {
        flags.listHidden = *hidden;
    }
    if (const auto open = prefs.getBool(kChatOpenKey)) {
        flags.chatOpen = *open;
    }
    // Assigned even when the key is absent: empty means the user made no choice.
    flags.rightShown = prefs.getBool(kRightColumnShownKey);
}

void savePaneFlags(PreferencesStore& prefs, const DesktopPaneFlags& flags) {
    prefs.setBool(kListLeftKey, true);
    prefs.setBool(kListHiddenKey, flags.listHidden);
    prefs.setBool(kChatLeftKey, false);
    prefs.setBool(kChatOpenKey, flags.chatOpen);
    if (flags.rightShown) {
        prefs.setBool(kRightColumnShownKey, *flags.rightShown);
    } else {
        // A bool cannot hold "no choice", so the key is removed; an old value left behind would
        // load as the user's choice.
        prefs.remove(kRightColumnShownKey);
    }
}

}  // namespace kestrova::home
