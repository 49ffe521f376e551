// The desktop home's columns: navigation, the middle area (note list, handle, editor panes) and
// the optional right column (the context card, or the docked chat while it is open). Which of
// them show and how wide they are follows from the window and three remembered pane flags (list
// hidden, chat open, the user's choice for the right column) plus widths that live with the
// screen. The actions of the column buttons, the two split handles and the chat shortcut change
// the state here; the screen applies the result.
#pragma once

#include <optional>

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::home {

inline constexpr const char* kListHiddenKey = "home_desktop_pane_thought_list_hidden_v1";
inline constexpr const char* kChatOpenKey = "home_desktop_pane_ai_open_v1";
inline constexpr const char* kRightColumnShownKey = "home_desktop_right_column_shown_v1";
inline constexpr const char* kListLeftKey = "home_desktop_pane_thought_list_left_v1";
inline constexpr const char* kChatLeftKey = "home_desktop_pane_ai_left_v1";

inline constexpr double kEditorMinWidth = 420;
inline constexpr double kListFloor = 280;
inline constexpr double kListDragMin = 200;
inline constexpr double kListHideBelow = 236;
inline constexpr double kCardColumnWidth = 300;
inline constexpr double kChatMinWidth = 260;
inline constexpr double kChatDragMin = 180;
inline constexpr double kChatCloseBelow = 216;
inline constexpr double kChatMaxBound = 800;
inline constexpr double kChatDefaultWidth = 420;
inline constexpr double kRightWantedFrom = 1280;

// The remembered flags. `rightShown`: the user's explicit choice for the right column (none: it
// follows the window width).
struct DesktopPaneFlags {
    bool listHidden = false;
    bool chatOpen = false;
    std::optional<bool> rightShown;
    friend bool operator==(const DesktopPaneFlags&, const DesktopPaneFlags&) = default;
};

struct DesktopColumnState {
    DesktopPaneFlags flags;
    double chatWidth = kChatDefaultWidth;
    std::optional<double> explicitListWidth;  // while and after a drag of the list handle
    double listShare = 0.25;
    bool listAutoHidden = false;  // opening a note beside the others hid the list
};

struct DesktopColumnsInput {
    double width = 0;  // of the desktop body
    double height = 0;
    bool wide = true;  // the folder sidebar (240) rather than the rail (60)
    bool aiEnabled = true;
    int paneCount = 0;  // panes open in the editor workspace
    // The list's own width while it shows (its handle's place; 0: the floor): a list dragged
    // wider leaves less room beside it, and the card must not be drawn past the window's edge.
    double listWidth = 0;
};

struct DesktopColumns {
    bool chatOn = false;
    double navWidth = 240;
    double rightMin = kCardColumnWidth;
    bool roomForAll = false;
    bool roomForRight = false;
    bool showList = true;
    bool rightAuto = false;  // shown without the user asking, so open panes push it out
    bool rightShown = false;
    double rightMax = kChatMaxBound;
    double rightWidth = 0;
    // The buttons over the middle area: "Show thought list" and "Show the right column".
    bool showListButton() const { return !showList; }
    bool showRightButton() const { return !rightShown && roomForRight; }
    friend bool operator==(const DesktopColumns&, const DesktopColumns&) = default;
};

DesktopColumns desktopColumns(const DesktopColumnState& state, const DesktopColumnsInput& in);

// The middle area of width `middle`: the room beside the 16 gap, the default list width and the
// list's width (0 when it is not shown).
double middleAvail(double middle, bool showList);
double defaultListWidth(double avail, double share);
double listWidthFor(double middle, bool showList, const DesktopColumnState& state);
// Editor panes that fit in `width` (less the list and its gap when `withList`).
int editorCapacityIn(double width, double height, bool withList, const DesktopColumnState& state);

// The column actions. Those that may close the chat say so (its close callback runs then).
void hideThoughtList(DesktopColumnState& state);
bool showThoughtList(DesktopColumnState& state, bool roomForAll);
// A folder tapped in the sidebar brings a hidden list back.
void showHiddenThoughtList(DesktopColumnState& state);
void showRightColumn(DesktopColumnState& state, bool roomForAll);
bool hideRightColumn(DesktopColumnState& state);
void openChat(DesktopColumnState& state);
void closeChat(DesktopColumnState& state);

// The list handle let go at `explicitListWidth` (the pane drags it, stopping at kListDragMin):
// below 236 the list hides, up to 280 it snaps to 280, wider keeps its share of the middle area.
// Nothing while `avail` is 0.
void releaseListHandle(DesktopColumnState& state, double avail);
// The chat handle: dragging left widens the chat; released below 216 it closes (true), else it
// snaps into 260..rightMax.
void dragChatHandle(DesktopColumnState& state, double dx, double rightMax);
bool releaseChatHandle(DesktopColumnState& state, double rightMax);

// The flags as stored; a key that is absent keeps the flag it would set.
void loadPaneFlags(const PreferencesStore& prefs, DesktopPaneFlags& flags);
void savePaneFlags(PreferencesStore& prefs, const DesktopPaneFlags& flags);

}  // namespace kestrova::home
